#pragma once
// The laser: avatar shots, attack orders, automatic fire, the chase of the wave enemy and,
// after the unit loop, the damage that units and buildings took this step.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

namespace vesk {
struct Simulation;

namespace simulation {

// Live units a grid-less point may scan one by one; from this many on, nobody is found.
inline constexpr size_t GRIDLESS_SCAN_LIMIT = 64;

// The nearest live enemy of unit u (with its squared chord) within `k` cells of the grids
// holding u, stopping after `cap` candidates.
std::optional<std::pair<uint32_t, double>> grid_nearest_enemy(const Simulation& sim, size_t u, uint32_t k,
                                                              uint32_t cap);

// The avatar's fire request, read and cleared; true when it shot.
bool avatar_fire(Simulation& sim, size_t u);
// Attack order on a unit: chases and fires; false (order dropped) when the target is gone.
bool attack_unit_order(Simulation& sim, size_t u, double step, double turn);
// Attack order on a building: walks up, turns and fires; false (order dropped) when invalid.
bool attack_building_order(Simulation& sim, size_t u, double step, double turn);
// At war: fires at the nearest enemy in range; true when one was there.
bool auto_fire(Simulation& sim, size_t u, double step, double turn);
// Wave enemy: chases its target or the nearest enemy found; false when it should go home.
bool enemy_chase(Simulation& sim, size_t u, double step, double turn);

// Damage of this step: units die, destroyed buildings leave the list from the highest index.
void apply_damage(Simulation& sim);

}  // namespace simulation
}  // namespace vesk
