/*
 * Drives a single miner through drive_miner and checks the unit arrays, the deposit and the
 * faction's stores afterwards. A test adds a deposit, ties unit 0 to it with miner_at and calls
 * drive, which runs one step per tick and nothing else. The port tests therefore write the
 * endpoint and the waiting points by hand before driving. Together the cases follow the work cycle
 * from digging and walking to leaving a deposit, unloading and being turned away.
 */
#include <gtest/gtest.h>

#include "simulation/logistics/miners.h"
#include "simulation/simulation.h"
#include "simulation/site_world.h"

using namespace vesk;
using namespace vesk::simulation;

namespace {

struct MinersWorld : vesk::fixtures::SiteWorld {
    MinersWorld() { sim.units.has_move[0] = 0; }
    size_t add_deposit(double east_m, float amount, DepositKind kind = DepositKind::Regolith) {
        return SiteWorld::add_deposit(at(east_m, 200.0), amount, 1000.0f, kind, 9);
    }
    // Unit 0 put to work on deposit d, standing east_m metres east of its centre.
    void miner_at(size_t d, double east_m) {
        const DVec3 centre = sim.deposits[d].normal;
        const TangentBasis b = tangent_basis(centre);
        // Dividing metres by R turns the ground distance into an angle on the sphere.
        sim.units.normal[0] = offset_on_sphere(centre, b.east, b.north, east_m / R, 0.0);
        sim.units.gather_deposit[0] = static_cast<int32_t>(d);
    }
    void drive(int steps) {
        for (int i = 0; i < steps; i++) {
            drive_miner(sim, 0, 1.0f / 30.0f);
            // The tick rises after the step, so the eightieth step from a fresh world runs at tick
            // 79.
            sim.tick++;
        }
    }
};

}  // namespace

TEST(MinersDrive, DiggingYieldsHalfAKilogramAStepAndExactlyFortyOnTheEightiethStep) {
    MinersWorld w;
    const size_t d = w.add_deposit(0.0, 500.0f);
    w.miner_at(d, 0.0);
    w.drive(79);
    EXPECT_FLOAT_EQ(w.sim.units.load[0], 39.5f);
    EXPECT_EQ(w.sim.units.ustatus[0], 8);
    EXPECT_EQ(w.sim.units.has_move[0], 0);
    w.drive(1);
    EXPECT_FLOAT_EQ(w.sim.units.load[0], 40.0f);
    EXPECT_FLOAT_EQ(w.sim.deposits[d].amount, 460.0f);
    // The cell entry must agree with the deposit itself: 500 - 80 * 0.5 = 460, stamped with the
    // tick of the last dig.
    const auto it = w.sim.depleted_cells.find(w.sim.deposits[d].cell);
    ASSERT_NE(it, w.sim.depleted_cells.end());
    EXPECT_FLOAT_EQ(it->second.amount, 460.0f);
    EXPECT_EQ(it->second.tick, 79u);
    // Full: it now delivers; without a port it stands with status 1 and digs no more.
    w.drive(1);
    EXPECT_EQ(w.sim.units.load_full[0], 1);
    EXPECT_FLOAT_EQ(w.sim.units.load[0], 40.0f);
    EXPECT_EQ(w.sim.units.ustatus[0], 1);
}

TEST(MinersDrive, DigsWithinNineMetresAndWalksBeyond) {
    struct Case {
        double east_m;
        uint8_t status;
        uint8_t has_move;
    };
    // The two distances bracket the 9 m reach by 0.1 m on either side; status 8 is digging and 7
    // is walking.
    for (const Case& k : {Case{8.9, 8, 0}, Case{9.1, 7, 1}}) {
        MinersWorld w;
        const size_t d = w.add_deposit(0.0, 500.0f);
        w.miner_at(d, k.east_m);
        w.sim.tick = 1;
        drive_miner(w.sim, 0, 1.0f / 30.0f);
        EXPECT_EQ(w.sim.units.ustatus[0], k.status) << k.east_m;
        EXPECT_EQ(w.sim.units.has_move[0], k.has_move) << k.east_m;
        if (k.has_move) {
            EXPECT_EQ(w.sim.units.move_target[0], w.sim.deposits[d].normal);
        }
    }
}

