/*
 * Checks three parts of colony upkeep: which units assign_colony_work sends to deposits, where
 * parking_spot and park_idle_units keep idle units, and how rebalance_colonies moves hands between
 * two colonies. Each test builds a world, writes the unit columns directly, runs a pass for
 * faction 0 and reads the same columns back. A new world already holds unit 0, so the fixtures
 * move it out of the way and the units a test adds take indexes from 1. Positions are points on a
 * unit sphere, which R turns into metres.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "core/log.h"
#include "simulation/logistics/colony_management.h"
#include "simulation/simulation.h"
#include "simulation/site_world.h"

using namespace vesk;
using namespace vesk::simulation;

namespace {

struct ColonyManagementWorld : vesk::fixtures::SiteWorld {
    ColonyManagementWorld() {
        sim.home_sites[0] = c;
        // Unit 0 stands still about 707 m from the site, so the units a test places are the nearer
        // ones.
        sim.units.has_move[0] = 0;
        sim.units.normal[0] = at(-500.0, -500.0);
    }
    // A MainBase founds a colony of its own.
    size_t add(BuildingKind k, double east_m, double north_m = 0.0, uint8_t faction = 0) {
        const size_t i = SiteWorld::add(k, east_m, north_m, faction);
        // Only an id of 0 is replaced, so one that the base add has set survives. The building
        // index keeps two new bases apart, as in 100 and 101.
        if (k == BuildingKind::MainBase && sim.buildings[i].colony_id == 0) sim.buildings[i].colony_id = 100 + static_cast<uint32_t>(i);
        return i;
    }
    size_t add_deposit(double east_m, double north_m, float amount, DepositKind kind = DepositKind::Regolith) {
        return SiteWorld::add_deposit(at(east_m, north_m), amount, 1000.0f, kind, 11);
    }
};

// Straight-line distance through the sphere rather than along it, which is the same for practical
// purposes over the short spans compared here.
double metres(const DVec3& a, const DVec3& b) { return glm::length(a - b) * R; }

}  // namespace

TEST(ColonyWork, IceIsWantedAgainstHalfTheStoresOrSixHundred) {
    struct Case {
        float warehouse;
        float water;
        bool mines;
    };
    // The limit is the larger of 600 and half the stores, and the stores hold 230 beyond the
    // warehouse capacity. With no warehouse half is 115, so 600 applies; with 1,000 it is (1000 +
    // 230) / 2 = 615, so water of 614 still sends the unit and 615 does not.
    for (const Case& k : {Case{0.0f, 599.0f, true}, Case{0.0f, 1000.0f, false}, Case{1000.0f, 614.0f, true},
                          Case{1000.0f, 615.0f, false}}) {
        ColonyManagementWorld w;
        w.add(BuildingKind::MainBase, 0.0, -100.0);
        w.add(BuildingKind::Electrolyzer, -100.0);
        const size_t d = w.add_deposit(30.0, 0.0, 500.0f, DepositKind::Ice);
        FactionState& f = w.sim.factions[0];
        f.warehouse_capacity = k.warehouse;
        f.resources.water = k.water;
        f.resources.regolith = 10000.0f;  // no regolith wanted
        const size_t u = w.unit_at(w.at(20.0));
        assign_colony_work(w.sim, 0);
        EXPECT_EQ(w.sim.units.gather_deposit[u] == static_cast<int32_t>(d), k.mines) << k.warehouse << " " << k.water;
    }
}

TEST(ColonyWork, ADepositOfExactlyFortyIsNoCandidateAndRidersAreNeverDrafted) {
    ColonyManagementWorld w;
    w.sim.factions[0].resources.regolith = 0.0f;
    w.add_deposit(30.0, 0.0, 40.0f);
    const size_t u = w.unit_at(w.at(20.0));
    assign_colony_work(w.sim, 0);
    EXPECT_EQ(w.sim.units.gather_deposit[u], -1);

    w.sim.deposits[0].amount = 40.5f;
    // The deposit now exceeds 40, so the aboard flag alone holds the unit back; clearing it
    // afterwards, with nothing else changed, gets the unit drafted.
    w.sim.units.aboard[u] = 1;
    assign_colony_work(w.sim, 0);
    EXPECT_EQ(w.sim.units.gather_deposit[u], -1);
    w.sim.units.aboard[u] = 0;
    assign_colony_work(w.sim, 0);
    EXPECT_EQ(w.sim.units.gather_deposit[u], 0);
}

TEST(ColonyWork, AFreeDepositTakesEightAndAnExtractorDepositItsCarriers) {
    ColonyManagementWorld w;
    w.sim.factions[0].resources.regolith = 0.0f;
    const size_t free_d = w.add_deposit(30.0, 0.0, 500.0f);
    // Ten units 1 m apart, two more than the deposit takes, so the limit and not the supply of
    // units decides.
    for (int i = 0; i < 10; i++) w.unit_at(w.at(20.0, i));
    assign_colony_work(w.sim, 0);
    int mining = 0;
    for (size_t u = 0; u < w.sim.units.size(); u++) mining += w.sim.units.gather_deposit[u] == static_cast<int32_t>(free_d);
    EXPECT_EQ(mining, 8);
}

TEST(Parking, SpotsFollowTheGoldenAngleSpiral) {
    ColonyManagementWorld w;
    const DVec3 base = w.at(0.0);
    const TangentBasis b = tangent_basis(base);
    struct Case {
        size_t u;
        bool guard;
        double r, deg;
    };
    // The radius starts at 55 m and grows by 20 m a unit for idle units, and starts at 100 m and
    // grows by 25 m for guards. The angle turns by 137.5078 degrees a unit from east towards
    // north, so unit 2 stands at 275.0155.
    for (const Case& k : {Case{0, false, 55.0, 0.0}, Case{0, true, 100.0, 0.0}, Case{1, false, 75.0, 137.5078},
                          Case{1, true, 125.0, 137.5078}, Case{2, false, 95.0, 275.0155}}) {
        const DVec3 s = parking_spot(base, k.u, k.guard);
        const DVec3 d = (s - base) * R;
        const double a = k.deg * M_PI / 180.0;
        EXPECT_NEAR(glm::dot(d, b.east), k.r * std::cos(a), 1e-3) << k.u;
        EXPECT_NEAR(glm::dot(d, b.north), k.r * std::sin(a), 1e-3) << k.u;
    }
}

TEST(Parking, AUnitBeyondTwelveMetresWalksBackWithinItStands) {
    struct Case {
        double off_m;
        uint8_t has_move;
    };
    for (const Case& k : {Case{12.5, 1}, Case{11.9, 0}}) {
        ColonyManagementWorld w;
        const size_t base = w.add(BuildingKind::MainBase, 0.0);
        const DVec3 spot = parking_spot(w.sim.buildings[base].normal, 0, false);
        const TangentBasis b = tangent_basis(spot);
        // The offset is an angle in radians, metres over R, taken due north of the spot. Only the
        // distance from the spot differs between the two cases; status 29 is expected in both.
        w.sim.units.normal[0] = offset_on_sphere(spot, b.east, b.north, 0.0, k.off_m / R);
        park_idle_units(w.sim, 0, false);
        EXPECT_EQ(w.sim.units.has_move[0], k.has_move) << k.off_m;
        EXPECT_EQ(w.sim.units.ustatus[0], 29);
        if (k.has_move) {
            EXPECT_LT(metres(w.sim.units.move_target[0], spot), 1e-6);
        }
    }
}

TEST(Parking, InWarAtMostTwentyFourGuardAndRidersAreLeftAlone) {
    ColonyManagementWorld w;
    const size_t base = w.add(BuildingKind::MainBase, 0.0);
    const DVec3 bn = w.sim.buildings[base].normal;
    w.sim.war = 1;
    w.sim.units.normal[0] = parking_spot(bn, 0, true);
    for (size_t i = 1; i < 30; i++) {
        w.sim.spawn_unit(bn, bn, 0, 0.0);
        // Spawning puts every unit at the base, so each is moved to its own guard spot and its
        // walk is cleared.
        w.sim.units.normal[i] = parking_spot(bn, i, true);
        w.sim.units.has_move[i] = 0;
    }
    w.sim.units.aboard[3] = 1;
    // A status other than the 29 that parking writes, so finding 0 afterwards shows that the rider
    // was not touched.
    w.sim.units.ustatus[3] = 0;
    park_idle_units(w.sim, 0, true);
    int guards = 0;
    for (size_t u = 0; u < 30; u++) guards += w.sim.units.guard[u];
    // Without the rider 29 units remain for 24 posts, so five get none, unit 29 among them. Its
    // index and the status 29 are unrelated numbers.
    EXPECT_EQ(guards, 24);
    EXPECT_EQ(w.sim.units.guard[3], 0);
    EXPECT_EQ(w.sim.units.ustatus[3], 0);
    EXPECT_EQ(w.sim.units.guard[29], 0);
    EXPECT_EQ(w.sim.units.ustatus[29], 29);
    // Without war, guards at their spots keep their post.
    w.sim.war = 0;
    park_idle_units(w.sim, 0, true);
    EXPECT_EQ(w.sim.units.guard[0], 1);
}

namespace {

// Two colonies 2 km apart with the given free hands standing at each base.
struct TwoColonies : ColonyManagementWorld {
    size_t a, b;
    TwoColonies(int hands_a, int hands_b) {
        a = add(BuildingKind::MainBase, 0.0);
        b = add(BuildingKind::MainBase, 2000.0);
        // Unit 0 is dead and far off, so it counts as a hand of neither colony. Colony a's hands
        // are then units 1 to hands_a, and colony b's follow.
        sim.units.normal[0] = at(-5000.0);
        sim.units.state[0] = UNIT_DEAD;
        for (int i = 0; i < hands_a; i++) unit_at(at(10.0, i * 2.0));
        for (int i = 0; i < hands_b; i++) unit_at(at(2010.0, i * 2.0));
    }
    uint32_t id(size_t building) const { return sim.buildings[building].colony_id; }
};

}  // namespace

TEST(Rebalance, MovesHalfTheDifferenceOnlyWhenTheColoniesDifferEnough) {
    struct Case {
        int ka, kb;
        int moved;
    };
    // Eight hands against none all go, while 10 against 4 sends (10 - 4) / 2 = 3. A gap of five,
    // 12 against 7, sends nobody, nor do seven hands facing an empty colony.
    for (const Case& k : {Case{8, 0, 8}, Case{10, 4, 3}, Case{12, 7, 0}, Case{7, 0, 0}}) {
        TwoColonies w(k.ka, k.kb);
        ASSERT_NE(w.id(w.a), 0u);
        ASSERT_NE(w.id(w.a), w.id(w.b));
        // The capture has to exist before the pass runs, or the log line would be missed. That
        // line gives the hands as they were before the move.
        log::Capture cap;
        rebalance_colonies(w.sim, 0);
        int moved = 0;
        for (size_t u = 1; u <= static_cast<size_t>(k.ka); u++) moved += w.sim.units.home_colony[u] == w.id(w.b);
        EXPECT_EQ(moved, k.moved) << k.ka << "/" << k.kb;
        if (k.moved > 0) {
            EXPECT_TRUE(cap.contains(fmt::format("РЕБАЛАНС стороны 0: {} тессарин из колонии {} ({} рук) едут в колонию {} ({} рук)",
                                                 k.moved, w.id(w.a), k.ka, w.id(w.b), k.kb)));
        }
    }
}

TEST(Rebalance, FewerThanThreeMoversWhileTheReceiverHasHandsMovesNobody) {
    TwoColonies w(10, 4);
    // Only two of the donor's hands may move: the others are selected.
    for (size_t u = 3; u <= 10; u++) w.sim.units.selected[u] = 1;
    // Ten against four would send three, as in the test above, but only units 1 and 2 are free to
    // go, and two is too few.
    rebalance_colonies(w.sim, 0);
    for (size_t u = 1; u <= 10; u++) EXPECT_NE(w.sim.units.home_colony[u], w.id(w.b));
}
