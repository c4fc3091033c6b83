#pragma once
// BUSTEST's places in the frame: what it sees of the frame besides the bus, handed to its
// step machine.

namespace vesk {
struct AppState;
}

namespace vesk::app {

// The early step (every step but the placement try).
void bustest_frame_step(AppState& app, float dt);
// The placement try, after the frame's camera update.
void bustest_placement_frame_step(AppState& app, float dt);

}  // namespace vesk::app
