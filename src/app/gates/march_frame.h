#pragma once
// MARCHTEST's place in the frame: the own army of the newest snapshot handed to the gate's machine.

namespace vesk {
struct AppState;
}

namespace vesk::app {

void march_frame_step(AppState& app, float dt);

}  // namespace vesk::app