TEST(MinersDrive, AnExtractorOnTheDepositFreesTheMinerWithinThirtySteps) {
    // Either side's extractor displaces the miner, even while it is still under construction.
    for (uint8_t faction : {0, 1}) {
        MinersWorld w;
        const size_t d = w.add_deposit(0.0, 500.0f);
        w.miner_at(d, 20.0);
        Building e = Building::create(BuildingKind::Extractor, w.sim.deposits[d].normal, w.tb.north,
                                      BuildingState::construction(0.1f));
        e.faction = faction;
        e.health = 10.0f;
        w.sim.buildings.push_back(e);
        // building_damage runs parallel to buildings, so a direct push has to extend both.
        w.sim.building_damage.push_back(0.0f);
        w.sim.tick = 1;
        int steps = 0;
        // The cap of 40 ends the loop if the miner is never released. Thirty steps from tick 1
        // cover ticks 1 to 30, so a check made once in thirty ticks falls inside the window
        // whatever its phase.
        while (w.sim.units.gather_deposit[0] >= 0 && steps < 40) {
            w.drive(1);
            steps++;
        }
        EXPECT_EQ(w.sim.units.gather_deposit[0], -1);
        EXPECT_LE(steps, 30);
    }
}

TEST(MinersDrive, AnExhaustedDepositIsLeftOnlyOnceTheLoadIsDelivered) {
    MinersWorld w;
    const size_t d = w.add_deposit(0.0, 0.5f);
    w.miner_at(d, 0.0);
    w.sim.units.load[0] = 10.0f;
    w.drive(1);
    EXPECT_EQ(w.sim.units.gather_deposit[0], static_cast<int32_t>(d));
    // 10 kg is far below a full load, but a spent deposit sets the flag so that the load is
    // delivered first.
    EXPECT_EQ(w.sim.units.load_full[0], 1);
    // Emptying the load by hand takes the place of a delivery; the next step may then drop the
    // deposit.
    w.sim.units.load[0] = 0.0f;
    w.drive(1);
    EXPECT_EQ(w.sim.units.gather_deposit[0], -1);
    EXPECT_EQ(w.sim.units.load_full[0], 0);
}

TEST(MinersDrive, AnOpenColonyPortUnloadsAfterFortyFiveStepsOfService) {
    MinersWorld w;
    const size_t d = w.add_deposit(0.0, 500.0f);
    w.miner_at(d, 0.0);
    // The home site's unload port: a colony without a store building, so no dock frame.
    size_t port = w.sim.ports.size();
    for (size_t p = w.sim.port_ranges.faction[0].start; p < w.sim.port_ranges.faction[0].colony_end; p++) {
        if (w.sim.ports[p].side == 1) port = p;
    }
    ASSERT_LT(port, w.sim.ports.size());
    ASSERT_EQ(w.sim.ports[port].inset, 0.0);
    // The waiting point where the unit stands (the lanes are laid by the port assignment).
    w.sim.port_lane_points[port] = {w.at(300.0)};
    w.sim.units.normal[0] = w.sim.port_lane_points[port][0];
    w.sim.units.endpoint[0] = static_cast<int32_t>(port);
    // Rank 0 selects the first waiting point, the one the unit stands on.
    w.sim.units.approach_rank[0] = 0;
    w.sim.units.load[0] = 40.0f;
    w.sim.factions[0].resources.regolith = 100.0f;
    w.drive(44);
    EXPECT_EQ(w.sim.units.ustatus[0], 19);
    EXPECT_FLOAT_EQ(w.sim.units.load[0], 40.0f);
    EXPECT_EQ(w.sim.units.service[0], 44);
    // Step 45 moves the whole load at once, 100 + 40 = 140, and sends the unit away from the port
    // in the same step.
    w.drive(1);
    EXPECT_FLOAT_EQ(w.sim.units.load[0], 0.0f);
    EXPECT_FLOAT_EQ(w.sim.factions[0].resources.regolith, 140.0f);
    EXPECT_EQ(w.sim.units.exiting[0], 1);
    EXPECT_EQ(w.sim.units.endpoint[0], -1);
}

TEST(MinersDrive, FullStoresTurnTheMinerAwayForOneHundredFiftySteps) {
    MinersWorld w;
    const size_t d = w.add_deposit(0.0, 500.0f, DepositKind::Ice);
    w.miner_at(d, 0.0);
    // The block starts with the load port, so the next index is the unload port.
    size_t port = w.sim.port_ranges.faction[0].start + 1;
    w.sim.port_lane_points[port] = {w.at(300.0)};
    w.sim.units.normal[0] = w.sim.port_lane_points[port][0];
    w.sim.units.endpoint[0] = static_cast<int32_t>(port);
    w.sim.units.load[0] = 40.0f;
    w.sim.factions[0].resources.water = 230.0f;
    // One step is enough: the refusal comes before any service time is spent, and the load stays
    // on board.
    w.drive(1);
    EXPECT_EQ(w.sim.units.ustatus[0], 4);
    EXPECT_EQ(w.sim.units.wait_timer[0], 150);
    EXPECT_EQ(w.sim.units.wait_status[0], 4);
    EXPECT_EQ(w.sim.units.exiting[0], 1);
    EXPECT_FLOAT_EQ(w.sim.units.load[0], 40.0f);
}
