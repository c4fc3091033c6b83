/*
 * Checks how carriers take a place at a port, are served there, move goods between a building's
 * stock and themselves, and leave. World holds a lone workshop worker, Yard adds buildings with
 * ports, and FuelYard places fuel carriers in the dock of a plant. The tests write the job, the
 * port and the place in line straight into the unit columns, then call carrier_drive once per tick
 * and watch service count up. Goods change hands on the tick where service reaches its end.
 * Walking is done by hand, since carrier_drive only gives the order.
 */
#include <gtest/gtest.h>

#include "simulation/logistics/building_removal.h"
#include "simulation/logistics/ports.h"
#include "simulation/simulation.h"
#include "simulation/site_world.h"

using namespace vesk;

namespace {

struct World : vesk::fixtures::SiteWorld {
    World() {
        sim.spawn_unit(c, c, 0, 5.0);
        sim.units.workshop_shift[0] = 0;
        // One entry per list gives the side a workshop 0 with empty stock.
        sim.factions[0].workshop_regolith = {0.0f};
        sim.factions[0].workshop_metal = {0.0f};
    }
};

}  // namespace

TEST(CarrierDrive, AnIdleWorkerStopsAndShowsWhetherItsWorkshopIsFull) {
    struct Case {
        float held;
        uint8_t want;
    };
    // A stock of 230 counts as full: 229 shows status 2, 230 shows status 3.
    for (const Case& c : {Case{229.0f, 2}, Case{230.0f, 3}}) {
        World w;
        w.sim.factions[0].workshop_regolith[0] = c.held;
        w.sim.carrier_drive(0);
        EXPECT_EQ(w.sim.units.ustatus[0], c.want) << c.held;
        EXPECT_EQ(w.sim.units.has_move[0], 0);
    }
}

TEST(CarrierDrive, AWorkerWithALoadAndNoJobLeavesItsShiftKeepingTheLoad) {
    World w;
    w.sim.units.load[0] = 20.0f;
    w.sim.units.load_kind[0] = 1;
    w.sim.carrier_drive(0);
    EXPECT_EQ(w.sim.units.workshop_shift[0], -1);
    EXPECT_FLOAT_EQ(w.sim.units.load[0], 20.0f);
}

TEST(CarrierDrive, AJobWithoutAPortWaitsForOne) {
    World w;
    w.sim.set_job(0, 1, 0);
    w.sim.units.endpoint[0] = -1;
    w.sim.units.has_move[0] = 1;
    w.sim.carrier_drive(0);
    EXPECT_EQ(w.sim.units.ustatus[0], 1);
    EXPECT_EQ(w.sim.units.has_move[0], 0);
}

namespace {

// A main base, a Fabricator (workshop 0) 60 m east and a landing pad 60 m west; one carrier
// standing first in line at the port it is given.
struct Yard : vesk::fixtures::ColonyWorld {
    size_t u = 0;
    Yard() {
        add(BuildingKind::MainBase, 0.0);
        add(BuildingKind::Fabricator, 60.0);
        add(BuildingKind::LandingPad, -60.0);
        sim.spawn_unit(c, c, 0, 0.0);
        u = sim.units.size() - 1;
        sim.units.workshop_shift[u] = 0;
    }
    // The carrier at waiting place `rank` of port p, with `rank` places before it.
    void line_up(size_t p, uint16_t rank) {
        sim.port_lane_points[p].clear();
        // The bound is inclusive: rank 3 needs places 0 to 3, and place 3 lies at length + 5 + 3 ·
        // 3 = length + 14.
        for (uint16_t i = 0; i <= rank; i++) {
            const Port& port = sim.ports[p];
            sim.port_lane_points[p].push_back(simulation::port_point(port, port.length + 5.0 + 3.0 * i, 0.0));
        }
        sim.units.endpoint[u] = static_cast<int32_t>(p);
        sim.units.approach_rank[u] = rank;
        sim.units.normal[u] = sim.port_lane_points[p][rank];
        sim.units.has_move[u] = 0;
    }
    // Ports of a side lie in consecutive ranges by kind of building. The workshop range starts
    // where the colony range ends, with the load port first and the unload port after it.
    size_t workshop_load_port() const { return sim.port_ranges.faction[0].colony_end; }
    // The pad range follows the fuel plants; + 1 picks its second port, where fuel is unloaded.
    size_t pad_unload_port() const { return sim.port_ranges.faction[0].fuel_plant_end + 1; }
    Building& pad() { return sim.buildings[sim.factions[0].landing_pads[0]]; }
};

}  // namespace

