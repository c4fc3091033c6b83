/*
 * Checks the table of ports derived from each side's buildings, the points computed from a single
 * port, the way units enter and leave lanes, and the activity reported per building. The table
 * runs side by side through the factions, and within one in the block order colony, workshop,
 * extractor, factory, fuel plant, pad and propellant plant. Tests find a port by adding an offset
 * to a block's end, then write unit state by hand and call one function at a time. leave_port
 * starts an exit that port_lane_step carries on each tick, while port_lane_target steers an
 * approach.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include <glm/geometric.hpp>

#include "simulation/logistics/ports.h"
#include "simulation/simulation.h"
#include "simulation/site_world.h"

using namespace vesk;
using namespace vesk::simulation;

namespace {

using World = vesk::fixtures::SiteWorld;

// Metres along the port's side axis and side normal from its centre (tangent-plane offsets).
struct Local {
    double along;
    double across;
};
Local local(const Port& p, const DVec3& point) {
    // The axis turns round with the port's side, so a positive "along" points outward for load and
    // unload ports alike, while "across" flips in world terms.
    const DVec3 a = port_side_axis(p);
    const DVec3 s = normalize(glm::cross(p.centre, a));
    const DVec3 v = point - p.centre;
    // Centres and points are directions of length one, so multiplying their difference by R gives
    // metres.
    return {glm::dot(v, a) * R, glm::dot(v, s) * R};
}

}  // namespace

TEST(PortTable, NewWorldHasOneLoadAndOneUnloadPortPerFactionAtItsHomeSite) {
    World w;
    ASSERT_EQ(w.sim.ports.size(), 4u);
    const PortRanges& r = w.sim.port_ranges;
    EXPECT_EQ(r.total, 4u);
    EXPECT_EQ(r.faction[0].start, 0u);
    EXPECT_EQ(r.faction[0].colony_end, 2u);
    // Without other buildings the later blocks are empty, so their ends repeat the colony's end.
    EXPECT_EQ(r.faction[0].pad_end, 2u);
    EXPECT_EQ(r.faction[1].start, 2u);
    EXPECT_EQ(r.faction[1].colony_end, 4u);
    for (size_t i = 0; i < 4; i++) {
        const Port& p = w.sim.ports[i];
        // i / 2 is the faction and i % 2 the side: port 3 is faction 1's unload port.
        EXPECT_EQ(p.centre, normalize(w.sim.home_sites[i / 2])) << i;
        EXPECT_EQ(p.axis, tangent_basis(p.centre).east);
        EXPECT_EQ(p.length, 0.0);
        EXPECT_EQ(p.inset, 0.0);
        EXPECT_EQ(p.lateral, 0.0);
        EXPECT_EQ(p.side, i % 2);
    }
    EXPECT_EQ(w.sim.port_counts, (std::vector<uint16_t>(4, 0)));
    EXPECT_EQ(w.sim.port_lane_points.size(), 4u);
    // The port index counts through the whole table, but the result is the colony's index within
    // the given faction. Port 2 already belongs to faction 1, so faction 0 gets nothing for it.
    EXPECT_EQ(w.sim.colony_of_port(0, 1), std::optional<size_t>(0));
    EXPECT_EQ(w.sim.colony_of_port(0, 2), std::nullopt);
    EXPECT_EQ(w.sim.colony_of_port(1, 3), std::optional<size_t>(0));
}

TEST(PortTable, MainBaseColonyHasTwoPortsAndAPoweredWarehouseAddsEightInFourLanes) {
    World w;
    w.add(BuildingKind::MainBase, 0);
    EXPECT_EQ(w.sim.port_ranges.faction[0].colony_end - w.sim.port_ranges.faction[0].start, 2u);
    const Port& b0 = w.sim.ports[0];
    EXPECT_EQ(b0.length, 9.0);
    EXPECT_EQ(b0.inset, inset_from_radius(9.0));
    EXPECT_EQ(b0.lateral, 0.0);

    w.add(BuildingKind::Warehouse, 60);
    // A warehouse gets lanes only while it has power, so this must hold before counting them.
    ASSERT_EQ(w.sim.buildings[1].powered, 1);
    const PortRange& r = w.sim.port_ranges.faction[0];
    EXPECT_EQ(r.colony_end - r.start, 10u);
    // Four lanes 4.2 m apart, centred on the axis.
    const double want[4] = {-6.3, -2.1, 2.1, 6.3};
    for (size_t side = 0; side < 2; side++) {
        for (size_t l = 0; l < 4; l++) {
            // Skips the base's two ports, then takes four lanes per side: unload lane 1 is port 2
            // + 4 + 1 = 7.
            const Port& p = w.sim.ports[2 + side * 4 + l];
            EXPECT_NEAR(p.lateral, want[l], 1e-12);
            EXPECT_EQ(p.side, side);
            EXPECT_EQ(p.length, 11.0);
            EXPECT_EQ(p.centre, w.sim.buildings[1].frame().up);
            EXPECT_EQ(p.axis, w.sim.buildings[1].frame().forward);
        }
    }
    for (size_t p = 0; p < 2; p++) EXPECT_EQ(w.sim.colony_of_port(0, p), std::optional<size_t>(0));
    for (size_t p = 2; p < 10; p++) EXPECT_EQ(w.sim.colony_of_port(0, p), std::optional<size_t>(1));
    EXPECT_EQ(w.sim.colony_of_port(0, 10), std::nullopt);

    // The lateral offsets of the two sides lie mirrored in world terms.
    const Local l0 = local(w.sim.ports[2], port_dock_point(w.sim.ports[2]));
    const Local u0 = local(w.sim.ports[6], port_dock_point(w.sim.ports[6]));
    EXPECT_NEAR(l0.across, -6.3, 1e-6);
    EXPECT_NEAR(u0.across, -6.3, 1e-6);
    // A fixed world direction, unlike the across axis of local(), so the two docks show opposite
    // signs here.
    const DVec3 right = glm::cross(w.sim.ports[2].centre, w.sim.ports[2].axis);
    EXPECT_LT(glm::dot(port_dock_point(w.sim.ports[2]) - w.sim.ports[2].centre, right), 0.0);
    EXPECT_GT(glm::dot(port_dock_point(w.sim.ports[6]) - w.sim.ports[6].centre, right), 0.0);
}

TEST(PortTable, AWarehouseThatLosesPowerLosesItsPorts) {
    World w;
    w.add(BuildingKind::MainBase, 0);
    w.add(BuildingKind::Warehouse, 60);
    EXPECT_EQ(w.sim.port_ranges.faction[0].colony_end, 10u);
    w.add(BuildingKind::Fabricator, 0, 60);  // unpowered: its ports exist all the same
    // Erasing directly bypasses the usual bookkeeping. The damage entry has to go with its
    // building to keep the lists aligned, and refresh_derived has to run before power and ports
    // are read again.
    w.sim.buildings.erase(w.sim.buildings.begin());
    w.sim.building_damage.erase(w.sim.building_damage.begin());
    w.sim.refresh_derived();
    const PortRange& r = w.sim.port_ranges.faction[0];
    EXPECT_EQ(r.colony_end, 2u);  // the fallback block at the home site
    EXPECT_EQ(w.sim.ports[0].centre, normalize(w.sim.home_sites[0]));
    // The workshop keeps its two ports right behind the two fallback ports.
    EXPECT_EQ(r.workshop_end, 4u);
}

TEST(PortTable, GroupsInOrderWithTheirInsets) {
    World w;
    // The deposit lies where the extractor is placed further down, so it has to exist before that.
    w.sim.deposits.push_back(Deposit{w.at(0, 100), 20.0, DepositKind::Regolith, 100, 100, {0, 0}});
    w.add(BuildingKind::Reactor, 0);
    w.add(BuildingKind::Reactor, 0, 30);
    w.add(BuildingKind::MainBase, -60);
    const size_t fab = w.add(BuildingKind::Fabricator, -40, 40);
    const size_t ex = w.add(BuildingKind::Extractor, 0, 100);
    const size_t fac = w.add(BuildingKind::TessFactory, 40, 40);
    w.add(BuildingKind::FuelPlant, 40, -40);
    const size_t pad = w.add(BuildingKind::LandingPad, 80, -40);
    w.add(BuildingKind::Electrolyzer, 120, -40);
    const PortRange& r = w.sim.port_ranges.faction[0];
    // The ends add up block by block: 2 colony ports, 2 workshop, 1 extractor, 2 factory, 2 fuel
    // plant and 2 pad ports make 11. The electrolyzer's two bring the second faction's start to
    // 13, and its two home ports bring the total to 15.
    EXPECT_EQ(r.start, 0u);
    EXPECT_EQ(r.colony_end, 2u);
    EXPECT_EQ(r.workshop_end, 4u);
    EXPECT_EQ(r.extractor_end, 5u);
    EXPECT_EQ(r.factory_end, 7u);
    EXPECT_EQ(r.fuel_plant_end, 9u);
    EXPECT_EQ(r.pad_end, 11u);
    EXPECT_EQ(w.sim.port_ranges.faction[1].start, 13u);
    EXPECT_EQ(w.sim.port_ranges.total, 15u);
    const auto& P = w.sim.ports;
    // Workshop: load and unload, inset 7 (radius up to 12: the dock point 2.2 m from the centre).
    EXPECT_EQ(P[2].centre, w.sim.buildings[fab].frame().up);
    EXPECT_EQ(P[2].side, 0);
    EXPECT_EQ(P[3].side, 1);
    EXPECT_DOUBLE_EQ(P[2].inset, 7.0);
    EXPECT_NEAR(ground_distance_m(port_dock_point(P[2]), P[2].centre), 2.2, 1e-6);
    // Extractor: one load port along its heading.
    EXPECT_EQ(P[4].centre, w.sim.buildings[ex].normal);
    EXPECT_EQ(P[4].side, 0);
    EXPECT_EQ(P[4].length, 7.0);
    // Factory: the load port has no inset, the unload port does.
    EXPECT_EQ(P[5].centre, w.sim.buildings[fac].frame().up);
    EXPECT_EQ(P[5].inset, 0.0);
    EXPECT_DOUBLE_EQ(P[6].inset, 9.0);
    // The dock point lies at length + 2.2 - inset. Without an inset the unit stops outside the
    // building, 9 + 2.2 = 11.2 m from its centre; a full inset brings it in to 2.2 m.
    EXPECT_NEAR(ground_distance_m(port_dock_point(P[5]), P[5].centre), 11.2, 1e-6);
    // Fuel plant inset from its radius; pad ports have none; ISRU plant inset 6.
    EXPECT_DOUBLE_EQ(P[7].inset, 10.0);
    EXPECT_EQ(P[9].inset, 0.0);
    EXPECT_EQ(P[10].inset, 0.0);
    EXPECT_EQ(P[9].centre, w.sim.buildings[pad].frame().up);
    EXPECT_DOUBLE_EQ(P[11].inset, 6.0);
    // Entry points lie 2.2 m beyond the port end on the lane.
    EXPECT_NEAR(ground_distance_m(port_entry_point(P[7]), P[7].centre), 12.2, 1e-6);
}

TEST(PortTable, InsetRule) {
    // Up to radius 12 the inset is the whole radius; above that it is the radius less 1.4, so 13
    // gives 11.6, less than at 12. Zero and negative radii give no inset.
    EXPECT_DOUBLE_EQ(inset_from_radius(12.0), 12.0);
    EXPECT_DOUBLE_EQ(inset_from_radius(13.0), 11.6);
    EXPECT_DOUBLE_EQ(inset_from_radius(20.0), 18.6);
    EXPECT_EQ(inset_from_radius(0.0), 0.0);
    EXPECT_EQ(inset_from_radius(-5.0), 0.0);
    // Dock points: 2.2 m from the centre up to radius 12, 3.6 m above.
    const DVec3 c = normalize(DVec3(0.3, 0.5, 0.8));
    for (const double r : {12.0, 13.0}) {
        // The radius serves as the port's length as well, so at 13 the dock point is 13 + 2.2 -
        // 11.6 = 3.6 m from the centre.
        const Port p{c, tangent_basis(c).north, r, 0.0, inset_from_radius(r), 0};
        EXPECT_NEAR(ground_distance_m(port_dock_point(p), c), r <= 12.0 ? 2.2 : 3.6, 1e-6) << r;
    }
}

TEST(PortTable, ExtractorBeyondTheBuildingListAddsNoPortAndColonyFallbacks) {
    World w;
    FactionState& f = w.sim.factions[0];
    // No building has index 99. The entry must be skipped, which leaves extractor_end equal to
    // workshop_end.
    f.extractor_buildings = {99};
    // The factor 3 makes the first centre longer than a direction should be; the port's centre
    // must come out normalized.
    f.colony_centres = {w.at(0, 0) * 3.0, w.at(100, 0)};  // no frames: centre, fallback axis, length 8
    f.colony_kinds = {1};                                    // the second colony has no kind: 0
    f.workshops = {w.at(0, 50)};                             // no frame either
    f.factory_gates = {w.at(50, 50)};
    // Only the table is rebuilt, so it reads the lists exactly as written above.
    w.sim.rebuild_ports();
    const PortRange& r = w.sim.port_ranges.faction[0];
    // Kind 1 brings eight ports and the missing kind, read as 0, brings two: the first colony has
    // ports 0 to 7 and the second 8 and 9.
    EXPECT_EQ(r.colony_end, 10u);
    EXPECT_EQ(r.workshop_end, 12u);
    EXPECT_EQ(r.extractor_end, 12u);
    EXPECT_EQ(r.factory_end, 14u);
    const auto& P = w.sim.ports;
    EXPECT_EQ(P[0].centre, normalize(w.at(0, 0) * 3.0));
    EXPECT_EQ(P[0].length, 8.0);
    EXPECT_EQ(P[0].inset, 0.0);
    EXPECT_EQ(P[8].length, 8.0);
    EXPECT_EQ(P[8].lateral, 0.0);
    EXPECT_EQ(P[10].length, 8.0);
    EXPECT_DOUBLE_EQ(P[10].inset, 8.0);
    // Without a frame a factory port has length 0, where colonies and workshops fall back to 8.
    EXPECT_EQ(P[12].length, 0.0);
    EXPECT_EQ(P[13].inset, 0.0);
    EXPECT_EQ(w.sim.colony_of_port(0, 8), std::optional<size_t>(1));
    EXPECT_EQ(w.sim.colony_of_port(0, 9), std::optional<size_t>(1));
    EXPECT_EQ(w.sim.colony_of_port(0, 10), std::nullopt);
}

TEST(PortTable, RebuildResetsEveryUnitsPortState) {
    World w;
    w.sim.units.endpoint[0] = 1;
    w.sim.units.service[0] = 5;
    w.sim.units.dock_port[0] = 1;
    w.sim.units.detour_port[0] = 1;
    w.sim.units.phase[0] = 2;
    w.sim.units.exiting[0] = 1;
    w.sim.units.queue_slot[0] = 3;
    // Both lists are given the wrong size for a table of four ports, to show which of them the
    // rebuild replaces.
    w.sim.port_lane_busy = {1, 1};
    w.sim.port_counts = {9};
    w.sim.rebuild_ports();
    EXPECT_EQ(w.sim.units.endpoint[0], -1);
    EXPECT_EQ(w.sim.units.service[0], 0);
    EXPECT_EQ(w.sim.units.dock_port[0], -1);
    EXPECT_EQ(w.sim.units.detour_port[0], -1);
    EXPECT_EQ(w.sim.units.phase[0], 0);
    // An exit under way and a queue slot survive the rebuild, so a unit already leaving goes on
    // leaving even though its port numbers are gone.
    EXPECT_EQ(w.sim.units.exiting[0], 1);
    EXPECT_EQ(w.sim.units.queue_slot[0], 3);
    // The busy flags are left as they were, whatever their length; the counts are resized to the
    // table and zeroed.
    EXPECT_EQ(w.sim.port_lane_busy, (std::vector<uint8_t>{1, 1}));
    EXPECT_EQ(w.sim.port_counts, (std::vector<uint16_t>(4, 0)));
}

TEST(PortGeometry, QueueSlotsStartEightMetresOutAndSpread) {
    World w;
    w.add(BuildingKind::MainBase, 0);
    // The unit has no endpoint yet, so there is no port to queue at.
    EXPECT_EQ(w.sim.port_slot_position(0), std::nullopt);
    w.sim.units.endpoint[0] = 1;  // the unload port
    const Port& p = w.sim.ports[1];
    w.sim.units.queue_slot[0] = 0;
    // A row holds eight slots 3.4 m apart, centred on the lane: slot 0 lies at 3.4 * (0 - 3.5) =
    // -11.9 and slot 7 at +11.9. Slot 8 starts the next row, again at -11.9 but 3.4 m farther out,
    // 8 + 3.4 = 11.4 m beyond the port's end.
    const Local s0 = local(p, *w.sim.port_slot_position(0));
    EXPECT_NEAR(s0.along, p.length + 8.0, 1e-6);
    EXPECT_NEAR(s0.across, -11.9, 1e-6);
    EXPECT_EQ(*w.sim.port_slot_position(0), port_point(p, p.length + 8.0, p.lateral + 3.4 * (0 - 3.5)));
    w.sim.units.queue_slot[0] = 7;
    EXPECT_NEAR(local(p, *w.sim.port_slot_position(0)).across, 11.9, 1e-6);
    w.sim.units.queue_slot[0] = 8;
    const Local s8 = local(p, *w.sim.port_slot_position(0));
    EXPECT_NEAR(s8.along, p.length + 11.4, 1e-6);
    EXPECT_NEAR(s8.across, -11.9, 1e-6);
    // An endpoint past the end of the table is treated like having none.
    w.sim.units.endpoint[0] = 99;
    EXPECT_EQ(w.sim.port_slot_position(0), std::nullopt);
}

TEST(PortLanes, LeavePortSetsTheExitAndDockPort) {
    World w;
    w.add(BuildingKind::MainBase, 0);
    w.add(BuildingKind::LandingPad, 60);
    w.sim.tick = 77;
    // A unit inside the base at its load port.
    w.sim.units.normal[0] = port_dock_point(w.sim.ports[0]);
    w.sim.units.endpoint[0] = 0;
    w.sim.units.service[0] = 20;
    w.sim.units.queued[0] = 1;
    w.sim.units.detour_port[0] = 0;
    w.sim.leave_port(0);
    EXPECT_EQ(w.sim.units.exiting[0], 1);
    EXPECT_EQ(w.sim.units.exit_tick[0], 77u);
    EXPECT_EQ(w.sim.units.dock_port[0], 0);
    EXPECT_EQ(w.sim.units.endpoint[0], -1);
    EXPECT_EQ(w.sim.units.service[0], 0);
    EXPECT_EQ(w.sim.units.queued[0], 0);
    EXPECT_EQ(w.sim.units.detour_port[0], -1);
    const Local e = local(w.sim.ports[0], w.sim.units.exit_point[0]);
    // The exit point lies 3.7 m beyond the port's end and 6 m to the side, out of the way of units
    // coming up the lane.
    EXPECT_NEAR(e.along, 9.0 + 3.7, 1e-6);
    EXPECT_NEAR(e.across, 6.0, 1e-6);
    // Unload port: -6 to the side.
    w.sim.units.endpoint[0] = 1;
    w.sim.leave_port(0);
    EXPECT_NEAR(local(w.sim.ports[1], w.sim.units.exit_point[0]).across, -6.0, 1e-6);
    // Pad ports have no inset: leaving never sets dock_port.
    const size_t pad_port = w.sim.port_ranges.faction[0].fuel_plant_end;
    w.sim.units.normal[0] = w.sim.ports[pad_port].centre;
    w.sim.units.endpoint[0] = static_cast<int32_t>(pad_port);
    w.sim.leave_port(0);
    EXPECT_EQ(w.sim.units.dock_port[0], -1);
    // Without a valid endpoint nothing happens.
    w.sim.units.exiting[0] = 0;
    w.sim.leave_port(0);
    EXPECT_EQ(w.sim.units.exiting[0], 0);
}

TEST(PortLanes, LaneStepGivesUpAfter600Ticks) {
    World w;
    w.add(BuildingKind::MainBase, 0);
    w.sim.units.endpoint[0] = 0;
    w.sim.units.normal[0] = w.at(0, -100);
    w.sim.tick = 1000;
    w.sim.leave_port(0);
    EXPECT_EQ(w.sim.units.dock_port[0], -1);  // outside the footprint
    // Exactly 600 ticks after the exit began the unit is still driving; one tick more ends the
    // attempt.
    w.sim.tick = 1600;
    // A true result means that the exit still controls the unit this tick; the second argument is
    // the status it shows meanwhile.
    EXPECT_TRUE(w.sim.port_lane_step(0, 9));
    EXPECT_EQ(w.sim.units.ustatus[0], 9);
    EXPECT_EQ(w.sim.units.has_move[0], 1);
    EXPECT_EQ(w.sim.units.move_target[0], w.sim.units.exit_point[0]);
    EXPECT_EQ(w.sim.units.attack_unit[0], -1);
    w.sim.tick = 1601;
    EXPECT_FALSE(w.sim.port_lane_step(0, 9));
    EXPECT_EQ(w.sim.units.exiting[0], 0);
    EXPECT_EQ(w.sim.units.has_move[0], 0);
    // Giving up leaves the unit where it is, with its own position as target, so no old exit point
    // remains to walk to.
    EXPECT_EQ(w.sim.units.move_target[0], w.sim.units.normal[0]);
    EXPECT_FALSE(w.sim.port_lane_step(0, 9));  // not leaving
    // An exit tick in the future never counts as late (saturating).
    w.sim.units.exiting[0] = 1;
    // Here the tick is 1601, and a plain unsigned 1601 - 5000 would wrap to a huge age and end the
    // exit at once.
    w.sim.units.exit_tick[0] = 5000;
    EXPECT_TRUE(w.sim.port_lane_step(0, 9));
}

TEST(PortLanes, LeavingUnitDrivesOutOfTheBuildingThenToTheExit) {
    World w;
    w.add(BuildingKind::Warehouse, 0);
    w.add(BuildingKind::Reactor, 0, 60);
    // The warehouse is the only colony, so its load lanes start at the beginning of the block.
    const size_t port = w.sim.port_ranges.faction[0].start + 2;  // the warehouse's third load lane
    const Port& P = w.sim.ports[port];
    w.sim.units.normal[0] = port_dock_point(P);
    w.sim.units.endpoint[0] = static_cast<int32_t>(port);
    w.sim.leave_port(0);
    ASSERT_EQ(w.sim.units.dock_port[0], static_cast<int32_t>(port));
    // While dock_port is set, the target stays on the unit's own lateral, straight ahead, and the
    // sideways exit point has to wait until the building is behind it.
    EXPECT_TRUE(w.sim.port_lane_step(0, 5));
    const Local t = local(P, w.sim.units.move_target[0]);
    EXPECT_NEAR(t.along, P.length + 3.7, 1e-6);
    EXPECT_NEAR(t.across, P.lateral, 1e-6);
    // Once out of the footprint (+1.8 m) it heads for the exit point and ends there.
    w.sim.units.normal[0] = port_point(P, P.length + 3.7, P.lateral);
    EXPECT_TRUE(w.sim.port_lane_step(0, 5));
    EXPECT_EQ(w.sim.units.move_target[0], w.sim.units.exit_point[0]);
    w.sim.units.normal[0] = w.sim.units.exit_point[0];
    // The call that notices the arrival clears the exit state but still returns true, so the
    // caller gets the unit back on the next tick.
    EXPECT_TRUE(w.sim.port_lane_step(0, 5));
    EXPECT_EQ(w.sim.units.exiting[0], 0);
    EXPECT_EQ(w.sim.units.dock_port[0], -1);
    EXPECT_EQ(w.sim.units.has_move[0], 0);
}

TEST(PortLanes, WaitBesidePortShowsStatusTwoAndCountsDownOnlyAtTheExit) {
    World w;
    w.add(BuildingKind::MainBase, 0);
    w.sim.units.endpoint[0] = 0;
    w.sim.units.normal[0] = w.at(0, -100);
    // Leaves the port as leave_port does and adds a wait of 150 ticks with its own status.
    w.sim.wait_beside_port(0);
    EXPECT_EQ(w.sim.units.wait_timer[0], 150);
    EXPECT_EQ(w.sim.units.wait_status[0], 2);
    w.sim.tick = 5000;  // a waiting unit does not give up
    EXPECT_TRUE(w.sim.port_lane_step(0, 9));
    EXPECT_EQ(w.sim.units.ustatus[0], 2);
    EXPECT_EQ(w.sim.units.wait_timer[0], 150);  // not at the exit yet
    // From here only the position matters: the unit is put on its exit point, where the countdown
    // may run.
    w.sim.tick = 0;
    w.sim.units.normal[0] = w.sim.units.exit_point[0];
    // These calls count from 150 down to 0 and the unit stays in the exit state throughout. It
    // takes call 151 to clear the wait and show the caller's status 9 again.
    for (int i = 0; i < 150; i++) {
        ASSERT_TRUE(w.sim.port_lane_step(0, 9));
        EXPECT_EQ(w.sim.units.exiting[0], 1);
    }
    EXPECT_EQ(w.sim.units.wait_timer[0], 0);
    EXPECT_TRUE(w.sim.port_lane_step(0, 9));  // the tick after the count reaches 0
    EXPECT_EQ(w.sim.units.ustatus[0], 9);
    EXPECT_EQ(w.sim.units.exiting[0], 0);
    EXPECT_EQ(w.sim.units.wait_status[0], 0);
}

TEST(PortLanes, ApproachFromBehindWalksThreeWaypoints) {
    World w;
    w.add(BuildingKind::Warehouse, 0);
    w.add(BuildingKind::Reactor, 200, 0);
    const size_t port = 1;  // a load lane
    const Port P = w.sim.ports[port];
    ASSERT_GT(P.inset, 0.0);
    // port_lane_target hands this point back unchanged when no detour is needed, so getting it
    // back means the way is free.
    const DVec3 fallback = port_dock_point(P);
    w.sim.units.endpoint[0] = static_cast<int32_t>(port);
    w.sim.units.has_move[0] = 1;
    w.sim.units.normal[0] = port_point(P, -20.0, 0.0);  // straight behind: A·D = -1
    std::vector<DVec3> waypoints;
    // Each round puts the unit on the point it was sent to, which moves the detour on to its next
    // phase. Twenty rounds are only a bound, as three waypoints are expected.
    for (int step = 0; step < 20; step++) {
        const DVec3 t = w.sim.port_lane_target(0, fallback);
        if (t == fallback) break;
        // The same waypoint may be returned more than once, so only a change is recorded.
        if (waypoints.empty() || waypoints.back() != t) waypoints.push_back(t);
        w.sim.units.normal[0] = t;
    }
    ASSERT_EQ(waypoints.size(), 3u);
    // The waypoints lie on a circle 5 m beyond the port's end. With a length of 11 the radius is
    // 16: first about 11.3 m behind and 11.3 m aside, then 16 m straight aside, then about 11.3 m
    // in front.
    const double r = P.length + 5.0;
    EXPECT_EQ(w.sim.units.detour_side[0], 1);  // even unit index, S·D = 0
    const Local l1 = local(P, waypoints[0]), l2 = local(P, waypoints[1]), l3 = local(P, waypoints[2]);
    EXPECT_NEAR(l1.along, -0.707106781187 * r, 1e-6);
    EXPECT_NEAR(l1.across, 0.707106781187 * r, 1e-6);
    EXPECT_NEAR(l2.along, 0.0, 1e-6);
    EXPECT_NEAR(l2.across, r, 1e-6);
    EXPECT_NEAR(l3.along, 0.707106781187 * r, 1e-6);
    EXPECT_EQ(w.sim.units.phase[0], 0);
    // The finished detour still names its port, which keeps the unit from starting another one on
    // the same approach.
    EXPECT_EQ(w.sim.units.detour_port[0], static_cast<int32_t>(port));
    // Already in front: no detour.
    w.sim.units.detour_port[0] = -1;
    w.sim.units.normal[0] = port_point(P, 20.0, 0.0);
    EXPECT_EQ(w.sim.port_lane_target(0, fallback), fallback);
    EXPECT_EQ(w.sim.units.phase[0], 0);
    // Serving or leaving units and ports without inset clear the detour.
    w.sim.units.detour_port[0] = 3;
    w.sim.units.service[0] = 1;
    EXPECT_EQ(w.sim.port_lane_target(0, fallback), fallback);
    EXPECT_EQ(w.sim.units.detour_port[0], -1);
}

TEST(PortLanes, DetourSideAvoidsABlockedWaypointAndGivesUpAfter450Ticks) {
    World w;
    w.add(BuildingKind::Warehouse, 0);
    w.add(BuildingKind::Reactor, 200, 0);
    const size_t port = 1;
    const Port P = w.sim.ports[port];
    // A building standing on the +S side point blocks it.
    Building block = Building::create(BuildingKind::Extractor, port_point(P, 0.0, P.length + 5.0), w.tb.north,
                                      BuildingState::operational());
    w.sim.buildings.push_back(block);
    w.sim.building_damage.push_back(0.0f);
    // The second argument names the centre of a building to leave out of the test, here the
    // warehouse the port belongs to.
    EXPECT_FALSE(w.sim.point_is_clear(port_point(P, 0.0, P.length + 5.0), P.centre));
    EXPECT_TRUE(w.sim.point_is_clear(port_point(P, 0.0, -(P.length + 5.0)), P.centre));
    // The port's own building is ignored.
    EXPECT_TRUE(w.sim.point_is_clear(P.centre, P.centre));
    // With a different centre to ignore, the warehouse itself blocks the point.
    EXPECT_FALSE(w.sim.point_is_clear(P.centre, w.at(500, 0)));
    w.sim.units.endpoint[0] = static_cast<int32_t>(port);
    w.sim.units.has_move[0] = 1;
    w.sim.units.normal[0] = port_point(P, -20.0, 0.0);
    w.sim.tick = 100;
    const DVec3 fallback = port_dock_point(P);
    EXPECT_NE(w.sim.port_lane_target(0, fallback), fallback);
    // Unit 0 would go round on the positive side, as in the test before; the blocked point turns
    // it to the other.
    EXPECT_EQ(w.sim.units.detour_side[0], -1);
    EXPECT_EQ(w.sim.units.phase[0], 1);
    // The detour began at tick 100, so 550 is exactly 450 ticks later and still within the limit,
    // while 551 is past it.
    w.sim.tick = 550;
    EXPECT_NE(w.sim.port_lane_target(0, fallback), fallback);
    w.sim.tick = 551;
    EXPECT_EQ(w.sim.port_lane_target(0, fallback), fallback);
    EXPECT_EQ(w.sim.units.phase[0], 0);
}

TEST(PortLanes, PortIsFreeAndLaneTest) {
    World w;
    w.add(BuildingKind::Warehouse, 0);
    w.add(BuildingKind::Reactor, 200, 0);
    UnitRecord r;
    // The added record becomes unit 1 and occupies the lane, while unit 0 does the asking.
    w.sim.units.push(r);
    const size_t port = 2;  // load lane lateral 2.1
    const Port P = w.sim.ports[port];
    EXPECT_NEAR(P.lateral, 2.1, 1e-12);
    EXPECT_TRUE(w.sim.port_is_free(port, 0));
    // A port number outside the table counts as free.
    EXPECT_TRUE(w.sim.port_is_free(999, 0));
    w.sim.units.normal[1] = port_dock_point(P);
    // The unit has no endpoint any more, but while it is still inside on its way out it keeps the
    // port occupied.
    w.sim.units.exiting[1] = 1;
    w.sim.units.dock_port[1] = static_cast<int32_t>(port);
    EXPECT_FALSE(w.sim.port_is_free(port, 0));
    EXPECT_TRUE(w.sim.port_is_free(port, 1));  // the asking unit itself
    w.sim.units.normal[1] = port_point(P, P.length + 8.0, P.lateral);
    EXPECT_TRUE(w.sim.port_is_free(port, 0));  // 19 m out: clear of 11 + 7.5
    w.sim.units.normal[1] = port_dock_point(P);
    // A dead unit does not hold a port, even at the dock point where it blocked the lane while
    // alive.
    w.sim.units.state[1] = UNIT_DEAD;
    EXPECT_TRUE(w.sim.port_is_free(port, 0));

    // Lane test: on the lane (within 1.8 m of its lateral) and in front.
    w.sim.units.normal[0] = port_dock_point(P);
    EXPECT_TRUE(w.sim.unit_in_port_lane(0, port, 0.5));
    EXPECT_FALSE(w.sim.unit_in_port_lane(0, port + 1, 0.5));  // lateral 6.3: 4.2 m off
    // The last argument extends the reach beyond the port's length of 11. At 12.2 m the unit is
    // inside 11 + 2.0 but outside 11 + 0.5.
    w.sim.units.normal[0] = port_point(P, P.length + 1.0, P.lateral);  // 12.2 m from the centre
    EXPECT_TRUE(w.sim.unit_in_port_lane(0, port, 2.0));
    EXPECT_FALSE(w.sim.unit_in_port_lane(0, port, 0.5));
    // The lateral is right here; being behind the centre is what rules the unit out.
    w.sim.units.normal[0] = port_point(P, -3.0, P.lateral);  // behind the centre line
    EXPECT_FALSE(w.sim.unit_in_port_lane(0, port, 0.5));
    EXPECT_FALSE(w.sim.unit_in_port_lane(0, 999, 0.5));
}

// ---- Building port activity ----

namespace {

// A unit of side 0 at the port's dock point, being served for `service` ticks.
size_t serve(Simulation& sim, size_t port, uint16_t service) {
    UnitRecord r;
    r.normal = port_dock_point(sim.ports[port]);
    r.endpoint = static_cast<int32_t>(port);
    r.service = service;
    sim.units.push(r);
    // The record is appended, so the last index is the new unit's.
    return sim.units.size() - 1;
}

}  // namespace

TEST(PortActivity, NoUnitsNoActivity) {
    World w;
    w.add(BuildingKind::MainBase, 0);
    w.add(BuildingKind::Reactor, 0, 40);
    const auto a = w.sim.port_activity();
    // The result has one entry per building, in the order of the building list.
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0], PortActivity{});
    EXPECT_EQ(a[1], PortActivity{});
}

TEST(PortActivity, ThirdColonyStoreUsesTheBlockAfterTheFirstTwo) {
    World w;
    w.add(BuildingKind::Reactor, 0, 60);
    w.add(BuildingKind::MainBase, 0);
    const size_t wh1 = w.add(BuildingKind::Warehouse, 60);
    const size_t wh2 = w.add(BuildingKind::Warehouse, -60);
    // Kind 0 stands for the base and 1 for a warehouse; the port number below relies on this
    // order.
    ASSERT_EQ(w.sim.factions[0].colony_kinds, (std::vector<uint8_t>{0, 1, 1}));
    // Blocks: 2 (base), 8, 8: the third store's load lane 2 is port 2 + 8 + 2.
    const size_t port = 12;
    ASSERT_EQ(w.sim.ports[port].centre, w.sim.buildings[wh2].frame().up);
    serve(w.sim, port, 20);
    const auto a = w.sim.port_activity();
    EXPECT_EQ(a[wh1], PortActivity{});
    EXPECT_EQ(a[wh2].port_load_transfer_active, 1);
    EXPECT_EQ(a[wh2].port_unload_transfer_active, 0);
    // Lanes are reported as a bit mask, so lane index 2 gives 1 << 2 = 4.
    EXPECT_EQ(a[wh2].load_lanes, 4);  // standing on the third load ramp
    EXPECT_EQ(a[wh2].port_load_active, 1);
    EXPECT_EQ(a[wh2].unload_lanes, 0);
    EXPECT_EQ(a[wh2].port_unload_active, 0);
    // Served for 15 ticks or fewer: no transfer yet.
    w.sim.units.service.back() = 15;
    EXPECT_EQ(w.sim.port_activity()[wh2].port_load_transfer_active, 0);
}

TEST(PortActivity, UnpoweredWarehouseDoesNotAdvanceTheColonyCounter) {
    World w;
    const size_t wh1 = w.add(BuildingKind::Warehouse, 60);
    const size_t wh2 = w.add(BuildingKind::Warehouse, -60);
    const size_t base = w.add(BuildingKind::MainBase, 0);
    ASSERT_EQ(w.sim.buildings[wh1].powered, 1);
    // The case depends on this building being without power and standing between the two colonies
    // that have ports.
    ASSERT_EQ(w.sim.buildings[wh2].powered, 0);
    // Colonies: wh1 (8 ports), the base (2): the base's unload port is 9.
    serve(w.sim, 9, 30);
    const auto a = w.sim.port_activity();
    EXPECT_EQ(a[wh2], PortActivity{});
    EXPECT_EQ(a[base].port_unload_transfer_active, 1);
    EXPECT_EQ(a[base].port_load_transfer_active, 0);
    EXPECT_EQ(a[base].unload_lanes, 1);  // MainBase: u = bit 1 (its back ramp)
    EXPECT_EQ(a[wh1].port_load_transfer_active, 0);
}

TEST(PortActivity, UnpoweredFactoryAdvancesTheFactoryCounter) {
    World w;
    w.add(BuildingKind::Reactor, 0, 60);
    w.add(BuildingKind::MainBase, 0);
    const size_t f1 = w.add(BuildingKind::TessFactory, 60);
    const size_t f2 = w.add(BuildingKind::TessFactory, -60);
    // Power is cut after the table was built. Unlike a warehouse, this factory keeps its two
    // ports, so the second factory's stay two places further on.
    w.sim.buildings[f1].powered = 0;
    // Factory ports start at extractor_end with two per factory, so the second one's unload port
    // is at offset 2 * 1 + 1 = 3.
    const size_t q = w.sim.port_ranges.faction[0].extractor_end + 2 * 1 + 1;  // f2's unload port
    serve(w.sim, q, 20);
    const size_t q1 = w.sim.port_ranges.faction[0].extractor_end + 1;  // f1's unload port
    serve(w.sim, q1, 20);
    const auto a = w.sim.port_activity();
    // A unit is being served at this factory's port, but without power nothing is reported.
    EXPECT_EQ(a[f1], PortActivity{});
    EXPECT_EQ(a[f2].port_unload_active, 1);
    EXPECT_EQ(a[f2].unload_lanes, 1);
    EXPECT_EQ(a[f2].port_unload_transfer_active, 1);
    EXPECT_EQ(a[f2].port_load_active, 0);
}

TEST(PortActivity, WorkshopsExtractorsAndDeadUnits) {
    World w;
    w.sim.deposits.push_back(Deposit{w.at(0, 100), 20.0, DepositKind::Regolith, 100, 100, {0, 0}});
    w.add(BuildingKind::Reactor, 0, 60);
    w.add(BuildingKind::MainBase, 0);
    const size_t fab = w.add(BuildingKind::Fabricator, 60);
    const size_t ex = w.add(BuildingKind::Extractor, 0, 100);
    const PortRange& r = w.sim.port_ranges.faction[0];
    const size_t dead = serve(w.sim, r.colony_end + 1, 3);  // fab unload: occupied, no transfer
    // Death does not empty the port here: the checks below still find the unload port occupied.
    w.sim.units.state[dead] = UNIT_DEAD;
    // An extractor has a single load port, so the block's first index is the right one.
    serve(w.sim, r.workshop_end, 40);  // the extractor's load port
    const auto a = w.sim.port_activity();
    EXPECT_EQ(a[fab].port_unload_active, 1);
    EXPECT_EQ(a[fab].unload_lanes, 1);
    // Three ticks of service are too few for a transfer, although the port already counts as
    // occupied.
    EXPECT_EQ(a[fab].port_unload_transfer_active, 0);
    EXPECT_EQ(a[fab].port_load_active, 0);
    EXPECT_EQ(a[ex].port_load_active, 1);
    EXPECT_EQ(a[ex].load_lanes, 1);
    EXPECT_EQ(a[ex].port_load_transfer_active, 1);
    // A unit in the lane (not yet served) marks the port occupied too.
    UnitRecord u;
    // The entry point lies 2.2 m outside the port's end, and the unit's service count is still 0.
    u.normal = port_entry_point(w.sim.ports[r.colony_end]);
    u.endpoint = static_cast<int32_t>(r.colony_end);
    w.sim.units.push(u);
    EXPECT_EQ(w.sim.port_activity()[fab].port_load_active, 1);
}

TEST(PortActivity, PadsAndPlantsUseTheRampTestAndTransfersNearTheirCentre) {
    World w;
    w.add(BuildingKind::Reactor, 0, 60);
    w.add(BuildingKind::MainBase, 0);
    const size_t fuel = w.add(BuildingKind::FuelPlant, 60);
    const size_t pad = w.add(BuildingKind::LandingPad, -60);
    const PortRange& r = w.sim.port_ranges.faction[0];
    // The fuel plant block starts at factory_end, load port first.
    serve(w.sim, r.factory_end + 1, 20);  // fuel plant unload port, transferring
    serve(w.sim, r.fuel_plant_end, 20);   // pad load port: no inset, so no transfer
    const auto a = w.sim.port_activity();
    EXPECT_EQ(a[fuel].unload_lanes, 1);
    EXPECT_EQ(a[fuel].port_unload_active, 1);
    EXPECT_EQ(a[fuel].load_lanes, 0);
    EXPECT_EQ(a[fuel].port_unload_transfer_active, 1);
    EXPECT_EQ(a[fuel].port_load_transfer_active, 0);
    // The ramp test and the transfer test are separate: a unit at the pad marks the lane and the
    // port as active, yet stands too far from the pad's centre to count as transferring.
    EXPECT_EQ(a[pad].load_lanes, 1);
    EXPECT_EQ(a[pad].port_load_active, 1);
    EXPECT_EQ(a[pad].port_load_transfer_active, 0);
}

TEST(PortActivity, AWorldMadeWithoutStartUpCallsUsesTheRampGeometry) {
    // The lanes come from the ramp zones of the kind's scaled geometry, with no set-up beyond
    // creating the world: a unit assigned to the port but standing 16 m beside the building
    // (across its heading) is on no ramp, although it is within the building's reach.
    World w;
    w.add(BuildingKind::Reactor, 0, 60);
    w.add(BuildingKind::MainBase, 0);
    w.add(BuildingKind::Warehouse, 60);
    const size_t wh2 = w.add(BuildingKind::Warehouse, -60);
    // Port 12 is again the third load lane of the second warehouse: 2 base ports, 8 of the first
    // warehouse, then index 2.
    const size_t unit = serve(w.sim, 12, 20);
    EXPECT_EQ(w.sim.port_activity()[wh2].load_lanes, 4);
    // Endpoint and service count stay as they were, so the position alone removes the lane bit.
    w.sim.units.normal[unit] = w.at(-60.0 + 16.0, 0.0);
    EXPECT_EQ(w.sim.port_activity()[wh2].load_lanes, 0);
}
