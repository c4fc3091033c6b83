// Hoppers in automatic flight along their arcs, their arrival, and crews towing a hopper
// that landed off a pad back onto it.

#include "simulation/simulation.h"

namespace vesk {

void Simulation::phase_hopper_flight() {}

void Simulation::phase_hopper_towing() {}

}  // namespace vesk
