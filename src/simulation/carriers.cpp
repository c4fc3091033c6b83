// The carrier drive: every carrier walks to its port, waits its turn, is served, and goods
// change hands.

#include "simulation/simulation.h"

namespace vesk {

void Simulation::carrier_drive(size_t faction) { (void)faction; }

}  // namespace vesk
