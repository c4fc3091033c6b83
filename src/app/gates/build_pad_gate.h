#pragma once
// The landing-pad gate's place in the frame: the application gathers the ground and camera
// the machine needs to put candidates on screen, then runs one step through the port.

namespace vesk {
struct AppState;
}

namespace vesk::app {

void build_pad_gate_step(AppState& app, float dt);

}  // namespace vesk::app
