#pragma once
// The autoplay benchmark in the playing frame (app/state/autoplay.h decides what).

namespace vesk {
struct AppState;
}

namespace vesk::app {

// One frame of the benchmark while VESK_AUTOPLAY was set at start-up; ends the process 33 s
// after start-up with its result line.
void autoplay_step(AppState& s);

}  // namespace vesk::app
