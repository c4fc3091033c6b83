#pragma once
// The globe's ground for a world that is not on the map pack. Every world start chooses the
// ground the globe draws for its own world, in `build_terrain` (app/world_start/world_start.cpp):
// a pack world gives the globe the pack's surface and micro bump (its detail-window worker
// starts once the world is installed); any other world calls this, whatever an earlier pack
// game left on the globe. Everything else an earlier game kept was forgotten when that game was
// left (AppState::return_to_main_menu).

#include "app/app_state.h"

namespace vesk::app {

// A world on the legacy maps, also after a pack game: the globe's legacy colour map without the
// pack's detail window and micro bump, and no detail-window worker.
void use_legacy_ground(AppState& s);

}  // namespace vesk::app
