#pragma once
// The globe, sky, night lamps, sun shadow map and selection overlay as the application uses
// them: built once with the state, updated in their places of the renderer updates, drawn in
// the world and interface passes and released with the state.

#include <cstdint>
#include <span>
#include <vector>

#include "app/app_state.h"
#include "app/render/sky_ground.h"
#include "core/result.h"
#include "gpu/layer.h"
#include "planet_lod/detail_window.h"
#include "sky/sky.h"

namespace vesk::app {

// Shadow map, lamps, globe (its base colour "vesk_color.jpg"), sky and overlay, in this order;
// the globe cannot start without its base colour.
Result<void> create_world_renderers(AppState& s);
// In the reverse order; nothing for renderers never built.
void release_world_renderers(AppState& s);

// The frame's sky bodies in the sky renderer's form.
sky::SkyBodies sky_bodies_for_shader(const SkyBodies& b);

// Cap and uniform block of the globe for the main camera and the frame's sun.
void globe_update(AppState& s);
// The old world's cap and a cap still being built for it, dropped when the game ends: the next
// world's first frame builds its own.
void forget_globe_cap(AppState& s);
// The main camera's sky at the time since start (the stars twinkle with it), or at a given time.
void sky_update(AppState& s, const SkyBodies& bodies);
void sky_update_at(AppState& s, const SkyBodies& bodies, float time_s);
void night_lamps_update(AppState& s);
// No drag state exists yet, so the rectangle stays hidden; its block is written every frame.
void overlay_update(AppState& s);

// A finished detail window into the globe's window texture and its rectangle into the globals.
void globe_take_detail_window(AppState& s, const planet_lod::DetailWindow& w);
// The pack's micro-texture chains into the globe's atlas; true when the globe now uses them
// (false without a globe or when the upload failed).
bool globe_take_micro_dictionary(AppState& s, std::span<const std::vector<std::vector<uint8_t>>> chains);
// The pack's baked surface image as the globe's base colour.
void globe_take_pack_surface(AppState& s);
// The globe as a world without the pack draws it: "vesk_color.jpg" as its base colour again
// (the pack's baked image released), no detail window, no micro atlas.
void globe_take_legacy_ground(AppState& s);

// World pass: the ground (globe with the lamps' bind group, then the sky), then the objects.
void draw_world_renderers(const AppState& s, gpu::RenderPass& pass);
// The globe, then the sky where the globe left the far plane.
void draw_world_ground(const AppState& s, gpu::RenderPass& pass);
// Everything the world draws over the ground: rocks, deposits, tracks, shadows, markers,
// units, structures, lasers, hoppers, dust, bars and bubbles.
void draw_world_objects(const AppState& s, gpu::RenderPass& pass);
// Interface pass: the selection rectangle.
void draw_selection_overlay(const AppState& s, gpu::RenderPass& pass);
// The shadow map's passes with the globe cap's buffers.
void record_shadow_map(const AppState& s, gpu::CommandEncoder& encoder);

// The menu camera's sky: fixed sun, no moons, no atmosphere.
void menu_sky_update(AppState& s);

// 2 divided by the largest extent of the walking unit's bounding box.
float unit_model_scale();

}  // namespace vesk::app
