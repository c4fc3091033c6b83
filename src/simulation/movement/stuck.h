#pragma once
// The stuck monitor and idle handling: units that walk without getting anywhere start an
// unjamming manoeuvre or give up, units standing still too long drop their task, and every
// unit still without a status code gets its default one.

namespace vesk {
struct Simulation;

namespace simulation {

void run_stuck_monitor(Simulation& sim, float dt);

}  // namespace simulation
}  // namespace vesk
