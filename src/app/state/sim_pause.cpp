/*
 * Forwards a pause or resume to the world's simulation thread if one exists.
 */
#include "app/state/sim_pause.h"

#include "app/state/world.h"
#include "sim_thread/sim_thread.h"

namespace vesk {

void set_sim_paused(WorldState& world, bool paused) {
    if (world.sim_thread) world.sim_thread->set_paused(paused);
}

}  // namespace vesk
