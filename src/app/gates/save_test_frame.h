#pragma once
// The save gate's place in the frame: the save/load screen's mode and the slot file, which no
// bus question answers, are read here and handed to the machine with the application's port.

namespace vesk {
struct AppState;
}

namespace vesk::app {

void save_test_frame_step(AppState& app, float dt);

}  // namespace vesk::app