TEST(CarrierDrive, FurtherBackInLineAUnitAtItsPlaceShowsItsQueueAndStays) {
    struct Case {
        uint8_t kind;
        uint8_t want;
    };
    for (const Case& k : {Case{3, 16}, Case{2, 17}}) {
        Yard y;
        y.sim.factions[0].workshop_metal[0] = 50.0f;
        y.sim.set_job(y.u, k.kind, 0);
        y.sim.units.load[y.u] = k.kind == 2 ? 40.0f : 0.0f;
        // Kind 3 fetches metal and comes empty to the load port; kind 2 brings 40 and goes to the
        // port after it.
        const size_t p = y.workshop_load_port() + (k.kind == 2 ? 1 : 0);
        y.line_up(p, 3);
        y.sim.carrier_drive(0);
        EXPECT_EQ(y.sim.units.ustatus[y.u], k.want);
        EXPECT_EQ(y.sim.units.has_move[y.u], 0);
        EXPECT_EQ(y.sim.units.service[y.u], 0);
    }
}

TEST(CarrierDrive, AStillUnitWithinThreeMetresOfItsPlaceCountsAsArrived) {
    struct Case {
        uint32_t still;
        double off_m;
        bool arrived;
    };
    // Arrival off the mark needs both more than 90 still ticks and a distance within 3 m. The
    // second case fails on the ticks, the third on the distance.
    for (const Case& k : {Case{91, 2.9, true}, Case{90, 2.9, false}, Case{91, 3.1, false}}) {
        Yard y;
        y.sim.factions[0].workshop_metal[0] = 50.0f;
        y.sim.set_job(y.u, 3, 0);
        const size_t p = y.workshop_load_port();
        y.line_up(p, 0);
        const DVec3 place = y.sim.port_lane_points[p][0];
        const TangentBasis b = tangent_basis(place);
        y.sim.units.normal[y.u] = offset_on_sphere(place, b.east, b.north, k.off_m / R, 0.0);
        y.sim.units.still_ticks[y.u] = k.still;
        y.sim.carrier_drive(0);
        // Status 18 shows a unit being served, 12 one still on its way.
        EXPECT_EQ(y.sim.units.ustatus[y.u], k.arrived ? 18 : 12) << k.still << " " << k.off_m;
        EXPECT_EQ(y.sim.units.service[y.u], k.arrived ? 1 : 0);
    }
}

