// Cockpit flight, the autolander, touchdown and wrecks.

#include "simulation/simulation.h"

namespace vesk {

void Simulation::phase_cockpit_flight() {}

}  // namespace vesk
