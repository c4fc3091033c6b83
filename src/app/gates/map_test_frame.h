#pragma once
// MAPTEST's app side: the pack's figures handed to the fly-over each frame, and the seam check
// that world start runs on pack terrain.

namespace vesk {
struct AppState;
}

namespace vesk::app {

void map_test_frame_step(AppState& app, float dt);
// With MAPTEST on and the terrain from an open pack: measures the height step across the cube
// faces' edges, prints it and keeps it for the report.
void map_test_seam_check(AppState& app);

}  // namespace vesk::app
