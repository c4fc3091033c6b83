#pragma once
// The small world most simulation tests start from: a new world around one site, positions
// in metres east and north of it, buildings facing north and deposits placed there.

#include "simulation/simulation.h"

namespace vesk::fixtures {

inline const glm::vec3 TEST_SITE{0.3f, 0.5f, 0.8f};

// A site under construction, half built.
inline const BuildingState HALF_BUILT = BuildingState::construction(0.5f);

struct SiteWorld {
    Simulation sim;
    DVec3 c = normalize(DVec3(TEST_SITE));
    TangentBasis tb = tangent_basis(c);

    // The new world keeps its one unit of side 0 standing at the site.
    explicit SiteWorld(uint64_t seed = 7) : sim(Simulation::create(0, seed, TEST_SITE)) {}

    DVec3 at(double east_m, double north_m = 0.0) const {
        return offset_on_sphere(c, tb.east, tb.north, east_m / R, north_m / R);
    }
    // A building record facing north, not yet in the world.
    Building building(BuildingKind k, double east_m, double north_m = 0.0, uint8_t faction = 0,
                      BuildingState state = BuildingState::operational()) const {
        Building b = Building::create(k, at(east_m, north_m), tb.north, state);
        b.faction = faction;
        return b;
    }
    // Adds the building (refreshing what derives from the list) and gives its index.
    size_t add(const Building& b) {
        sim.add_building(b);
        return sim.buildings.size() - 1;
    }
    size_t add(BuildingKind k, double east_m, double north_m = 0.0, uint8_t faction = 0,
               BuildingState state = BuildingState::operational()) {
        return add(building(k, east_m, north_m, faction, state));
    }
    // A deposit 6 m across; its cell is (index, row).
    size_t add_deposit(const DVec3& where, float amount, float max, DepositKind kind, int32_t row) {
        Deposit d;
        d.normal = where;
        d.radius_m = 6.0;
        d.kind = kind;
        d.max = max;
        d.amount = amount;
        d.cell = {static_cast<int32_t>(sim.deposits.size()), row};
        sim.deposits.push_back(d);
        return sim.deposits.size() - 1;
    }
    // A unit of side 0 standing still at the point.
    size_t unit_at(const DVec3& p) {
        sim.spawn_unit(p, p, 0, 0.0);
        const size_t u = sim.units.size() - 1;
        sim.units.normal[u] = p;
        sim.units.has_move[u] = 0;
        return u;
    }
};

// The colony logistics world: Operational buildings of side 0, a MainBase founding the colony
// with the given id.
struct ColonyWorld : SiteWorld {
    size_t add(BuildingKind k, double east_m, double north_m = 0.0, uint32_t colony_id = 1) {
        Building b = building(k, east_m, north_m);
        if (k == BuildingKind::MainBase) b.colony_id = colony_id;
        return SiteWorld::add(b);
    }
    // n idle units of side 0 standing in a row north from the point; the world's own first
    // unit is removed so that only these count.
    void idle_units(size_t n, double east_m) {
        sim.units.state[0] = UNIT_DEAD;
        for (size_t i = 0; i < n; i++) unit_at(at(east_m, static_cast<double>(i)));
    }
    // The live units gathering from the deposit.
    size_t miners_of(size_t d) const {
        size_t n = 0;
        for (size_t u = 0; u < sim.units.size(); u++)
            n += sim.units.live(u) && sim.units.gather_deposit[u] == static_cast<int32_t>(d);
        return n;
    }
};

}  // namespace vesk::fixtures