TEST(CarrierDrive, ADockingPortServesFifteenTicksThenTheDockThenTransfersAtSixty) {
    Yard y;
    Simulation& s = y.sim;
    s.factions[0].workshop_metal[0] = 50.0f;
    s.set_job(y.u, 3, 0);
    const size_t p = y.workshop_load_port();
    // A positive inset means the port has a dock to walk into, which the rest of the test depends
    // on.
    ASSERT_GT(s.ports[p].inset, 0.0);
    y.line_up(p, 0);
    for (int t = 1; t <= 15; t++) {
        s.carrier_drive(0);
        ASSERT_EQ(s.units.service[y.u], t);
        ASSERT_EQ(s.units.has_move[y.u], 0);
    }
    // The walk into the dock: service holds at 15.
    const DVec3 dock = simulation::port_dock_point(s.ports[p]);
    s.carrier_drive(0);
    EXPECT_EQ(s.units.service[y.u], 15);
    EXPECT_EQ(s.units.has_move[y.u], 1);
    EXPECT_EQ(s.units.move_target[y.u], dock);
    // carrier_drive only orders the walk, so the unit is put in the dock by hand; otherwise
    // service would stay at 15.
    s.units.normal[y.u] = dock;
    for (int t = 16; t < 60; t++) {
        s.carrier_drive(0);
        ASSERT_EQ(s.units.service[y.u], t);
        ASSERT_EQ(s.units.ustatus[y.u], 18);
        ASSERT_EQ(s.units.load[y.u], 0.0f);
    }
    // Tick 60 moves the goods: 40 of the 50 metal go to the carrier and 10 stay, the job ends and
    // the carrier starts to leave.
    s.carrier_drive(0);
    EXPECT_FLOAT_EQ(s.units.load[y.u], 40.0f);
    EXPECT_EQ(s.units.load_kind[y.u], 1);
    EXPECT_FLOAT_EQ(s.factions[0].workshop_metal[0], 10.0f);
    EXPECT_EQ(s.units.job_kind[y.u], 0);
    EXPECT_EQ(s.units.exiting[y.u], 1);
}

TEST(CarrierDrive, APadTakesWhatFitsAfterFortyFiveTicksThenTheFullPadSendsTheCarrierAside) {
    Yard y;
    Simulation& s = y.sim;
    // Off the workshop shift and tied to a fuel slot, the unit acts as a fuel carrier.
    s.units.workshop_shift[y.u] = -1;
    s.units.fuel_slot[y.u] = 0;
    s.set_job(y.u, 8, 0);
    s.units.load[y.u] = 380.0f;
    s.units.load_kind[y.u] = 4;
    // The pad is full at 3800, so it has room for 10 of the 380 on board and 370 stay with the
    // carrier.
    y.pad().store = 3790.0f;
    const size_t p = y.pad_unload_port();
    // With no inset there is no walk into a dock, and this service ends at 45 ticks instead of 60.
    ASSERT_EQ(s.ports[p].inset, 0.0);
    y.line_up(p, 0);
    for (int t = 1; t < 45; t++) s.carrier_drive(0);
    EXPECT_EQ(s.units.service[y.u], 44);
    EXPECT_FLOAT_EQ(s.units.load[y.u], 380.0f);
    s.carrier_drive(0);
    EXPECT_FLOAT_EQ(y.pad().store, 3800.0f);
    EXPECT_FLOAT_EQ(s.units.load[y.u], 370.0f);
    // Still loaded: the delivery is served again, and the pad, now full, stalls it.
    EXPECT_EQ(s.units.job_kind[y.u], 8);
    EXPECT_EQ(s.units.exiting[y.u], 0);
    EXPECT_EQ(s.units.service[y.u], 0);
    s.carrier_drive(0);
    EXPECT_EQ(s.units.ustatus[y.u], 4);
    EXPECT_EQ(s.units.exiting[y.u], 1);
    // The carrier is set aside for 150 ticks, with status 4 kept for the wait.
    EXPECT_EQ(s.units.wait_timer[y.u], 150);
    EXPECT_EQ(s.units.wait_status[y.u], 4);
}

TEST(CarrierDrive, AnEmptyColonyStoreIsAvoidedFor360Ticks) {
    Yard y;
    Simulation& s = y.sim;
    s.factions[0].resources.metal = 30.0f;  // the side counts metal the store does not hold
    s.buildings[0].feed_a = 0.0f;
    s.set_job(y.u, 6, 0);
    const size_t p = s.port_ranges.faction[0].start;  // the main base's load port
    y.line_up(p, 0);
    s.units.normal[y.u] = simulation::port_dock_point(s.ports[p]);
    s.units.service[y.u] = 59;
    s.carrier_drive(0);
    EXPECT_EQ(s.units.load[y.u], 0.0f);
    // 0 names the store to avoid here; it does not mean none.
    EXPECT_EQ(s.units.avoid_store[y.u], 0);
    EXPECT_EQ(s.units.avoid_store_ticks[y.u], 360);
    EXPECT_EQ(s.units.job_kind[y.u], 0);
    EXPECT_EQ(s.units.exiting[y.u], 1);
    // Nothing was handed over, so the side's count is not charged either.
    EXPECT_FLOAT_EQ(s.factions[0].resources.metal, 30.0f);
}

