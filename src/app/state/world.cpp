/*
 * Defaults the special members of `WorldState` below the headers that complete its boxed types,
 * because destroying an owned object needs its full definition.
 */
#include "app/state/world.h"

#include "planet_lod/detail_window_worker.h"
#include "sim_thread/sim_thread.h"
#include "simulation/simulation.h"
#include "texture/render/equirect.h"
#include "tile_cache/tile_cache.h"
#include "world/save_state.h"

namespace vesk {

WorldState::WorldState() = default;
WorldState::WorldState(WorldState&&) noexcept = default;
WorldState& WorldState::operator=(WorldState&&) noexcept = default;
WorldState::~WorldState() = default;

}  // namespace vesk
