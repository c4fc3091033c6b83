// The shot's building, gate, laser and deposit scenes on small in-process worlds with flat ground.

#include "app/shots/shot_building_scenes.h"

#include <gtest/gtest.h>

#include <cmath>

#include <fmt/format.h>

#include <glm/geometric.hpp>

#include "app/shots/shot_switches.h"
#include "command/command.h"
#include "simulation/simulation.h"
#include "simulation/snapshot.h"
#include "world/kind_scales.h"

namespace vesk::app {
namespace {

// A direction from the planet's centre. The three numbers alone have a length of about 1.002, so
// they are normalised: the distance and dot product checks below need unit vectors.
const DVec3 SHOT_BUILDING_SCENES_SITE = glm::normalize(DVec3(0.33, 0.26, 0.91));
constexpr double DEG = 3.14159265358979323846 / 180.0;

// Ground distance between two unit directions, from the chord c between them: the angle is 2 *
// asin(c / 2), times R for metres. Unlike acos of the dot product this stays precise for points a
// few metres apart. The min keeps rounding on opposite points from pushing asin out of its range
// and giving NaN.
double ground_m(const DVec3& a, const DVec3& b) { return 2.0 * R * std::asin(std::min(glm::length(a - b) / 2.0, 1.0)); }

using K = BuildingKind;

// An unset, empty or unmatched value gives the warehouse; "HQ" shows that letter case counts here,
// unlike in building_shot.
TEST(ShotBuildingScenes, GateKindComparedExactly) {
    const std::pair<std::optional<std::string>, K> cases[] = {
        {"hq", K::MainBase},        {"HQ", K::Warehouse},       {"factory", K::TessFactory},
        {"workshop", K::Fabricator}, {std::nullopt, K::Warehouse}, {"", K::Warehouse},
        {"warehouse", K::Warehouse},
    };
    for (const auto& [value, kind] : cases) EXPECT_EQ(gate_kind(value), kind) << value.value_or("(unset)");
}

// The gate point is in the model's own units, before the kind's scale: x to the right of the
// heading and z ahead of it, so the warehouse's -5.1 lies to the left.
TEST(ShotBuildingScenes, FirstGatePointOfEveryKind) {
    const std::tuple<K, float, float> cases[] = {
        {K::MainBase, 0.0f, 5.05f},  {K::Extractor, 0.0f, 4.3f},     {K::Fabricator, 0.0f, 3.75f},
        {K::TessFactory, 0.0f, 4.26f}, {K::Warehouse, -5.1f, 3.9f},  {K::LandingPad, 0.0f, 5.2f},
        {K::FuelPlant, 0.0f, 6.95f}, {K::Compressor, 0.0f, 3.55f},   {K::Electrolyzer, 0.0f, 3.55f},
        {K::Sabatier, 0.0f, 3.55f},
    };
    for (const auto& [kind, gx, gz] : cases) {
        const auto [list, count] = ramps(kind);
        // The count is checked first because list[0] may only be read when there is a gate.
        ASSERT_GT(count, 0u) << debug_name(kind);
        EXPECT_FLOAT_EQ(list[0].x, gx) << debug_name(kind);
        EXPECT_FLOAT_EQ(list[0].z, gz) << debug_name(kind);
    }
    EXPECT_EQ(ramps(K::Reactor).second, 0u);  // no gate
}

// The value is split at commas into kind, view and numbers. A side view reads azimuth and then
// distance, a top view reads altitude; a number that is absent or unreadable leaves the default of
// 0 degrees, no distance or 60 m.
TEST(ShotBuildingScenes, BuildingShotValue) {
    struct Case {
        std::string value;
        K kind;
        bool side;
        double azimuth;
        // Empty means that no distance was given, and staging then derives one from the building's
        // footprint.
        std::optional<double> distance;
        double altitude;
    };
    // " PAD , Side " shows that spaces around a piece and letter case do not matter. In "pad,300"
    // the 300 stands where the view belongs, so the view stays top and the altitude 60. "hangar"
    // and the empty value end as the headquarters.
    const Case cases[] = {
        {"pad,side,90,30", K::LandingPad, true, 90.0, 30.0, 60.0},
        {"pad,top,300", K::LandingPad, false, 0.0, std::nullopt, 300.0},
        {"pad,300", K::LandingPad, false, 0.0, std::nullopt, 60.0},  // the number must be the third piece
        {" PAD , Side ", K::LandingPad, true, 0.0, std::nullopt, 60.0},
        {"pad,side,x,y", K::LandingPad, true, 0.0, std::nullopt, 60.0},
        {"cex", K::Fabricator, false, 0.0, std::nullopt, 60.0},
        {"co2,top,abc", K::Compressor, false, 0.0, std::nullopt, 60.0},
        {"h2o", K::Electrolyzer, false, 0.0, std::nullopt, 60.0},
        {"ch4", K::Sabatier, false, 0.0, std::nullopt, 60.0},
        {"fuel", K::FuelPlant, false, 0.0, std::nullopt, 60.0},
        {"FuelPlant", K::FuelPlant, false, 0.0, std::nullopt, 60.0},
        {"reactor", K::Reactor, false, 0.0, std::nullopt, 60.0},
        {"factory", K::TessFactory, false, 0.0, std::nullopt, 60.0},
        {"workshop", K::Fabricator, false, 0.0, std::nullopt, 60.0},
        {"extractor", K::Extractor, false, 0.0, std::nullopt, 60.0},
        {"warehouse", K::Warehouse, false, 0.0, std::nullopt, 60.0},
        {"electrolyzer", K::Electrolyzer, false, 0.0, std::nullopt, 60.0},
        {"sabatier", K::Sabatier, false, 0.0, std::nullopt, 60.0},
        {"compressor", K::Compressor, false, 0.0, std::nullopt, 60.0},
        {"hangar", K::MainBase, false, 0.0, std::nullopt, 60.0},
        {"", K::MainBase, false, 0.0, std::nullopt, 60.0},
    };
    for (const Case& c : cases) {
        const BuildingShot shot = building_shot(c.value);
        EXPECT_EQ(shot.kind, c.kind) << c.value;
        EXPECT_EQ(shot.side, c.side) << c.value;
        EXPECT_EQ(shot.azimuth_deg, c.azimuth) << c.value;
        EXPECT_EQ(shot.distance_m, c.distance) << c.value;
        // The altitude has no part in a side view, so the 60.0 in those rows is only a filler.
        if (!c.side) {
            EXPECT_EQ(shot.altitude_m, c.altitude) << c.value;
        }
    }
}

TEST(ShotBuildingScenes, ProgressAndFaction) {
    // From 1 upwards the building is finished, below that it is under construction with the
    // progress held at 0 or more, so "-3" becomes 0. Text that gives no usable number, "NaN"
    // included, counts as finished.
    const std::pair<std::optional<std::string>, BuildingState> states[] = {
        {std::nullopt, BuildingState::operational()},
        {"1", BuildingState::operational()},
        {"1.5", BuildingState::operational()},
        {"0.5", BuildingState::construction(0.5f)},
        {"-3", BuildingState::construction(0.0f)},
        {"0", BuildingState::construction(0.0f)},
        {"abc", BuildingState::operational()},
        {"NaN", BuildingState::operational()},
    };
    for (const auto& [value, state] : states) EXPECT_EQ(building_shot_state(value), state) << value.value_or("(unset)");
    // Only 0 to 255 fits. Values outside fall back to 0 and do not wrap: a wrapped "-1" would give
    // 255.
    const std::pair<std::optional<std::string>, uint8_t> factions[] = {
        {std::nullopt, 0}, {"1", 1}, {"+7", 7}, {"255", 255}, {"256", 0}, {"-1", 0}, {"x", 0}};
    for (const auto& [value, faction] : factions)
        EXPECT_EQ(building_shot_faction(value), faction) << value.value_or("(unset)");
}

Simulation world_with_units(uint64_t per_side) { return Simulation::create(per_side, 7, glm::vec3(SHOT_BUILDING_SCENES_SITE)); }

TEST(ShotBuildingScenes, BuildingPlacedAtTheFocusAndSeenFromTheSide) {
    Simulation world = world_with_units(1);
    // The world may already hold buildings, so the test counts from here.
    const size_t before = world.buildings.size();
    Camera camera = Camera::create();
    camera.focus = SHOT_BUILDING_SCENES_SITE;
    // Azimuth 90 is east of the building and 30 is the distance in metres; the last two arguments
    // are the building's state and its faction.
    const std::string line = stage_building_shot(world, camera, building_shot("pad,side,90,30"),
                                                 BuildingState::construction(0.5f), 1);
    EXPECT_EQ(line, "VESK_BSHOT: LandingPad side az=90° dist=30.0 м");
    ASSERT_EQ(world.buildings.size(), before + 1);
    // The damage list runs parallel to the buildings, so adding one must lengthen both or an index
    // would stop matching.
    EXPECT_EQ(world.building_damage.size(), world.buildings.size());
    const Building& b = world.buildings.back();
    EXPECT_EQ(b.kind, K::LandingPad);
    EXPECT_EQ(b.faction, 1);
    EXPECT_EQ(b.state, BuildingState::construction(0.5f));
    // For unit vectors a dot product of 1 means the same direction, so the building stands on the
    // focus and faces north.
    EXPECT_NEAR(glm::dot(b.normal, SHOT_BUILDING_SCENES_SITE), 1.0, 1e-12);
    EXPECT_NEAR(glm::dot(b.heading, ground_tangents(SHOT_BUILDING_SCENES_SITE).north), 1.0, 1e-12);
    // Full health even though the building is only half built.
    EXPECT_EQ(b.health, spec(K::LandingPad).max_hp);
    // std::get below throws when the camera is in another mode, so this check has to stop the test
    // first.
    ASSERT_TRUE(camera.is_pose());
    const auto& pose = std::get<PoseMode>(camera.mode);
    // The eye is a position measured from the planet's centre; normalising it gives the ground
    // point right below.
    const DVec3 q = glm::normalize(pose.eye);
    EXPECT_NEAR(ground_m(q, SHOT_BUILDING_SCENES_SITE), 30.0, 1e-6);
    // The chord from the site to that point dips slightly under the tangent plane, which is why
    // the tolerance is wider than for the building's own directions.
    EXPECT_NEAR(glm::dot(glm::normalize(q - SHOT_BUILDING_SCENES_SITE), ground_tangents(SHOT_BUILDING_SCENES_SITE).east), 1.0, 1e-6);  // from the east
    EXPECT_NEAR(glm::length(pose.eye) - R, 1.8, 1e-6);
    EXPECT_NEAR(glm::length(pose.target) - R, 2.5, 1e-6);
    // In radians: 50 degrees * pi / 180 = 0.87266463.
    EXPECT_FLOAT_EQ(pose.pose_fov, 0.87266463f);

    // Only the kind and the view: 2.6 footprint radii from due north; an Extractor has 4 workers.
    Camera north = Camera::create();
    // The same world is used again, so this building joins the landing pad at the same site and is
    // found as the last in the list.
    north.focus = SHOT_BUILDING_SCENES_SITE;
    const std::string line2 =
        stage_building_shot(world, north, building_shot("extractor,side"), BuildingState::operational(), 0);
    // With no distance in the value the camera stands 2.6 footprint radii away, and with no
    // azimuth it stands at 0 degrees, due north.
    const double d = spec(K::Extractor).radius_m * 2.6;
    EXPECT_EQ(line2, fmt::format("VESK_BSHOT: Extractor side az=0° dist={:.1f} м", d));
    const DVec3 q2 = glm::normalize(std::get<PoseMode>(north.mode).eye);
    EXPECT_NEAR(ground_m(q2, SHOT_BUILDING_SCENES_SITE), d, 1e-6);
    EXPECT_NEAR(glm::dot(glm::normalize(q2 - SHOT_BUILDING_SCENES_SITE), ground_tangents(SHOT_BUILDING_SCENES_SITE).north), 1.0, 1e-6);
    EXPECT_EQ(world.buildings.back().carriers, 4u);
}

// The altitude is printed without needless decimals, 300 but 12.5, while the side view's distance
// keeps one decimal, as in 30.0.
TEST(ShotBuildingScenes, TopViewAtItsAltitude) {
    const std::pair<std::string, std::string> cases[] = {
        {"pad,top,300", "VESK_BSHOT: LandingPad top alt=300 м"},
        {"pad,300", "VESK_BSHOT: LandingPad top alt=60 м"},
        {"reactor,top,12.5", "VESK_BSHOT: Reactor top alt=12.5 м"},
    };
    for (const auto& [value, want] : cases) {
        Simulation world = world_with_units(1);
        Camera camera = Camera::create();
        camera.focus = SHOT_BUILDING_SCENES_SITE;
        // Starting in pose mode proves that the top view takes the camera out of it.
        camera.mode = PoseMode{};
        const BuildingShot shot = building_shot(value);
        EXPECT_EQ(stage_building_shot(world, camera, shot, BuildingState::operational(), 0), want);
        EXPECT_FALSE(camera.is_pose()) << value;
        // Both distances must be set: with a different target the camera would still have a way to
        // go to its altitude.
        EXPECT_EQ(camera.distance, shot.altitude_m) << value;
        EXPECT_EQ(camera.target_distance, shot.altitude_m) << value;
        EXPECT_EQ(camera.focus, SHOT_BUILDING_SCENES_SITE);
    }
}

// A warehouse at the site, facing north, with the world's units wherever they stand.
Simulation world_with_warehouse() {
    Simulation world = world_with_units(1);
    // The heading matters to the gate tests: facing north puts the building's right-hand side to
    // the east.
    world.add_building(Building::create(K::Warehouse, SHOT_BUILDING_SCENES_SITE, ground_tangents(SHOT_BUILDING_SCENES_SITE).north, BuildingState::operational()));
    return world;
}

TEST(ShotBuildingScenes, GateViewWithoutAHeroLooksAtTheBuilding) {
    Simulation world = world_with_warehouse();
    // With every unit on side 1 the search for a hero finds nobody. The line then reports -1.0
    // metres and the camera aims at the building itself.
    for (size_t i = 0; i < world.units.size(); ++i) world.units.faction[i] = 1;  // no player unit near
    Camera camera = Camera::create();
    // The last argument sets the camera's distance along the ground; unset, it is 8 m. The
    // unreadable "x" before it must not stop the view from being set up.
    const std::string line = gate_view(world, camera, K::Warehouse, std::string("x"), std::nullopt);
    EXPECT_EQ(line, "GATEFP: Warehouse найден; герой-тессарина в -1.0 м от здания");
    ASSERT_TRUE(camera.is_pose());
    const auto& pose = std::get<PoseMode>(camera.mode);
    EXPECT_NEAR(glm::length(pose.target) - R, 1.0, 1e-6);
    EXPECT_LT(ground_m(glm::normalize(pose.target), SHOT_BUILDING_SCENES_SITE), 1e-6);
    const DVec3 east = ground_tangents(SHOT_BUILDING_SCENES_SITE).east;  // the right-hand side facing north
    const DVec3 q = glm::normalize(pose.eye);
    // The eye is 8 m off in one direction and 2 m in the one across it, so sqrt(64 + 4) = 8.25 m
    // in a straight line.
    EXPECT_NEAR(ground_m(q, SHOT_BUILDING_SCENES_SITE), std::hypot(8.0, 2.0), 1e-3);
    // The distance alone would also fit the other side, so the sign settles that the eye is to the
    // right of the building.
    EXPECT_GT(glm::dot(q - SHOT_BUILDING_SCENES_SITE, east), 0.0);
    EXPECT_NEAR(glm::length(pose.eye) - R, 2.4, 1e-6);

    // No factory stands in this world: the call only reports that, and the fresh camera must not
    // be switched to a pose.
    Camera other = Camera::create();
    EXPECT_EQ(gate_view(world, other, K::TessFactory, std::nullopt, std::nullopt),
              "GATEFP: здание TessFactory в сейве НЕ найдено");
    EXPECT_FALSE(other.is_pose());
}

TEST(ShotBuildingScenes, GateViewPutsTheNearestPlayerUnitOnTheRamp) {
    Simulation world = world_with_warehouse();
    const DVec3 north = ground_tangents(SHOT_BUILDING_SCENES_SITE).north, east = ground_tangents(SHOT_BUILDING_SCENES_SITE).east;
    // Two player units about 30 m and 20 m away: the nearer one is the hero.
    ASSERT_GE(world.units.size(), 1u);
    // Spawned by command like any other unit, so the distances are measured below instead of being
    // taken as exactly 30 and 20.
    world.apply(std::vector<Command>{cmd::DebugSpawn{moved_along(SHOT_BUILDING_SCENES_SITE, north, 30.0), 1, 0}});
    world.apply(std::vector<Command>{cmd::DebugSpawn{moved_along(SHOT_BUILDING_SCENES_SITE, east, 20.0), 1, 0}});
    // Leaves only the two spawned units, the last in the list, on the player's side. Writing i + 2
    // < size avoids size - 2, which would wrap to a huge number for a list shorter than two.
    for (size_t i = 0; i + 2 < world.units.size(); ++i) world.units.faction[i] = 1;
    const uint32_t a = static_cast<uint32_t>(world.units.size() - 2), b = a + 1;
    // Measured before gate_view runs, because the line it returns gives the hero's distance from
    // before any move.
    const double a_m = ground_m(world.units.normal[a], SHOT_BUILDING_SCENES_SITE), b_m = ground_m(world.units.normal[b], SHOT_BUILDING_SCENES_SITE);
    ASSERT_LT(std::max(a_m, b_m), 60.0);
    // At equal distances the test could not tell which unit should be the hero.
    ASSERT_NE(a_m, b_m);
    const uint32_t hero = a_m < b_m ? a : b;
    const double hero_m = std::min(a_m, b_m);
    Camera camera = Camera::create();
    // The unreadable first text falls back to a default, while "5" replaces the usual 8 m, so the
    // eye ends sqrt(25 + 4) = 5.39 m from the hero.
    const std::string line = gate_view(world, camera, K::Warehouse, std::string("not a number"), std::string("5"));
    EXPECT_EQ(line, fmt::format("GATEFP: Warehouse найден; герой-тессарина в {:.1f} м от здания", hero_m));
    const auto& pose = std::get<PoseMode>(camera.mode);
    // The unit's position is read after the call, so this follows the hero to wherever it has been
    // put.
    EXPECT_LT(ground_m(glm::normalize(pose.target), world.units.normal[hero]), 1e-6);
    EXPECT_NEAR(ground_m(glm::normalize(pose.eye), world.units.normal[hero]), std::hypot(5.0, 2.0), 1e-3);
}

// The spot lies out_m beyond the first gate point, in the direction of the heading, and a unit
// there looks back at the building.
TEST(ShotBuildingScenes, RampSpotOnTheFirstGateFacingTheBuilding) {
    const GroundTangents t = ground_tangents(SHOT_BUILDING_SCENES_SITE);
    const DVec3 h = t.north, s = t.east;  // facing north, the right-hand side is east
    struct Case {
        K kind;
        double out_m, gx, gz;
    };
    const Case cases[] = {
        {K::Warehouse, 3.0, -5.1, 3.9},
        {K::MainBase, 5.0, 0.0, 5.05},
        {K::LandingPad, 0.0, 0.0, 5.2},
        {K::FuelPlant, 3.0, 0.0, 6.95},
    };
    for (const Case& c : cases) {
        // Only the gate point grows with the kind's scale; out_m is already in metres.
        const double k = horizontal_kind_scale(c.kind);
        const auto spot = ramp_spot(c.kind, SHOT_BUILDING_SCENES_SITE, h, c.out_m);
        ASSERT_TRUE(spot) << debug_name(c.kind);
        // For the warehouse with out_m 3 that is 5.1 * k metres to the left and 3 + 3.9 * k metres
        // ahead. Dividing by R turns metres into steps on the unit sphere, and normalising puts
        // the sum back on it.
        const DVec3 want = glm::normalize(SHOT_BUILDING_SCENES_SITE + (c.gx * k / R) * s + ((c.out_m + c.gz * k) / R) * h);
        EXPECT_LT(ground_m(spot->position, want), 1e-3) << debug_name(c.kind);
        // Minus one means exactly against the building's heading.
        EXPECT_NEAR(glm::dot(spot->facing, h), -1.0, 1e-12) << debug_name(c.kind);
    }
    EXPECT_FALSE(ramp_spot(K::Reactor, SHOT_BUILDING_SCENES_SITE, h, 3.0));  // no gate
}

TEST(ShotBuildingScenes, DepositAim) {
    auto deposit = [](const DVec3& at, DepositKind kind) {
        Deposit d;
        d.normal = at;
        d.kind = kind;
        return d;
    };
    const DVec3 east = ground_tangents(SHOT_BUILDING_SCENES_SITE).east;
    // A negative distance along east goes west, so entries 1 and 2 are both 200 m away. The
    // nearest of all, at 100 m, stands last, so taking the first entry would fail the test.
    const std::vector<Deposit> field = {
        deposit(moved_along(SHOT_BUILDING_SCENES_SITE, east, 500.0), DepositKind::Ore),
        deposit(moved_along(SHOT_BUILDING_SCENES_SITE, east, 200.0), DepositKind::Regolith),
        deposit(moved_along(SHOT_BUILDING_SCENES_SITE, east, -200.0), DepositKind::Ore),  // as near as the regolith: later, so not chosen
        deposit(moved_along(SHOT_BUILDING_SCENES_SITE, east, 100.0), DepositKind::Ore),
    };
    struct Case {
        std::optional<std::string> kind;
        // The index into the field; empty means that nothing matches and the camera must stay at
        // the site.
        std::optional<size_t> chosen;
        std::string line;
    };
    // "ice" is a known filter but the field has no ice, so nothing is chosen although the line
    // still counts all 4. "Ice" is not known, so no filter applies and the nearest deposit wins.
    const Case cases[] = {
        {std::nullopt, 3, "VESK_DEPDBG: камера наведена на залежь Ore (всего 4 в поле)"},
        {"regolith", 1, "VESK_DEPDBG: камера наведена на залежь Regolith (всего 4 в поле)"},
        {"ore", 3, "VESK_DEPDBG: камера наведена на залежь Ore (всего 4 в поле)"},
        {"ice", std::nullopt, "VESK_DEPDBG: залежей в поле нет (4 всего)"},
        {"Ice", 3, "VESK_DEPDBG: камера наведена на залежь Ore (всего 4 в поле)"},  // exact: no filter
    };
    for (const Case& c : cases) {
        Camera camera = Camera::create();
        camera.focus = SHOT_BUILDING_SCENES_SITE;
        EXPECT_EQ(aim_at_deposit(camera, field, deposit_filter(c.kind)), c.line) << c.kind.value_or("(unset)");
        EXPECT_EQ(camera.focus, c.chosen ? field[*c.chosen].normal : SHOT_BUILDING_SCENES_SITE) << c.kind.value_or("(unset)");
    }
    Camera camera = Camera::create();
    camera.focus = SHOT_BUILDING_SCENES_SITE;
    // Only the pair at equal distance, without the ore at 100 m, which would win over both.
    const std::vector<Deposit> tie = {field[1], field[2]};
    aim_at_deposit(camera, tie, std::nullopt);
    EXPECT_EQ(camera.focus, field[1].normal);  // ties keep the first
    EXPECT_EQ(aim_at_deposit(camera, {}, std::nullopt), "VESK_DEPDBG: залежей в поле нет (0 всего)");
}

// With nobody left to shoot no beam can appear, so this runs the demo to its limit.
TEST(ShotBuildingScenes, LaserDemoGivesUpAfter600TicksWithoutABeam) {
    Simulation world = world_with_units(0);
    // Any unit the world holds even at zero per side is made dead in both state and health, so
    // that the two agree.
    for (size_t i = 0; i < world.units.size(); ++i) {
        world.units.state[i] = UNIT_DEAD;
        world.units.health[i] = 0.0f;
    }
    // Read before the demo, which advances the world itself; the checks use the difference, so the
    // starting tick need not be 0.
    const uint64_t tick = world.snapshot().tick;
    Camera camera = Camera::create();
    camera.focus = SHOT_BUILDING_SCENES_SITE;
    const std::string line = laser_demo(world, camera);
    EXPECT_EQ(world.snapshot().tick, tick + 600);
    // Only the start and the end of the line are checked, which leaves the number of units between
    // them open.
    EXPECT_TRUE(line.starts_with(fmt::format("LASERDEMO: тик {}→{} юнитов ", tick, tick + 600))) << line;
    EXPECT_TRUE(line.ends_with(" лучей=0")) << line;
    // The camera is moved to its 55 m even when no beam was found, with both distances equal as in
    // the top view.
    EXPECT_EQ(camera.distance, 55.0);
    EXPECT_EQ(camera.target_distance, 55.0);
}

}  // namespace
}  // namespace vesk::app
