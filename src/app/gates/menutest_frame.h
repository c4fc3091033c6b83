#pragma once
// MENUTEST's place: the end of every menu frame.

namespace vesk {
struct AppState;
}

namespace vesk::app {

void menutest_frame_step(AppState& app);

}  // namespace vesk::app
