#pragma once
// The frame's steps of the gates that watch the world itself: each takes the snapshot the frame
// lends its third gate block (one copy for all of them, not one each) and what else the frame
// alone knows, and hands them to its gate's machine with the port.

namespace vesk {
struct AppState;
}

namespace vesk::app {

void fuel_gate_frame(AppState& app, float dt);
void isru_gate_frame(AppState& app, float dt);
void port_watch_frame(AppState& app, float dt);
void colony_watch_frame(AppState& app, float dt);
void shadow_stress_frame(AppState& app, float dt);

}  // namespace vesk::app
