// Port assignment: every tick each working unit is given the port its errand needs afresh.

#include "simulation/simulation.h"

namespace vesk {

void Simulation::assign_ports() {
    for (size_t u = 0; u < units.size(); u++) {
        units.endpoint[u] = -1;
        units.approach_rank[u] = 0;
        units.queued[u] = 0;
        units.queue_slot[u] = 0;
    }
    std::fill(port_counts.begin(), port_counts.end(), uint16_t{0});
}

}  // namespace vesk
