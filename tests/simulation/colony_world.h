#pragma once
// A small world for the colony logistics tests: positions in metres east and north of one
// site, Operational buildings of side 0 facing north placed there.

#include "simulation/simulation.h"

namespace vesk::testing {

inline const glm::vec3 COLONY_SITE{0.3f, 0.5f, 0.8f};

struct ColonyWorld {
    Simulation sim = Simulation::create(0, 7, COLONY_SITE);
    DVec3 c = normalize(DVec3(COLONY_SITE));
    TangentBasis tb = tangent_basis(c);

    DVec3 at(double east_m, double north_m = 0.0) const {
        return offset_on_sphere(c, tb.east, tb.north, east_m / R, north_m / R);
    }
    // An Operational building; a MainBase founds the colony with the given id.
    size_t add(BuildingKind k, double east_m, double north_m = 0.0, uint32_t colony_id = 1) {
        Building b = Building::create(k, at(east_m, north_m), tb.north, BuildingState::operational());
        if (k == BuildingKind::MainBase) b.colony_id = colony_id;
        sim.add_building(b);
        return sim.buildings.size() - 1;
    }
};

}  // namespace vesk::testing
