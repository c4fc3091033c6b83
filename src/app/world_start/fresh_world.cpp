/*
 * Drops the detail-window worker, then switches the globe to the legacy ground.
 */
#include "app/world_start/fresh_world.h"

#include "app/render/world_renderers.h"
#include "planet_lod/detail_window_worker.h"

namespace vesk::app {

void use_legacy_ground(AppState& s) {
    s.detail_window.reset();
    globe_take_legacy_ground(s);
}

}  // namespace vesk::app
