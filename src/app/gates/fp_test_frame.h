#pragma once
// The first-person gate's place in the frame: the view mode, which no bus question answers,
// is handed to the machine; its OK line closes the application through the quit flag.

namespace vesk {
struct AppState;
}

namespace vesk::app {

void fp_test_frame_step(AppState& app, float dt);

}  // namespace vesk::app
