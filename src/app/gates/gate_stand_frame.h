#pragma once
// The ramp stand's place in the frame: the application gathers the units, the ramp decks near
// the camera focus, the ground and the warehouse's gate masks, then runs one step.

#include "demo_gates/gate_stand.h"

namespace vesk {
struct AppState;
}

namespace vesk::app {

// What the stand sees of the application this frame.
demo_gates::StandView stand_view(const AppState& app);
void gate_stand_frame_step(AppState& app, float dt);

}  // namespace vesk::app
