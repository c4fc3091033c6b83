#pragma once
// `vesk --shot <path>`: one still image of a menu screen (VESK_MENU) or of a freshly started,
// staged world, rendered offscreen and written to a file, inside the first resume; no frame
// runs and no simulation thread starts. The switches' parse rules are in app/shots/shot_switches.h.

#include <string>

#include "core/result.h"

namespace vesk {
struct AppState;
}

namespace vesk::app {

inline constexpr int SHOT_WARMUP_FRAMES = 90;
// Every renderer's dust and status-window clocks advance by this much per update of the shot.
inline constexpr float SHOT_FRAME_DT = 0.033f;

// Renders the shot and writes it; the error is the capture's.
Result<void> run_shot(AppState& s, const std::string& path);

}  // namespace vesk::app
