#pragma once
// The interface layer of a world shot: the UI canvas (empty unless an interface scene is
// staged, app/shots/shot_ui_scenes.h) and the HUD number readouts, which show the warm-up's rate.

#include <string>

#include "hud/hud_digits.h"
#include "simulation/snapshot.h"

namespace vesk {
struct AppState;
struct Camera;
}

namespace vesk::app {

// Frames per second of the warm-up loop; its seconds are bounded below so that a loop
// faster than the clock still gives a finite rate.
float shot_fps(int frames, double seconds);

// The readouts of the shot: the warm-up's rate for both counters, the camera's distance and
// its focus as longitude atan2(x, z) and latitude asin(y) in degrees.
HudReadings shot_hud_readings(uint32_t width, uint32_t height, float fps, const Camera& camera, float ui_scale,
                              float bottom);

// The canvas and the readouts of the captured frame: without VESK_UITEST an empty canvas at
// the default UI scale and the readouts at the top; with it the staged interface scene.
void shot_interface(AppState& s, const WorldSnapshot& snap, float fps);

}  // namespace vesk::app
