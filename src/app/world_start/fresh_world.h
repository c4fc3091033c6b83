#pragma once
// What a world start forgets of the game before it, whether the player left that game for the
// menu, loaded a save or joined a match: nothing of the old world may reach the new one.

#include "app/app_state.h"

namespace vesk::app {

// Before the new world is built: the camera's stored view-up (the new world starts north-up),
// the old opponent's base (only the enemy set-up sets one) and every command module's last
// selection (a module's "move" moves nothing until it selects in this world).
void forget_previous_world(AppState& s);

// A world on the legacy maps after a pack game: the globe's legacy colour without the pack's
// detail window and micro bump, and no detail-window worker.
void use_legacy_ground(AppState& s);

}  // namespace vesk::app
