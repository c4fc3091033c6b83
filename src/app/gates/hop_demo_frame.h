#pragma once
// The hopper demo's place in the frame: right after the snapshot read, it reads the player's
// first hopper (with its flight target), water and home pad from the frame's snapshot.

namespace vesk {
struct AppState;
struct WorldSnapshot;
}  // namespace vesk

namespace vesk::app {

void hop_demo_frame_step(AppState& app, const WorldSnapshot& snap);

}  // namespace vesk::app
