/*
 * Checks which port assign_ports gives a unit, along with the rank, queue slot, port count and
 * waiting points that go with it. Tests place buildings and units, write the job, deposit or load
 * that creates the errand, and then call assign_ports directly, so no unit moves between setup and
 * result. Expected port numbers come from the block ends in PortRange, where the end of one block
 * is the first port of the next. Since adding a building shifts the later blocks, the ranges are
 * read after the last one is placed.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/env.h"
#include "simulation/logistics/job_kinds.h"
#include "simulation/logistics/ports.h"
#include "simulation/simulation.h"
#include "simulation/site_world.h"

using namespace vesk;

namespace {

struct PortAssignmentWorld : vesk::fixtures::SiteWorld {
    PortAssignmentWorld() {
        sim.spawn_unit(c, c, 0, 5.0);
        sim.spawn_unit(c, c, 0, 5.0);
    }
};

// A side with buildings placed east of the site and units spawned there on demand.
struct Colony : vesk::fixtures::ColonyWorld {
    // A main base (ports 0, 1) and a warehouse 60 m east (load ports 2-5, unload 6-9) holding
    // the side's 500 kg of regolith.
    void stocked_warehouse() {
        add(BuildingKind::MainBase, 0.0);
        const size_t store = add(BuildingKind::Warehouse, 60.0);
        // The warehouse's own stock and the side's total are written together so that the two
        // agree.
        sim.buildings[store].store = 500.0f;
        sim.factions[0].resources.regolith = 500.0f;
    }
    size_t worker(uint8_t kind, int32_t target, const DVec3& p) {
        const size_t u = unit_at(p);
        // Shift 0 makes the unit a worker that can be given a port; a later test writes -1 to take
        // one out of its line again.
        sim.units.workshop_shift[u] = 0;
        sim.set_job(u, kind, target);
        return u;
    }
    size_t deposit(double east_m, float amount) {
        Deposit d;
        d.normal = at(east_m, 150.0);
        d.radius_m = 6.0;
        d.max = 1000.0f;
        d.amount = amount;
        // The list size before the push is the new deposit's index, which gives each deposit added
        // here its own cell.
        d.cell = {static_cast<int32_t>(sim.deposits.size()), 3};
        sim.deposits.push_back(d);
        return sim.deposits.size() - 1;
    }
    // Load and full flag are set apart from each other, so a test can mark a 5 kg load as full.
    size_t miner(size_t d, float load, uint8_t full = 0) {
        const size_t u = unit_at(at(0.0, 100.0));
        sim.units.gather_deposit[u] = static_cast<int32_t>(d);
        sim.units.load[u] = load;
        sim.units.load_full[u] = full;
        return u;
    }
};

}  // namespace

TEST(PortAssignment, WithoutWorkersEveryUnitLosesItsPort) {
    PortAssignmentWorld w;
    // Leftover state from an earlier assignment: a port on one unit and a queue flag on the other.
    // Both have to be cleared although neither unit has work.
    w.sim.units.endpoint[0] = 1;
    w.sim.units.queued[1] = 1;
    w.sim.assign_ports();
    EXPECT_EQ(w.sim.units.endpoint[0], -1);
    EXPECT_EQ(w.sim.units.endpoint[1], -1);
    EXPECT_EQ(w.sim.units.queued[1], 0);
}

TEST(PortAssignment, AServedUnitKeepsItsPortAndRanksFirst) {
    PortAssignmentWorld w;
    Simulation& s = w.sim;
    for (size_t u = 0; u < 2; u++) {
        s.units.workshop_shift[u] = 0;
        s.units.endpoint[u] = 1;
    }
    s.units.service[1] = 7;
    s.units.service[0] = 3;
    // Unit 0 stands far out, unit 1 on the entry point: being served ranks before distance.
    s.units.normal[0] = offset_on_sphere(w.c, tangent_basis(w.c).east, tangent_basis(w.c).north, 40.0 / R, 0.0);
    s.assign_ports();
    EXPECT_EQ(s.units.endpoint[0], 1);
    EXPECT_EQ(s.units.endpoint[1], 1);
    EXPECT_EQ(s.port_counts[1], 2);
    EXPECT_EQ(s.port_lane_points[1].size(), 2u);
    // Two units at one port take the ranks 0 and 1, which add up to 1; equal ranks would give 0 or
    // 2.
    EXPECT_EQ(s.units.approach_rank[0] + s.units.approach_rank[1], 1);
}

TEST(PortAssignment, EveryErrandGetsThePortOfItsBuilding) {
    Colony w;
    w.add(BuildingKind::MainBase, 0.0);
    const size_t fab = w.add(BuildingKind::Fabricator, 60.0);
    const size_t factory = w.add(BuildingKind::TessFactory, 120.0);
    const size_t plant = w.add(BuildingKind::FuelPlant, 0.0, 80.0);
    w.add(BuildingKind::LandingPad, 80.0, 80.0);
    const size_t lyzer = w.add(BuildingKind::Electrolyzer, 160.0, 80.0);
    (void)fab;
    (void)factory;
    Simulation& s = w.sim;
    FactionState& f = s.factions[0];
    // The table below uses target 0 for these buildings as an index into the side's lists, and
    // target 1 as one past the end, so each list must hold exactly one entry.
    ASSERT_EQ(f.workshops.size(), 1u);
    ASSERT_EQ(f.factory_gates.size(), 1u);
    ASSERT_EQ(f.fuel_plants.size(), 1u);
    ASSERT_EQ(f.landing_pads.size(), 1u);
    ASSERT_EQ(f.isru_plants.size(), 1u);
    f.resources.regolith = 100.0f;
    f.resources.water = 50.0f;
    // The base's own amounts repeat the side's totals: 100 of regolith in store and 50 of water in
    // feed_b.
    s.buildings[0].store = 100.0f;
    s.buildings[0].feed_b = 50.0f;
    const PortRange& r = s.port_ranges.faction[0];
    // The pad's load port opens toward north of the pad: a carrier north of it takes that one.
    const DVec3 north_of_pad = w.at(80.0, 120.0);
    // The pad block begins where the fuel plant block ends, load port first and unload port
    // second.
    const size_t pad_load = r.fuel_plant_end;
    // Guards the premise of the job 8 case: if the load port were not the nearer one, that case
    // would expect the wrong port.
    ASSERT_LT(ground_distance_m(north_of_pad, simulation::port_entry_point(s.ports[pad_load])),
              ground_distance_m(north_of_pad, simulation::port_entry_point(s.ports[pad_load + 1])));
    struct Case {
        uint8_t kind;
        int32_t target;
        std::optional<size_t> want;
    };
    // Jobs 2 to 4 name their target by its place in the side's list, while job 9 and 10 targets
    // are building indices or ISRU_FROM_STORES. One base and one workshop without an extractor
    // give colony_end 2 and extractor_end 4, so job 2 ends at port 3 and job 4 at port 5. A target
    // outside its list, or a building of the wrong kind, yields no port.
    const Case cases[] = {
        {1, 0, 0},                                    // colony load port
        {2, 0, r.colony_end + 1},                     // workshop unload
        {3, 0, r.colony_end},                         // workshop load
        {4, 0, r.extractor_end + 1},                  // factory unload
        {5, 0, 1},                                    // colony unload port
        {6, 0, 0},                                    // colony load port
        {7, 0, r.factory_end},                        // fuel plant load
        {8, 0, pad_load},                             // nearer pad port
        {9, static_cast<int32_t>(plant), r.factory_end},
        {9, static_cast<int32_t>(lyzer), r.pad_end},
        {9, simulation::ISRU_FROM_STORES, 0},         // water from the colony
        {10, static_cast<int32_t>(lyzer), r.pad_end + 1},
        {10, static_cast<int32_t>(plant), r.factory_end + 1},
        {1, -1, std::nullopt},
        {2, 1, std::nullopt},
        {4, 1, std::nullopt},
        {9, static_cast<int32_t>(fab), std::nullopt},  // not a propellant-chain building
        {11, 0, std::nullopt},
    };
    for (const Case& k : cases) {
        // Each case works on its own copy, so a worker from one case cannot take up a port in the
        // next.
        Colony v = w;
        const size_t u = v.worker(k.kind, k.target, north_of_pad);
        v.sim.assign_ports();
        // A negative endpoint means no port and becomes nullopt, to match the table.
        const std::optional<size_t> got =
            v.sim.units.endpoint[u] < 0 ? std::nullopt : std::optional<size_t>(v.sim.units.endpoint[u]);
        EXPECT_EQ(got, k.want) << "job " << int(k.kind) << "," << k.target;
        EXPECT_EQ(v.sim.units.queued[u], 0);
    }
}

TEST(PortAssignment, MinersUnloadWhenFullOrDoneAndFetchAtTheirExtractorEmptyHanded) {
    struct Case {
        const char* name;
        float amount;
        bool extractor;
        float load;
        uint8_t full;
        int want;  // -1 none, 1 colony unload, 2 the extractor's port
    };
    // 39.999 kg already counts as full, so a sum that falls just short of 40 does not keep the
    // miner digging. A load of 5 kg goes to the store either because of the flag or because an
    // extractor has taken over the deposit.
    const Case cases[] = {
        {"digging", 500.0f, false, 20.0f, 0, -1},
        {"a full load", 500.0f, false, 39.999f, 0, 1},
        {"flagged full", 500.0f, false, 5.0f, 1, 1},
        {"spent deposit", 0.5f, false, 10.0f, 0, 1},
        {"empty at a free deposit", 500.0f, false, 0.0f, 0, -1},
        {"any load at an extractor", 500.0f, true, 5.0f, 0, 1},
        {"empty at an extractor", 500.0f, true, 0.0f, 0, 2},
    };
    for (const Case& k : cases) {
        Colony w;
        w.add(BuildingKind::MainBase, 0.0);
        const size_t d = w.deposit(100.0, k.amount);
        if (k.extractor) {
            Building b = Building::create(BuildingKind::Extractor, w.sim.deposits[d].normal, w.tb.north,
                                          BuildingState::operational());
            w.sim.add_building(b);
            // The miner can only fetch here if the side's list ties the extractor to a deposit, so
            // that link is checked first.
            ASSERT_EQ(w.sim.factions[0].extractor_deposits.size(), 1u) << k.name;
        }
        const size_t u = w.miner(d, k.load, k.full);
        w.sim.assign_ports();
        // The extractor block starts at workshop_end and has one port; with a base and no workshop
        // that is port 2.
        const int32_t want = k.want < 0 ? -1 : k.want == 1 ? 1 : static_cast<int32_t>(w.sim.port_ranges.faction[0].workshop_end);
        EXPECT_EQ(w.sim.units.endpoint[u], want) << k.name;
        EXPECT_EQ(w.sim.units.queued[u], 0) << k.name;
    }
}

TEST(PortAssignment, EqualDistancesRankByUnitIndex) {
    for (bool second_nearer : {false, true}) {
        Colony w;
        w.add(BuildingKind::MainBase, 0.0);
        w.add(BuildingKind::Fabricator, 60.0);
        const size_t a = w.worker(simulation::JOB_FETCH_WORKSHOP_METAL, 0, w.at(60.0, 40.0));
        const size_t b = w.worker(simulation::JOB_FETCH_WORKSHOP_METAL, 0, w.at(60.0, second_nearer ? 39.0 : 40.0));
        // In the tie case the position is copied bit for bit, so no rounding can separate the two
        // distances and only the unit index is left to decide.
        w.sim.units.normal[b] = second_nearer ? w.sim.units.normal[b] : w.sim.units.normal[a];
        w.sim.assign_ports();
        // Ranks compare only units at the same port, so both must have been sent to the same one.
        ASSERT_EQ(w.sim.units.endpoint[a], w.sim.units.endpoint[b]);
        EXPECT_EQ(w.sim.units.approach_rank[a], second_nearer ? 1 : 0);
        EXPECT_EQ(w.sim.units.approach_rank[b], second_nearer ? 0 : 1);
    }
}

TEST(PortAssignment, WithEveryStoreFullCarriersQueueAtTheNearestColonyInPassOrder) {
    Colony w;
    w.add(BuildingKind::MainBase, 0.0);
    Simulation& s = w.sim;
    // Regolith and metal are both at their limit, in the base and in the side's totals, so no
    // colony can accept either load.
    s.buildings[0].store = 230.0f;
    s.buildings[0].feed_a = 250.0f;
    s.factions[0].resources.regolith = 230.0f;
    s.factions[0].resources.metal = 250.0f;
    const size_t d = w.deposit(100.0, 500.0f);
    const size_t m0 = w.miner(d, 40.0f, 1);
    const size_t m1 = w.miner(d, 40.0f, 1);
    const size_t carrier = w.worker(simulation::JOB_BRING_STORE_METAL, 0, w.at(30.0));
    s.units.load[carrier] = 20.0f;
    s.units.load_kind[carrier] = 1;
    const size_t m2 = w.miner(d, 40.0f, 1);
    s.assign_ports();
    // The units were created in this order, with the carrier between the miners. Slots 0 to 3 in
    // the same order show one shared queue across both kinds of work, without miners being placed
    // first.
    const size_t order[] = {m0, m1, carrier, m2};
    for (size_t i = 0; i < 4; i++) {
        const size_t u = order[i];
        // A queued unit still has an endpoint, the unload port it waits for; the queued flag tells
        // it apart from a unit that may approach.
        EXPECT_EQ(s.units.endpoint[u], 1) << u;
        EXPECT_EQ(s.units.queued[u], 1) << u;
        EXPECT_EQ(s.units.queue_slot[u], i) << u;
    }
    // Queued units are not counted at the port and get no waiting line.
    EXPECT_EQ(s.port_counts[1], 0);
    EXPECT_TRUE(s.port_lane_points[1].empty());
}

TEST(PortAssignment, AUnitInAWarehouseLaneKeepsItsPortOnlyForTheSameSide) {
    struct Case {
        uint8_t kind;
        bool keeps;
    };
    for (const Case& k : {Case{simulation::JOB_FETCH_REGOLITH, true}, Case{simulation::JOB_BRING_STORE_METAL, false}}) {
        Colony w;
        w.stocked_warehouse();
        Simulation& s = w.sim;
        const size_t lane_port = 3;  // the warehouse's second load port (lateral −2.1 m)
        const Port& p = s.ports[lane_port];
        ASSERT_NEAR(p.lateral, -2.1, 1e-9);
        // Two metres inside the port's end and on its own lateral, so the unit is already in the
        // lane when ports are assigned.
        const size_t u = w.worker(k.kind, 1, simulation::port_point(p, p.length - 2.0, p.lateral));
        // A delivery needs something to deliver, while a fetch starts empty.
        s.units.load[u] = k.kind == simulation::JOB_BRING_STORE_METAL ? 10.0f : 0.0f;
        s.units.endpoint[u] = static_cast<int32_t>(lane_port);
        ASSERT_TRUE(s.unit_in_port_lane(u, lane_port, 0.5));
        // Left to itself the errand would pick the first load port (2) or an unload port.
        s.assign_ports();
        if (k.keeps) {
            EXPECT_EQ(s.units.endpoint[u], static_cast<int32_t>(lane_port));
            // A unit that stays in its lane also marks that lane busy; one sent to the other side
            // leaves it unmarked.
            EXPECT_EQ(s.port_lane_busy[lane_port], 1);
        } else {
            ASSERT_GE(s.units.endpoint[u], 0);
            EXPECT_EQ(s.ports[s.units.endpoint[u]].side, 1);
            EXPECT_EQ(s.port_lane_busy[lane_port], 0);
        }
    }
}

TEST(PortAssignment, HeldLanesCostTheOthersMore) {
    Colony w;
    w.stocked_warehouse();
    Simulation& s = w.sim;
    // A unit being served at load port 2 holds its lane; the next carrier goes to port 3.
    const size_t served = w.worker(simulation::JOB_FETCH_REGOLITH, 1, w.at(60.0, 30.0));
    s.units.endpoint[served] = 2;
    // A running service count is what holds the lane, since this unit stands 30 m away from the
    // warehouse.
    s.units.service[served] = 20;
    // The second carrier has the same job and the same position, so the held lane is what sends it
    // elsewhere.
    const size_t next = w.worker(simulation::JOB_FETCH_REGOLITH, 1, w.at(60.0, 30.0));
    s.assign_ports();
    EXPECT_EQ(s.units.endpoint[served], 2);
    EXPECT_EQ(s.port_lane_busy[2], 1);
    EXPECT_EQ(s.units.endpoint[next], 3);
}

TEST(PortAssignment, WaitingLinesAreRebuiltOnlyWhenTheCountChanges) {
    Colony w;
    w.add(BuildingKind::MainBase, 0.0);
    w.add(BuildingKind::Fabricator, 60.0);
    Simulation& s = w.sim;
    std::vector<size_t> us;
    // One metre between the workers gives them different distances to the same port.
    for (int i = 0; i < 3; i++) us.push_back(w.worker(simulation::JOB_FETCH_WORKSHOP_METAL, 0, w.at(60.0, 40.0 + i)));
    s.assign_ports();
    const size_t p = static_cast<size_t>(s.units.endpoint[us[0]]);
    ASSERT_EQ(s.port_lane_points[p].size(), 3u);
    // Points of one line stand at least 2.16 m apart.
    for (size_t i = 0; i < 3; i++) {
        for (size_t j = i + 1; j < 3; j++) {
            EXPECT_GE(ground_distance_m(s.port_lane_points[p][i], s.port_lane_points[p][j]), 2.16 - 1e-9);
        }
    }
    // A point 500 m off the site cannot come from the line layout, so finding it again proves the
    // line was left alone.
    const DVec3 marker = w.at(0.0, -500.0);
    s.port_lane_points[p][0] = marker;
    s.assign_ports();
    EXPECT_EQ(s.port_lane_points[p][0], marker);
    // Taking one worker off changes the count from 3 to 2, which forces a new line and overwrites
    // the marker.
    s.units.workshop_shift[us[2]] = -1;
    s.assign_ports();
    EXPECT_EQ(s.port_lane_points[p].size(), 2u);
    EXPECT_NE(s.port_lane_points[p][0], marker);
}

TEST(PortAssignment, QueueReportEvery300TicksListsSideZerosColonies) {
    Colony w;
    w.add(BuildingKind::MainBase, 0.0);
    Simulation& s = w.sim;
    for (int i = 0; i < 2; i++) {
        const size_t u = w.worker(simulation::JOB_BRING_STORE_METAL, 0, w.at(30.0, i * 3.0));
        s.units.load[u] = 10.0f;
        s.units.load_kind[u] = 1;
    }
    env::Override dbg("VESK_QUEUEDBG", "");
    // 300 falls on the reporting interval and 301 just after it, where nothing may be printed.
    for (uint64_t t : {300u, 301u}) {
        s.tick = t;
        ::testing::internal::CaptureStderr();
        s.assign_ports();
        const std::string err = ::testing::internal::GetCapturedStderr();
        // L lists the count at the load port and U the count at the unload port: both metal
        // carriers are unloading, hence L[0] and U[2]. The comparison covers the whole text,
        // including the line break.
        EXPECT_EQ(err, t == 300 ? "QUEUEDBG t300 складов 1: [0 store=false L[0] U[2]]\n" : "") << t;
    }
}
