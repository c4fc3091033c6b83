#pragma once
// The effect renderers as the application uses them: rocks, deposit patches, footprints, blob
// shadows, obstacle cylinders and engine dust. Built with the state (the obstacles at each
// world start), updated in their laps, drawn in the world pass in the frame's order.

#include <optional>
#include <vector>

#include "app/state/ground_renderer_set.h"
#include "core/result.h"
#include "gpu/context.h"
#include "simulation/snapshot.h"

namespace vesk {
struct AppState;
}

namespace vesk::app {

// Rocks (lamps, seed 42 until a world gives its own, 6,000), dust, tracks and blob shadows:
// the renderers built before the blit.
Result<void> create_ground_renderers(AppState& s);
// The deposit patches, built after the structure renderer.
Result<void> create_deposit_renderer(AppState& s);
// A new world's cylinders with room for `capacity` obstacles (at least 1).
void new_obstacle_renderer(AppState& s, size_t capacity);
// The obstacle circles that get a cylinder: the scripted walls laid before and after the
// buildings' circles, in list order. A building shows itself, so its circle gets none.
std::vector<Circle> wall_circles(const WorldSnapshot& snap);
void release_ground_renderers(AppState& s);
// The old world's rock set, engine dust, footprints, obstacle cylinders and deposit discs,
// dropped when the game ends; the renderers themselves stay for the next world.
void forget_ground_effects(AppState& s);

// World start's choice of the rock field the renderer draws: the world's own seed. A set built
// from another seed goes with it, so the rocks drawn are always those of the renderer's seed
// (leaving a game has already dropped that game's rocks).
void rocks_take_world_seed(AppState& s, uint64_t seed);

// The renderers' steps in their laps.
void update_obstacles(AppState& s, const WorldSnapshot& snap);
void prepare_rocks(AppState& s, const WorldSnapshot& snap);
void update_dust(AppState& s, const WorldSnapshot& snap, float dt);
void update_tracks(AppState& s, const WorldSnapshot& snap, const std::vector<DVec3>& positions,
                   const std::vector<DVec3>& headings);
void update_deposits(AppState& s, const WorldSnapshot& snap);

// World pass, after the globe: rocks, deposits, footprints, blob shadows, obstacle cylinders.
void draw_ground_renderers(const AppState& s, gpu::RenderPass& pass);
// World pass, after the hoppers.
void draw_dust(const AppState& s, gpu::RenderPass& pass);

}  // namespace vesk::app
