#pragma once
// The own army as the spawning gates see it this frame: the enemy base world start recorded
// and the player's living units of the newest snapshot.

#include "demo_gates/army_spawn.h"

namespace vesk {
struct AppState;
}

namespace vesk::app {

demo_gates::ArmyView army_view(const AppState& app);

}  // namespace vesk::app
