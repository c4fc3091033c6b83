#pragma once
// Step 14 of a playing frame: the HUD readouts, then either the strategic HUD with the
// markers projected from the globe, or the first-person or cockpit overlay with the status
// message. What each overlay is handed is built by the functions below, kept apart for tests.

#include <optional>

#include "app/app_state.h"
#include "hud/hud_digits.h"
#include "menu/cockpit.h"
#include "simulation/snapshot.h"

namespace vesk::app {

// The readouts' numbers: frame rates, camera distance, the focus's longitude and latitude,
// the interface scale and the top offset under the HUD's buttons.
HudReadings hud_readings(const AppState& s);
// The cockpit's instruments for the first hopper of side 0; none without one.
std::optional<menu::CockpitInputs> cockpit_inputs(const AppState& s, const WorldSnapshot& snap);
// The frame step itself.
void hud_step(AppState& s, const WorldSnapshot& snap, float dt);

}  // namespace vesk::app
