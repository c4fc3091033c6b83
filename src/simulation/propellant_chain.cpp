// The propellant chain: compressors, electrolyzers, Sabatier reactors and fuel plants, and
// parked hoppers refuelling from their pads.

#include "simulation/simulation.h"

namespace vesk {

void Simulation::phase_propellant_chain() {}

void Simulation::phase_hopper_refuelling() {}

}  // namespace vesk
