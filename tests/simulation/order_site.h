#pragma once
// The order and production tests' ground: one site, points placed in metres east and north of
// it, and a world there without units.

#include "geo/sphere.h"
#include "simulation/simulation.h"

namespace vesk::order_site {

inline const DVec3 SITE = normalize(DVec3(0.3, 0.5, 0.8));

// The point `east_m` metres east and `north_m` north of the site.
inline DVec3 at(double east_m, double north_m = 0.0) {
    const TangentBasis b = tangent_basis(SITE);
    return offset_on_sphere(SITE, b.east, b.north, east_m / R, north_m / R);
}

// A world at the site without units.
inline Simulation empty_world() {
    Simulation sim = Simulation::create(0, 5, glm::vec3(SITE));
    sim.units = UnitColumns{};
    return sim;
}

}  // namespace vesk::order_site
