#pragma once
// FUELTEST: after a water grant to the seeded colony, tankers must carry cryo tanks from the
// fuel plant to the landing pad until the pad's tanks hold fuel; two pictures prove it.

#include <string>
#include <string_view>

#include "demo_gates/gate_port.h"
#include "demo_gates/gate_records.h"
#include "simulation/snapshot.h"

namespace vesk::demo_gates {

// From the water grant to a filled pad: 150 s of game time.
inline constexpr uint64_t FUEL_TANKER_WAIT_TICKS = 4500;
inline constexpr uint64_t FUEL_COLONY_WAIT_TICKS = 21600;
inline constexpr float FUEL_WATER_GRANT = 4000.0f;
inline constexpr double FUEL_SHOT_ALTITUDE_M = 45.0;
inline constexpr uint64_t STATUS_EVERY_TICKS = 1800;

std::string_view fuel_phase_name(FuelPhase p);
// "Reactor+ Reactor- ?-": each own building's kind ("?" without one) and whether it is finished.
std::string own_buildings_summary(const Json& state);

// One frame of the gate: `snap` is the frame's newest snapshot (its tankers are watched).
void fuel_step(FuelGate& g, GatePort& port, const WorldSnapshot& snap);

}  // namespace vesk::demo_gates
