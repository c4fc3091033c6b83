#pragma once
// The effect renderers as the application holds them (order markers, build-site overlay, laser
// beams, production bars, status windows) and the HUD number readouts: built once with the
// state, updated in their laps, drawn in the world and interface passes, released with the state.

#include <vector>

#include "app/app_state.h"
#include "core/result.h"
#include "gpu/layer.h"
#include "simulation/snapshot.h"

namespace vesk::app {

// HudDigits, MarkerRenderer, LaserRenderer, BarRenderer, BubbleRenderer, SiteMapRenderer.
Result<void> create_effect_renderers(AppState& s);
void release_effect_renderers(AppState& s);

// The frame's updates, each in its lap; each does nothing for a renderer never built.
void lasers_step(AppState& s, const WorldSnapshot& snap, const std::vector<DVec3>& positions);
void bubbles_step(AppState& s, const WorldSnapshot& snap, const std::vector<DVec3>& positions, float dt);
void bars_step(AppState& s, const WorldSnapshot& snap);
void site_map_step(AppState& s);
// Hands over the frame's order and rally lines, then rebuilds the markers.
void markers_step(AppState& s);

// World pass, before the walking units: the build-site tiles, then the markers.
void draw_ground_effects(const AppState& s, gpu::RenderPass& pass);
// World pass, after the buildings.
void draw_lasers(const AppState& s, gpu::RenderPass& pass);
// World pass, last: bars, then status windows.
void draw_bars_and_bubbles(const AppState& s, gpu::RenderPass& pass);
// Interface pass, before the canvas.
void draw_hud_digits(const AppState& s, gpu::RenderPass& pass);

// The interface's view toggles: each flips and logs.
void toggle_status_windows(AppState& s);
void toggle_building_bars(AppState& s);

// The markers' per-game caches, the status windows' timers, the frame's lines, the factories'
// rally routes and the build-site grid with its tiles, emptied when the game ends.
void forget_game_effects(AppState& s);

}  // namespace vesk::app
