#pragma once
// The ramp stand's place in the frame: the application gathers the units, the ramp decks near
// the camera focus, the ground and the warehouse's gate masks, then runs one step.

namespace vesk {
struct AppState;
}

namespace vesk::app {

void gate_stand_frame_step(AppState& app, float dt);

}  // namespace vesk::app