TEST(ShiftIdleTimeout, The120thIdleTickEndsTheShiftWithA900TickCooldown) {
    World w;
    Simulation& s = w.sim;
    for (int t = 1; t < 120; t++) s.shift_idle_timeout(0);
    EXPECT_EQ(s.units.workshop_shift[0], 0);
    EXPECT_EQ(s.units.shift_idle_ticks[0], 119);
    s.shift_idle_timeout(0);
    EXPECT_EQ(s.units.workshop_shift[0], -1);
    EXPECT_EQ(s.units.shift_idle_ticks[0], 0);
    EXPECT_EQ(s.units.shift_cooldown[0], 900);
    s.shift_idle_timeout(0);
    EXPECT_EQ(s.units.shift_cooldown[0], 899);
    // A job, a load or a service keeps the worker counted as busy.
    World v;
    v.sim.units.load[0] = 1.0f;
    for (int t = 0; t < 200; t++) v.sim.shift_idle_timeout(0);
    EXPECT_EQ(v.sim.units.workshop_shift[0], 0);
    EXPECT_EQ(v.sim.units.shift_idle_ticks[0], 0);
}

namespace {

// FuelPlants east of the site and a landing pad waiting for propellant west of it; fuel
// carriers standing in the dock of a plant's load port, one tick before their pick-up.
struct FuelYard : vesk::fixtures::ColonyWorld {
    FuelYard() {
        // Taken out so that the world's first unit does not join in as a carrier.
        sim.units.state[0] = UNIT_DEAD;
        add(BuildingKind::LandingPad, -60.0);
    }
    // Buildings go in before the carriers: a new building rebuilds the ports and ends services.
    size_t plant(double east_m, float store) {
        const size_t b = add(BuildingKind::FuelPlant, east_m);
        sim.buildings[b].store = store;
        // A building index, not the plant's slot in fuel_plants that the carriers use.
        return b;
    }
    // Each plant has two ports, the load port first: slot 1 starts 2 after slot 0.
    size_t load_port(size_t slot) const { return sim.port_ranges.faction[0].factory_end + 2 * slot; }
    size_t carrier_in_service(size_t slot, uint16_t service) {
        const size_t p = load_port(slot);
        const DVec3 dock = simulation::port_dock_point(sim.ports[p]);
        sim.spawn_unit(dock, dock, 0, 0.0);
        const size_t u = sim.units.size() - 1;
        sim.units.normal[u] = dock;
        sim.units.has_move[u] = 0;
        sim.units.fuel_slot[u] = static_cast<int32_t>(slot);
        sim.set_job(u, 7, static_cast<int32_t>(slot));
        // A lane of one place; a second carrier at the same port gets rank 0 as well, so both can
        // be served in the same tick.
        sim.port_lane_points[p] = {simulation::port_point(sim.ports[p], sim.ports[p].length + 5.0, 0.0)};
        sim.units.endpoint[u] = static_cast<int32_t>(p);
        sim.units.approach_rank[u] = 0;
        sim.units.service[u] = service;
        return u;
    }
    // Looked up through the list, so after a removal the same slot can give another building.
    Building& plant_at(size_t slot) { return sim.buildings[sim.factions[0].fuel_plants[slot]]; }
};

}  // namespace

