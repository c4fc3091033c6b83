#pragma once
// WORKSHOPTEST's place in the early gate block: the flags and the gate world it reads.

namespace vesk {
struct AppState;
}

namespace vesk::app {

void workshoptest_frame_step(AppState& app, float dt);

}  // namespace vesk::app
