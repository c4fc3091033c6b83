#pragma once
// The object renderers' steps of a playing frame and of the shot: the unit block, the ramp
// decks near the focus, then the unit, hopper and structure records. Each does nothing before
// the renderers exist (or without terrain); failures are logged, never fatal.

#include <span>

#include "app/app_state.h"

namespace vesk::app {

// Creates the three renderers on the lamps' layout; the shadow step then reads the unit
// renderer's scale. Needs the lamps.
Result<void> create_object_renderers(AppState& s);
void release_object_renderers(AppState& s);

// Camera, sun and shader time into the unit renderer's block.
void unit_uniforms_step(AppState& s);
// This frame's ramp decks around the camera focus, from the frame's building list.
void walkable_surfaces_step(AppState& s);
// `positions` and `headings` are the frame's unit arrays; shorter ones fall back to the
// snapshot's own.
void units_step(AppState& s, const WorldSnapshot& snap, std::span<const DVec3> positions,
                std::span<const DVec3> headings);
// The player's own hoppers are hidden from the cockpit.
void hoppers_step(AppState& s, const WorldSnapshot& snap);
// The frame's buildings with their openings, and the ghost while build mode shows one.
void structures_step(AppState& s);
// The footprints the structure renderer measured on the old world's ground, dropped when the
// game ends; the renderers themselves stay for the next world.
void forget_game_objects(AppState& s);

// World pass: units and structures take the lamps' bind group.
void draw_units(const AppState& s, gpu::RenderPass& pass);
void draw_structures(const AppState& s, gpu::RenderPass& pass);
void draw_hoppers(const AppState& s, gpu::RenderPass& pass);

}  // namespace vesk::app
