#pragma once
// PANTEST's place in the frame: the camera's focus, ground and distance, which no bus question
// answers exactly, are read for the machine, and its mouse gestures move the pointer's drag
// tracker as a real drag would.

namespace vesk {
struct AppState;
}

namespace vesk::app {

void pan_test_frame_step(AppState& app, float dt);

}  // namespace vesk::app
