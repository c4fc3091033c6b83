// The opening phases of the step: the role census and the status reset that starts the
// timed part of the step. The propellant and hopper phases live beside their own code.

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "simulation/movement/clusters.h"
#include "simulation/simulation.h"

namespace vesk {

// Sorts each live unit of a side into exactly one role by the first test that matches, so the
// order of the tests decides. A unit with both a deposit and a build site counts as mining.
void Simulation::phase_role_census() {
    for (uint8_t f = 0; f < 2; f++) {
        uint64_t alive = 0, mining = 0, hauling = 0, building = 0, guarding = 0, idle = 0;
        for (size_t i = 0; i < units.size(); i++) {
            if (!units.live(i) || side_index(units.faction[i]) != f) continue;
            alive++;
            if (units.gather_deposit[i] >= 0) {
                mining++;
            } else if (units.workshop_shift[i] >= 0 || units.fuel_slot[i] >= 0 || units.isru_from[i] != -1) {
                hauling++;
            } else if (units.build_site[i] >= 0) {
                building++;
            } else if (units.guard[i] != 0) {
                guarding++;
            } else if (units.group[i] != 0 && units.has_move[i] != 0) {
                // Grouped units on the move, with no earlier match, are added to the builders.
                building++;
            } else {
                idle++;
            }
        }
        // The work figure is the sum of mining, hauling and building: 4, 2 and 1 give 7. Guards
        // and idle units stay outside it, and the three totals add up to the live count.
        fmt::print(stderr,
                   "ROLES t{} f{}: живых {} | РАБОТА {} (добыча {}, возит {}, строит {}) | охрана {} | без дела {} | "
                   "война {}\n",
                   tick, f, alive, mining + hauling + building, mining, hauling, building, guarding, idle,
                   war != 0 ? "true" : "false");
    }
}

// Clears the whole column, dead rows included. It has to run before the phases that set codes,
// since a code written earlier in the step would be lost here.
void Simulation::phase_status_reset() {
    std::fill(units.ustatus.begin(), units.ustatus.end(), uint8_t{0});
}

void Simulation::phase_clusters() { simulation::update_cluster_grids(cluster_grids, units); }

void Simulation::phase_contacts() { simulation::refresh_contacts(units, obstacles, rock_seed, tick); }

void Simulation::phase_ground_slope() {
    // Without terrain the slope values stay as they were.
    if (terrain) simulation::update_slopes(units, *terrain, tick);
}

}  // namespace vesk
