#pragma once
// PERFTEST's place in the frame: what the simulation thread, the snapshot and the window show
// this frame, handed to the gate's machine.

namespace vesk {
struct AppState;
}

namespace vesk::app {

void perf_frame_step(AppState& app, float dt);

}  // namespace vesk::app
