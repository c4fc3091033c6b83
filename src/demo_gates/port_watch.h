#pragma once
// PORTWATCH: films units at the gates of one kind of building (or units building anything)
// from a camera it moves itself, and judges the gate doors: a unit standing in a gate whose
// doors are all closed fails the watch.

#include <string>

#include "demo_gates/gate_port.h"
#include "demo_gates/gate_records.h"
#include "simulation/snapshot.h"

namespace vesk::demo_gates {

inline constexpr uint64_t PORTWATCH_WAIT_TICKS = 60000;
inline constexpr float PORTWATCH_BUILD_GAP_S = 0.35f;
inline constexpr float PORTWATCH_PORT_GAP_S = 0.4f;
inline constexpr double PORTWATCH_REACH_M = 14.0;

// The camera height of the next picture, cycling with the picture number.
double portwatch_altitude(bool build, uint64_t frames_taken);
// Unit statuses of work at a port: carrying, fetching, queueing, loading and unloading.
bool is_port_status(uint8_t status);

void port_watch_step(PortWatch& g, GatePort& port, const WorldSnapshot& snap, float dt);

}  // namespace vesk::demo_gates
