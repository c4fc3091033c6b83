#pragma once
// A small world for the hopper tests: positions in metres east and north of one site, pads
// and other buildings placed there, units standing still where they are put.

#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include "simulation/simulation.h"

namespace vesk::testing {

struct HopperWorld {
    Simulation sim = Simulation::create(0, 11, glm::vec3(0.3f, 0.5f, 0.8f));
    DVec3 c = normalize(DVec3(0.3, 0.5, 0.8));
    TangentBasis tb = tangent_basis(c);

    // The world's own first unit would join every search; it is out of the way.
    HopperWorld() { sim.units.state[0] = UNIT_DEAD; }

    DVec3 at(double east_m, double north_m = 0.0) const {
        return offset_on_sphere(c, tb.east, tb.north, east_m / R, north_m / R);
    }
    // A point `distance_m` along the great circle from the site toward the east.
    DVec3 far_east(double distance_m) const {
        const double a = distance_m / R;
        return normalize(c * std::cos(a) + tb.east * std::sin(a));
    }
    size_t add(BuildingKind kind, const DVec3& where, uint8_t faction = 0, bool operational = true) {
        Building b = Building::create(kind, where, tangent_basis(where).north,
                                      operational ? BuildingState::operational() : BuildingState::construction(0.0f));
        b.faction = faction;
        sim.add_building(b);
        return sim.buildings.size() - 1;
    }
    // A pad of side 0 at the site; its hopper is the first in the list.
    size_t add_pad_with_hopper() { return add(BuildingKind::LandingPad, c); }
    size_t spawn(const DVec3& where, uint8_t faction = 0) {
        sim.spawn_unit(where, where, faction, 0.0);
        const size_t u = sim.units.size() - 1;
        sim.units.has_move[u] = 0;
        sim.units.state[u] = UNIT_IDLE;
        return u;
    }
    Hopper& hopper(size_t i = 0) { return sim.hoppers[i]; }
    void run(const Command& command) { sim.apply(std::vector<Command>{command}); }
};

inline double chord_m(const DVec3& a, const DVec3& b) { return glm::length(a - b) * R; }

}  // namespace vesk::testing