TEST(CarrierDrive, APropellantPickUpTakesAtMost380AndNeverMoreThanThePlantHoldsThen) {
    struct Case {
        const char* what;
        float store;     // while the service runs
        float at_pickup;  // in the tick of the pick-up
        float want_load;
        float want_left;
        uint8_t want_status;
    };
    const Case cases[] = {
        {"a full load", 1000.0f, 1000.0f, 380.0f, 620.0f, 18},
        {"all the plant holds", 200.0f, 200.0f, 200.0f, 0.0f, 18},
        {"the store fell during the service", 1000.0f, 100.0f, 100.0f, 0.0f, 18},
        {"the store was emptied during the service", 1000.0f, 0.0f, 0.0f, 0.0f, 27},
        {"a trace is nothing to fetch", 0.0005f, 0.0005f, 0.0f, 0.0005f, 27},
        {"a store below zero gives nothing", -5.0f, -5.0f, 0.0f, -5.0f, 27},
    };
    for (const Case& k : cases) {
        FuelYard y;
        y.plant(60.0, k.store);
        // Served for nine ticks while the plant held `store` (a stall would end the service at once).
        const int served = k.store > 0.001f ? 9 : 0;
        // Nine served ticks run from 50 to 59. With a store at or below 0.001 the service starts
        // at 59 directly.
        const size_t u = y.carrier_in_service(0, static_cast<uint16_t>(59 - served));
        for (int t = 0; t < served; t++) y.sim.carrier_drive(0);
        ASSERT_EQ(y.sim.units.service[u], 59) << k.what;
        ASSERT_EQ(y.sim.units.load[u], 0.0f) << k.what;
        // Changed between tick 59 and tick 60: the amount has to come from the store at the
        // pick-up, so 1000 falling to 100 yields 100.
        y.plant_at(0).store = k.at_pickup;
        y.sim.carrier_drive(0);
        EXPECT_EQ(y.sim.units.load[u], k.want_load) << k.what;
        EXPECT_EQ(y.plant_at(0).store, k.want_left) << k.what;
        EXPECT_EQ(y.sim.units.ustatus[u], k.want_status) << k.what;
        // Loaded or not, the carrier leaves the dock.
        EXPECT_EQ(y.sim.units.exiting[u], 1) << k.what;
    }
}

TEST(CarrierDrive, TwoPickUpsInOneTickShareWhatThePlantHolds) {
    FuelYard y;
    y.plant(60.0, 500.0f);
    const size_t a = y.carrier_in_service(0, 59);
    const size_t b = y.carrier_in_service(0, 59);
    // Units are handled in turn within the call: a takes 380 of the 500 first, and b finds 120
    // left.
    y.sim.carrier_drive(0);
    EXPECT_EQ(y.sim.units.load[a], 380.0f);
    EXPECT_EQ(y.sim.units.load[b], 120.0f);
    EXPECT_EQ(y.plant_at(0).store, 0.0f);
}

TEST(CarrierDrive, APlantLeavingTheListMidServiceGivesNothingAndItsSlotsCarrierStartsAgain) {
    FuelYard y;
    const size_t gone = y.plant(60.0, 50.0f);
    y.plant(140.0, 1000.0f);
    const size_t u = y.carrier_in_service(0, 59);
    simulation::remove_building(y.sim, gone);
    // Rebuilds the plant list, after which slot 0 means the plant at 140 m.
    y.sim.refresh_derived();
    ASSERT_EQ(y.sim.factions[0].fuel_plants.size(), 1u);
    y.sim.jobs_step();
    // Slot 0 now names the other plant: the carrier walks to its port and is served from the start.
    EXPECT_EQ(y.sim.units.load[u], 0.0f);
    EXPECT_EQ(y.plant_at(0).store, 1000.0f);
    EXPECT_EQ(y.sim.units.service[u], 0);
    EXPECT_EQ(y.sim.units.endpoint[u], static_cast<int32_t>(y.load_port(0)));
    EXPECT_EQ(y.sim.units.ustatus[u], 12);
}
