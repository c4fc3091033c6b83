/*
 * Reduces the newest snapshot to the living units of faction 0, their mean direction and the tick;
 * without a simulation thread or snapshot only the enemy base is filled in.
 */
#include "app/gates/army_view.h"

#include "app/app_state.h"
#include "sim_thread/sim_thread.h"

namespace vesk::app {
namespace {

constexpr uint8_t DEAD = 3;

}  // namespace

demo_gates::ArmyView army_view(const AppState& app) {
    demo_gates::ArmyView v;
    v.enemy_base = app.enemy_base;
    if (!app.sim_thread) return v;
    const auto snap = app.sim_thread->snapshot_shared();
    if (!snap) return v;
    // Counts both sides, unlike the own-unit list below.
    v.live_units = snap->alive[0] + snap->alive[1];
    v.tick = snap->tick;
    std::vector<DVec3> positions;
    // The shortest length keeps the index valid in all three arrays.
    const size_t n = std::min({snap->faction.size(), snap->state.size(), snap->normal.size()});
    for (uint32_t i = 0; i < n; ++i) {
        if (snap->faction[i] != 0 || snap->state[i] == DEAD) continue;
        v.own_alive.push_back(i);
        positions.push_back(snap->normal[i]);
    }
    v.own_centre = demo_gates::mean_direction(positions);
    return v;
}

}  // namespace vesk::app
