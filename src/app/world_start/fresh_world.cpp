#include "app/world_start/fresh_world.h"

#include "app/remote/net_frame.h"
#include "app/render/world_renderers.h"
#include "planet_lod/detail_window_worker.h"

namespace vesk::app {

void forget_previous_world(AppState& s) {
    s.camera.up.reset();
    s.enemy_base.reset();
    forget_port_selections(s);
}

void use_legacy_ground(AppState& s) {
    s.detail_window.reset();
    globe_take_legacy_ground(s);
}

}  // namespace vesk::app
