/*
 * Checks the AppState lookups that answer questions about buildings, deposits and units. Some
 * cases fill frame_buildings or frame_deposits directly; others create a Simulation and let
 * refresh_frame_lists bring its buildings over. Positions are metres east of SITE, chosen to fall
 * just inside or outside a limit. Selecting and focusing go through the command bus.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "core/env.h"
#include "geo/sphere.h"
#include "app/app_state.h"

#include "app/ground_points.h"
#include "simulation/simulation.h"

namespace vesk {
namespace {

using test::east_of;
using test::SITE;

Building record(BuildingKind kind, const DVec3& at) {
    return Building::create(kind, at, DVec3(0.0, 1.0, 0.0), BuildingState::operational());
}

// The limit is the building's own radius, probed half a metre to either side.
TEST(SnapshotLookups, PointBlockedInsideAStandingBuilding) {
    AppState s;
    s.frame_buildings.push_back(record(BuildingKind::Reactor, SITE));
    const double r = spec(BuildingKind::Reactor).radius_m;
    EXPECT_EQ(s.point_blocker(east_of(SITE, r - 0.5)), std::optional<std::string_view>("ЗДАНИЕ"));
    EXPECT_EQ(s.point_blocker(east_of(SITE, r + 0.5)), std::nullopt);
    s.frame_buildings[0].state.tag = static_cast<BuildingState::Tag>(0);  // a ghost blocks nothing
    EXPECT_EQ(s.point_blocker(SITE), std::nullopt);
}

// The deposit under the extractor is 10 m from it with a radius of 12 m, while the other is 250 m
// away with a radius of 20 m. The result is the index in frame_deposits, so 1. A building without
// carriers or of the other side gives nothing.
TEST(SnapshotLookups, DepositUnderTheWorkingExtractorOnlyWhileUnitsAreSelected) {
    AppState s;
    s.sim = Simulation::create(0, 7, glm::vec3(SITE));
    const Building extractor = record(BuildingKind::Extractor, east_of(SITE, 50.0));  // four workers
    Deposit far;
    far.normal = east_of(SITE, 300.0);
    far.radius_m = 20.0;
    Deposit under;
    under.normal = east_of(SITE, 40.0);
    under.radius_m = 12.0;
    s.frame_deposits = {far, under};
    EXPECT_EQ(s.building_on_deposit(extractor), std::nullopt) << "no unit selected";
    s.bus.push(cmd::Select{{0}, false}, CommandOrigin::pc());
    // Pushing only queues the selection; it takes effect when the bus is executed.
    s.bus_exec();
    EXPECT_EQ(s.building_on_deposit(extractor), std::optional<uint64_t>(1));
    Building idle = extractor;
    idle.carriers = 0;
    EXPECT_EQ(s.building_on_deposit(idle), std::nullopt);
    Building enemy = extractor;
    enemy.faction = 1;
    EXPECT_EQ(s.building_on_deposit(enemy), std::nullopt);
}

TEST(SnapshotLookups, BuildingNearAndUnitDistance) {
    AppState s;
    s.sim = Simulation::create(0, 7, glm::vec3(SITE));
    s.sim->add_building(record(BuildingKind::Warehouse, east_of(SITE, 80.0)));
    // building_near reads the frame's lists, so the warehouse just added to the simulation has to
    // be brought over first. The points are 3 m and 5 m from it, and the limit lies between.
    s.refresh_frame_lists();
    EXPECT_TRUE(s.building_near(east_of(SITE, 83.0)));
    EXPECT_FALSE(s.building_near(east_of(SITE, 85.0)));
    EXPECT_NEAR(s.unit_distance_m(east_of(s.sim->units.normal[0], 25.0), 0), 25.0, 1e-6);
    const DVec3 z(0.0, 0.0, 1.0);
    EXPECT_NEAR(s.unit_distance_m(east_of(z, 7.0), 99), 7.0, 1e-6) << "past the last slot: (0, 0, 1)";
}

// Unit 2 is the first of side 1 but dead, so the focus goes to unit 3. With VESK_ALT set, the
// altitude command is left out and the camera's own height stays. Without a simulation no command
// is issued.
TEST(SnapshotLookups, FocusFirstUnitOfTheSide) {
    for (const bool alt : {false, true}) {
        env::Override alt_switch("VESK_ALT", alt ? std::optional<std::string>("1") : std::nullopt);
        AppState s;
        s.sim = Simulation::create(2, 7, glm::vec3(SITE));  // units 0, 1 of side 0; 2, 3 of side 1
        s.sim->units.state[2] = UNIT_DEAD;
        s.focus_first_unit(1);
        ASSERT_EQ(s.bus.records.size(), alt ? 1u : 2u);
        EXPECT_EQ(std::get<cmd::CameraFocus>(s.bus.records[0].command).normal, s.sim->units.normal[3]);
        EXPECT_EQ(s.bus.records[0].origin, CommandOrigin::system());
        if (!alt) {
            EXPECT_EQ(std::get<cmd::CameraSetAltitude>(s.bus.records[1].command).meters, 40.0);
        }
    }
    AppState none;
    none.focus_first_unit(0);
    EXPECT_TRUE(none.bus.records.empty());
}

}  // namespace
}  // namespace vesk
