#pragma once
// SHADOWZOOM's place in the frame: the camera point and the first unit's display position,
// which no bus question answers, handed to the gate's machine.

namespace vesk {
struct AppState;
}

namespace vesk::app {

void shadow_zoom_frame_step(AppState& app, float dt);

}  // namespace vesk::app
