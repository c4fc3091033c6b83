// Fuel and ISRU carriers: which units carry propellant to the pads and substances along
// the propellant chain (step 2 of the jobs step), for faction 0 and then faction 1.

#include "simulation/simulation.h"

namespace vesk {

void Simulation::fuel_and_isru_carriers() {}

}  // namespace vesk
