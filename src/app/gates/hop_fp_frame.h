#pragma once
// The cockpit gate's place in the frame: the engine loop's gain, which no bus question
// answers, is read here and handed to the machine with the application's port.

namespace vesk {
struct AppState;
}

namespace vesk::app {

void hop_fp_frame_step(AppState& app, float dt);

}  // namespace vesk::app
