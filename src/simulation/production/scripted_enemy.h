#pragma once
// The scripted enemy (side 1 without a commander): its factory trigger, the two buildings
// that join its base later, and the waves of units it sends. The phases are
// Simulation::run_enemy_script and Simulation::run_enemy_waves; these are their constants.

#include <cstdint>

namespace vesk::simulation {

// Base growth: a warehouse at 3 minutes, a second unit factory at 6 minutes (ticks).
inline constexpr uint64_t ENEMY_WAREHOUSE_TICK = 5400;
inline constexpr uint64_t ENEMY_SECOND_FACTORY_TICK = 10800;
// Ticks from the factory trigger to the first enemy unit.
inline constexpr uint64_t ENEMY_FIRST_SPAWN_DELAY = 90;
// Ticks between enemy units: quick while fewer than ENEMY_FEW_ALIVE live, slow otherwise.
inline constexpr uint64_t ENEMY_SPAWN_QUICK = 60;
inline constexpr uint64_t ENEMY_SPAWN_SLOW = 150;
inline constexpr uint64_t ENEMY_FEW_ALIVE = 3;
// Enemy units appear within this many metres of the gate.
inline constexpr double ENEMY_SPAWN_SCATTER_M = 2.5;
// The wave cycle and the tick within it at which the attack begins.
inline constexpr uint64_t ENEMY_WAVE_CYCLE = 7200;
inline constexpr uint64_t ENEMY_ATTACK_FROM = 4500;
// Ticks between refreshes of the strike point.
inline constexpr uint64_t ENEMY_STRIKE_REFRESH = 30;

}  // namespace vesk::simulation
