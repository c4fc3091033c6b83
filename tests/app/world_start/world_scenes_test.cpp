/*
 * Runs stage_world_scenes on a small world and checks what each demo switch leaves behind in the
 * simulation, the camera, the demo gates and the build interface. A case unsets the scene
 * switches, sets its own, makes a fresh world, stages the scene and then reads the state; the
 * switches have to be in place before the staging call. Places are compared as metres east and
 * north of one shared focus, so the expected numbers read like a site plan. One case also steps
 * the simulation, to show that the staged colony can do what its demo waits for.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "app/app_state.h"
#include "app/world_start/world_scenes.h"
#include "core/env.h"
#include "demo_gates/gate_records.h"
#include "simulation/simulation.h"
#include "world/records.h"

namespace vesk::app {
namespace {

// A direction from the planet's centre, not a point in metres. It is normalised because the
// helpers below take unit vectors: the raw vector is about 0.99 long.
const DVec3 WORLD_SCENES_FOCUS = glm::normalize(DVec3(0.3, 0.5, 0.8));

// Every scene switch off, so that each case sets only its own.
struct WorldScenesQuiet {
    // Has to be constructed before a case's own override, as the tests do, or it would unset the
    // switch under test.
    env::Override vars[12] = {{"VESK_SCALECMP", std::nullopt}, {"VESK_BCAM", std::nullopt},
                              {"VESK_POWERCUT", std::nullopt}, {"VESK_MBCAM", std::nullopt},
                              {"VESK_SITEDEMO", std::nullopt}, {"VESK_ALT", std::nullopt},
                              {"VESK_HOPDEMO", std::nullopt},  {"VESK_HOPFP", std::nullopt},
                              {"VESK_HOPPITCH", std::nullopt}, {"VESK_WRECKT", std::nullopt},
                              {"VESK_BUILDDEMO", std::nullopt}, {"VESK_MATCH", std::nullopt}};
};

// A fresh world on flat ground with the camera over the focus at 50 m.
struct Fresh {
    // The simulation is created directly and not through start_world, so there are no buildings
    // yet and whatever a case finds was put there by the scene.
    AppState s;
    Fresh() {
        s.sim = Simulation::create(0, 7, glm::vec3(WORLD_SCENES_FOCUS));
        // The state takes the simulation's own terrain, so a height read through either one is the
        // same ground.
        s.terrain = s.sim->terrain;
        s.camera.focus = WORLD_SCENES_FOCUS;
        // Distance and target start equal, so the camera is at rest, and 50 serves as the mark of
        // an untouched camera in the tests below.
        s.camera.distance = s.camera.target_distance = 50.0;
    }
    // A reference into the current simulation: it must not be kept across a replacement of s.sim.
    const std::vector<Building>& buildings() const { return s.sim->buildings; }
};

// Turns the straight chord between two unit vectors into the arc over the ground. For directions
// 90° apart the chord is √2, asin(0.7071) is 45°, and twice that times R is a quarter of the
// circumference. The min keeps rounding from pushing the argument past 1 for opposite points,
// where asin would give NaN.
double world_scenes_ground_m(const DVec3& a, const DVec3& b) {
    return 2.0 * std::asin(std::min(glm::length(a - b) / 2.0, 1.0)) * R;
}

// Metres east and north of the focus, in its own frame, for points near it.
std::pair<double, double> east_north(const DVec3& p) {
    // The offset is projected onto the tangent plane, which gives R·sin of the angle and not the
    // arc. At distance d that falls short by about d³ / (6R²), negligible for the few hundred
    // metres used here but not for the far pad, which is therefore measured along the arc.
    const TangentBasis t = tangent_basis(WORLD_SCENES_FOCUS);
    return {glm::dot(p - WORLD_SCENES_FOCUS, t.east) * R, glm::dot(p - WORLD_SCENES_FOCUS, t.north) * R};
}

// Allows one centimetre on each axis, and names the object in the message since many cases share
// this check.
void expect_at(const DVec3& p, double east_m, double north_m, const std::string& what) {
    const auto [e, n] = east_north(p);
    EXPECT_NEAR(e, east_m, 0.01) << what;
    EXPECT_NEAR(n, north_m, 0.01) << what;
}

TEST(WorldScenes, NoSwitchChangesNothing) {
    WorldScenesQuiet q;
    Fresh f;
    // Counted before staging, because a fresh world already has units and only a change in their
    // number would matter.
    const size_t units = f.s.sim->units.size();
    stage_world_scenes(f.s);
    EXPECT_TRUE(f.buildings().empty());
    EXPECT_EQ(f.s.sim->units.size(), units);
    EXPECT_EQ(f.s.camera.focus, WORLD_SCENES_FOCUS);
    EXPECT_EQ(f.s.camera.distance, 50.0);
    EXPECT_FALSE(f.s.gates->hop_demo.delay_s);
    EXPECT_FALSE(f.s.build_ghost);
}

TEST(WorldScenes, FlyArmsTheOutAndBackFlightUnlessThePilotGateRuns) {
    WorldScenesQuiet q;
    env::Override fly("VESK_HOPDEMO", "fly");
    {
        Fresh f;
        stage_world_scenes(f.s);
        // The pads, the plant and the reactor, then the colony that refuels the hopper at home.
        const BuildingKind kinds[] = {BuildingKind::LandingPad, BuildingKind::LandingPad,   BuildingKind::FuelPlant,
                                      BuildingKind::Reactor,    BuildingKind::MainBase,     BuildingKind::Warehouse,
                                      BuildingKind::Warehouse,  BuildingKind::Warehouse,    BuildingKind::Electrolyzer,
                                      BuildingKind::Reactor};
        // An assert and not an expectation: the loop and the checks after it index the list and
        // would read past its end if it were short.
        ASSERT_EQ(f.buildings().size(), std::size(kinds));
        for (size_t i = 0; i < std::size(kinds); ++i) {
            EXPECT_EQ(f.buildings()[i].kind, kinds[i]) << i;
            EXPECT_TRUE(f.buildings()[i].state.is_operational()) << i;
        }
        // The home pad stands on the focus itself. For the far pad, a step t along the tangent
        // from a unit vector makes a right triangle with legs 1 and t, so after normalising the
        // angle is atan(t) and not t.
        EXPECT_LT(world_scenes_ground_m(f.buildings()[0].normal, WORLD_SCENES_FOCUS), 1e-6);
        // The far pad is the focus moved 0.05900575306092344 along east, then normalised: about 200 km.
        EXPECT_NEAR(world_scenes_ground_m(f.buildings()[1].normal, WORLD_SCENES_FOCUS), std::atan(0.05900575306092344) * R, 1e-3);
        expect_at(f.buildings()[2].normal, 55.0, 0.0, "fuel plant");
        expect_at(f.buildings()[3].normal, -75.0, 0.0, "reactor");
        const auto& demo = f.s.gates->hop_demo;
        ASSERT_TRUE(demo.delay_s && demo.home && demo.far);
        EXPECT_EQ(*demo.delay_s, 5.0f);
        // The gate's far point is compared exactly with the pad's own direction, so the flight has
        // to aim at the pad as built and not at a recomputed position.
        const DVec3 far = f.buildings()[1].normal;
        EXPECT_EQ(*demo.home, (demo_gates::Vec3{WORLD_SCENES_FOCUS.x, WORLD_SCENES_FOCUS.y, WORLD_SCENES_FOCUS.z}));
        EXPECT_EQ(*demo.far, (demo_gates::Vec3{far.x, far.y, far.z}));
        EXPECT_EQ(f.s.camera.distance, 60.0);
    }
    // The fly switch is still set here, so an empty world shows that the pilot gate takes
    // precedence over it.
    env::Override pilot("VESK_HOPFP", "");
    Fresh f;
    stage_world_scenes(f.s);
    EXPECT_TRUE(f.buildings().empty()) << "no hopper scene beside the pilot gate";
    EXPECT_FALSE(f.s.gates->hop_demo.delay_s);
    EXPECT_EQ(f.s.camera.distance, 50.0);
}

// The demo's verdict needs its world to refuel the hopper at home while water is used: after
// the demo's water grant and the time of the two flights, a hopper back on the home pad with
// the flights' fuel spent gains 200 kg while drawing from the pad, and the water falls, before
// its tank is full. Deposits lie around, as the game's field puts them near the camera.
TEST(WorldScenes, FlyWorldRefuelsTheReturnedHopperWhileUsingWater) {
    WorldScenesQuiet q;
    env::Override fly("VESK_HOPDEMO", "fly");
    Fresh f;
    stage_world_scenes(f.s);
    Simulation& w = *f.s.sim;
    ASSERT_FALSE(w.hoppers.empty());
    // Thirty ticks make a second, so the first loop below runs 2,700 ticks, or 90 s, and the
    // second at most 18,000 ticks, or ten minutes.
    constexpr float TICK_S = 1.0f / 30.0f;
    const TangentBasis t = tangent_basis(WORLD_SCENES_FOCUS);
    // A step of 140 / R along the tangent is 140 m on the ground. The sum is slightly longer than
    // 1 and is normalised again, because a deposit's place is a direction. The rocks lie north of
    // the focus and the ice south.
    const DVec3 rocks = glm::normalize(WORLD_SCENES_FOCUS + (140.0 / R) * t.north);
    const DVec3 ice = glm::normalize(WORLD_SCENES_FOCUS - (140.0 / R) * t.north);
    w.apply(std::vector<Command>{
        cmd::SetDeposits{{Deposit{rocks, 20.0, DepositKind::Regolith, 2000.0f, 2000.0f, {9201, 9202}},
                          Deposit{ice, 20.0, DepositKind::Ice, 2000.0f, 2000.0f, {9203, 9204}}}},
        cmd::GrantResources{0, 0.0f, 0.0f, 2000.0f}});
    for (int i = 0; i < 90 * 30; ++i) w.step(TICK_S);  // the flights out and back

    // This reference is kept across the steps below, so it is valid only while the first hopper
    // stays where it is in the container.
    Hopper& h = w.hoppers.front();
    ASSERT_EQ(h.state, HopperState::Parked);
    ASSERT_LT(world_scenes_ground_m(h.normal, WORLD_SCENES_FOCUS), 30.0) << "on the home pad";
    // The hopper never really flew, so the fuel of two flights is taken off by hand: 7600 − 2 ×
    // 1044 = 5512 kg.
    h.fuel_kg = 7600.0f - 2.0f * 1044.0f;  // two launches over 200 km
    const float fuel_before = h.fuel_kg;
    const float water_before = w.factions[0].resources.water;
    bool verdict = false;
    // Stops at the first tick that satisfies the verdict, and gives up when the tank is
    // practically full at 7599 kg, since after that no refuelling is left to observe.
    for (int i = 0; i < 600 * 30 && !verdict && h.fuel_kg < 7599.0f; ++i) {
        w.step(TICK_S);
        // The three conditions must hold in the same tick: fuel is flowing, at least 5512 + 200 =
        // 5712 kg is aboard, and there is less water than at the start. A gain seen only after the
        // flow has stopped does not count.
        verdict = h.refuel_kg_s > 0.0f && h.fuel_kg >= fuel_before + 200.0f && water_before > w.factions[0].resources.water;
    }
    EXPECT_TRUE(verdict) << "fuel " << fuel_before << " -> " << h.fuel_kg << ", water " << water_before << " -> "
                         << w.factions[0].resources.water << ", tick " << w.tick;
}

TEST(WorldScenes, ShowcaseRowWithAndWithoutTheReactor) {
    // `finished` counts the main base, the reactor, the extractor and eight more kinds, 11 in all,
    // or 10 when the power cut leaves the reactor out. The construction site comes on top, hence
    // the + 1 below.
    const struct {
        bool power_cut;
        size_t finished;
    } cases[] = {{false, 11}, {true, 10}};
    for (const auto& c : cases) {
        WorldScenesQuiet q;
        env::Override on("VESK_BCAM", "1");
        std::optional<env::Override> cut;
        if (c.power_cut) cut.emplace("VESK_POWERCUT", "1");
        Fresh f;
        stage_world_scenes(f.s);
        const auto& b = f.buildings();
        ASSERT_EQ(b.size(), c.finished + 1) << c.power_cut;
        EXPECT_EQ(b[0].kind, BuildingKind::MainBase);
        expect_at(b[0].normal, -80.0, 190.0, "main base");
        // A running index is needed because the reactor may be absent, which moves every later
        // building one place forward.
        size_t i = 1;
        if (!c.power_cut) {
            EXPECT_EQ(b[i].kind, BuildingKind::Reactor);
            expect_at(b[i++].normal, -40.0, 190.0, "reactor");
        }
        EXPECT_EQ(b[i].kind, BuildingKind::Extractor);
        expect_at(b[i++].normal, 0.0, 190.0, "extractor");
        // Walks the kinds by their enum numbers, with 40 m between neighbours: k = 3 stands 40 m
        // east and k = 10 stands 320 m east. Afterwards i is 11, or 10 without the reactor, and
        // points at the construction site.
        for (uint8_t k = 3; k <= 10; ++k, ++i) {
            EXPECT_EQ(static_cast<uint8_t>(b[i].kind), k);
            expect_at(b[i].normal, 40.0 * (k - 2), 190.0, "row");
            EXPECT_TRUE(b[i].state.is_operational());
        }
        EXPECT_EQ(b[i].kind, BuildingKind::Fabricator);
        EXPECT_TRUE(b[i].state.is_construction());
        EXPECT_EQ(b[i].state.progress, 0.5f);
        expect_at(b[i].normal, -20.0, 150.0, "site");
        // The ghost lives in the state and not among the simulation's buildings, which is why the
        // count above leaves it out.
        ASSERT_TRUE(f.s.build_ghost);
        EXPECT_EQ(f.s.build_ghost->building.kind, BuildingKind::TessFactory);
        EXPECT_EQ(static_cast<uint32_t>(f.s.build_ghost->building.state.tag), 0u);
        expect_at(f.s.build_ghost->building.normal, 20.0, 150.0, "ghost");
        // The camera looks between the two lines of buildings, nearer to the finished row at 190 m
        // than to the site and ghost at 150 m.
        expect_at(f.s.camera.focus, 0.0, 178.0, "camera");
        EXPECT_EQ(f.s.camera.distance, 140.0);
        EXPECT_EQ(f.s.camera.target_distance, 140.0);
        EXPECT_FALSE(f.s.build_mode);
    }
}

TEST(WorldScenes, MainBaseCameraAndSiteDemo) {
    WorldScenesQuiet q;
    env::Override on("VESK_BCAM", "1");
    {
        // Scoped to this block so that the main-base camera is gone before the site demo is tried;
        // the showcase switch itself stays on for both.
        env::Override mb("VESK_MBCAM", "");
        Fresh f;
        stage_world_scenes(f.s);
        expect_at(f.s.camera.focus, -80.0, 190.0, "camera on the main base");
        EXPECT_EQ(f.s.camera.distance, 45.0);
    }
    env::Override site("VESK_SITEDEMO", "");
    Fresh f;
    // The stock is filled before staging, so a lack of metal or regolith cannot be why build mode
    // fails to open.
    f.s.sim->factions[0].resources.metal = f.s.sim->factions[0].resources.regolith = 10'000.0f;
    stage_world_scenes(f.s);
    EXPECT_EQ(f.s.camera.distance, 260.0);
    EXPECT_TRUE(f.s.build_mode);
    EXPECT_EQ(f.s.build_kind, BuildingKind::Reactor);
}

// The same switch as in the previous test but without the showcase, which shows that the site demo
// is only an addition to that scene.
TEST(WorldScenes, SiteDemoAloneDoesNothing) {
    WorldScenesQuiet q;
    env::Override site("VESK_SITEDEMO", "");
    Fresh f;
    stage_world_scenes(f.s);
    EXPECT_TRUE(f.buildings().empty());
    EXPECT_FALSE(f.s.build_mode);
}

TEST(WorldScenes, UnitScaleRingAroundAReactor) {
    WorldScenesQuiet q;
    env::Override on("VESK_SCALECMP", "");
    Fresh f;
    const size_t units = f.s.sim->units.size();
    // Unit 0 anchors the building site and the log line, so the checks below need at least one
    // unit.
    ASSERT_GE(units, 1u);
    testing::internal::CaptureStderr();
    stage_world_scenes(f.s);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(f.buildings().size(), 1u);
    EXPECT_EQ(f.buildings()[0].kind, BuildingKind::Reactor);
    EXPECT_TRUE(f.buildings()[0].state.is_operational());
    // Units stand every 45° on a circle of 4 m, counted from east towards north: unit 0 at (4, 0),
    // unit 1 at about (2.83, 2.83), unit 2 at (0, 4). Eight fill the circle, so the loop stops
    // there even in a larger world.
    for (size_t k = 0; k < std::min<size_t>(units, 8); ++k) {
        const double a = static_cast<double>(k) * 45.0 * std::numbers::pi / 180.0;
        expect_at(f.s.sim->units.normal[k], 4.0 * std::cos(a), 4.0 * std::sin(a), "unit " + std::to_string(k));
    }
    // The ring joins side 0's first site, made at unit 0 and ready; units beyond it stay out.
    const FactionState& own = f.s.sim->factions[0];
    ASSERT_EQ(own.build_sites.size(), 1u);
    EXPECT_EQ(own.build_sites[0], f.s.sim->units.normal[0]);
    EXPECT_EQ(own.build_site_ready, (std::vector<uint8_t>{1}));
    for (size_t k = 0; k < units; ++k) EXPECT_EQ(f.s.sim->units.build_site[k], k < 8 ? 0 : -1) << "unit " << k;
    EXPECT_NE(err.find(fmt::format("SCALECMP: всего юнитов={}, юнит0 в 4.0 м от реактора (фокус)\n", units)),
              std::string::npos)
        << err;
    EXPECT_EQ(f.s.camera.distance, 22.0);
}

// A populated world starts with a wall of five circles across the start; the scene stands its
// reactor there, so the wall would enclose the reactor and the ring and hide them from above.
TEST(WorldScenes, UnitScaleTakesDownTheStartWall) {
    WorldScenesQuiet q;
    env::Override on("VESK_SCALECMP", "");
    Fresh f;
    // Replaces the simulation made by Fresh, so the terrain has to be taken again on the next line
    // or the state would keep the old world's.
    f.s.sim = Simulation::create(6, 7, glm::vec3(WORLD_SCENES_FOCUS));
    f.s.terrain = f.s.sim->terrain;
    // Makes sure that the wall exists beforehand; otherwise the check that it is gone would prove
    // nothing.
    ASSERT_EQ(f.s.sim->pre_obstacles.size(), 5u);
    testing::internal::CaptureStderr();
    stage_world_scenes(f.s);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(f.buildings().size(), 1u);
    EXPECT_TRUE(f.s.sim->pre_obstacles.empty());
    // What is left: the reactor's own circle, its kind's footprint.
    ASSERT_EQ(f.s.sim->obstacles.size(), 1u);
    EXPECT_EQ(f.s.sim->obstacles[0].centre, f.buildings()[0].normal);
    // Obstacle radii are stored on the unit sphere, so the value is multiplied by R before it is
    // compared with the footprint in metres.
    EXPECT_NEAR(f.s.sim->obstacles[0].radius * R, spec(BuildingKind::Reactor).radius_m, 1e-6);
    // With the wall gone and a reactor added, contacts worked out earlier no longer match the
    // obstacles. The flags must be down so that they are not carried on.
    for (const uint8_t built : f.s.sim->units.contacts_built) EXPECT_EQ(built, 0);
}

TEST(WorldScenes, ConstructionSiteWestOfTheFocus) {
    WorldScenesQuiet q;
    env::Override on("VESK_BUILDDEMO", "");
    Fresh f;
    stage_world_scenes(f.s);
    ASSERT_EQ(f.buildings().size(), 1u);
    EXPECT_EQ(f.buildings()[0].kind, BuildingKind::Reactor);
    EXPECT_TRUE(f.buildings()[0].state.is_construction());
    EXPECT_EQ(f.buildings()[0].state.progress, 0.0f);
    expect_at(f.buildings()[0].normal, -90.0, 0.0, "site");
    EXPECT_EQ(f.s.camera.focus, f.buildings()[0].normal);
    EXPECT_EQ(f.s.camera.distance, 30.0);
}

TEST(WorldScenes, HopperPosesInFlight) {
    // For the side pose, a missing pitch and one that is not a number both fall back to 0.7, while
    // 0.25 is taken. The legs pose keeps its own 1.553 even when the variable is set. The two
    // fields of view are in radians, about 30° and 34°.
    const struct {
        const char* value;
        std::optional<std::string> pitch_var;
        double alt, throttle, rcs, pitch, east, north;
        float fov;
    } cases[] = {
        {"side", std::nullopt, 45.0, 1.0, 1.0, 0.7, 70.0, 18.0, 0.5235988f},
        {"side", "abc", 45.0, 1.0, 1.0, 0.7, 70.0, 18.0, 0.5235988f},
        {"side", "0.25", 45.0, 1.0, 1.0, 0.25, 70.0, 18.0, 0.5235988f},
        {"legs", "0.25", 9.0, 0.35, 0.6, 1.553, 26.0, 3.0, 0.5934119f},
    };
    for (const auto& c : cases) {
        WorldScenesQuiet q;
        env::Override on("VESK_HOPDEMO", c.value);
        std::optional<env::Override> pitch;
        if (c.pitch_var) pitch.emplace("VESK_HOPPITCH", *c.pitch_var);
        Fresh f;
        stage_world_scenes(f.s);
        ASSERT_EQ(f.buildings().size(), 1u);
        EXPECT_EQ(f.buildings()[0].kind, BuildingKind::LandingPad);
        ASSERT_FALSE(f.s.sim->hoppers.empty()) << "the finished pad brings its hopper";
        const Hopper& h = f.s.sim->hoppers.front();
        const std::string what = std::string(c.value) + " " + c.pitch_var.value_or("-");
        EXPECT_EQ(h.state, HopperState::ManualFlight) << what;
        EXPECT_EQ(h.alt_m, c.alt) << what;
        EXPECT_EQ(h.throttle, static_cast<float>(c.throttle)) << what;
        EXPECT_EQ(h.rcs, static_cast<float>(c.rcs)) << what;
        EXPECT_EQ(h.pitch, c.pitch) << what;
        // The nose's angle above the ground plane is the pitch; straight up for the legs pose.
        const double up_angle = std::asin(std::clamp(glm::dot(h.nose, h.normal), -1.0, 1.0));
        EXPECT_NEAR(up_angle, std::string(c.value) == "legs" ? std::numbers::pi / 2.0 : c.pitch, 1e-9) << what;
        const auto* p = std::get_if<PoseMode>(&f.s.camera.mode);
        ASSERT_NE(p, nullptr) << what;
        // The camera aims at the hopper itself: the focus direction scaled by the planet's radius,
        // plus the ground height there, plus the hopper's altitude. The eye is then checked as an
        // offset in metres from this point.
        const DVec3 base = WORLD_SCENES_FOCUS * (R + f.s.terrain->height_at(WORLD_SCENES_FOCUS) + c.alt);
        EXPECT_LT(glm::length(p->target - base), 1e-6) << what;
        const TangentBasis t = tangent_basis(WORLD_SCENES_FOCUS);
        EXPECT_NEAR(glm::dot(p->eye - base, t.east), c.east, 1e-6) << what;
        EXPECT_NEAR(glm::dot(p->eye - base, t.north), c.north, 1e-6) << what;
        EXPECT_EQ(p->pose_up, t.north);
        EXPECT_EQ(p->pose_fov, c.fov) << what;
    }
}

TEST(WorldScenes, CrashedHopperEastOfThePad) {
    // Same rule as for the pitch: 1.5 is used as given, while a missing value and the word "soon"
    // both give 0.3.
    const struct {
        std::optional<std::string> wreck_var;
        double wreck;
    } cases[] = {{std::nullopt, 0.3}, {"1.5", 1.5}, {"soon", 0.3}};
    for (const auto& c : cases) {
        WorldScenesQuiet q;
        env::Override on("VESK_HOPDEMO", "crash");
        std::optional<env::Override> wreck;
        if (c.wreck_var) wreck.emplace("VESK_WRECKT", *c.wreck_var);
        Fresh f;
        stage_world_scenes(f.s);
        ASSERT_FALSE(f.s.sim->hoppers.empty());
        const Hopper& h = f.s.sim->hoppers.front();
        expect_at(h.normal, 180.0, 0.0, "wreck");
        EXPECT_EQ(static_cast<int>(h.state), 4);
        EXPECT_EQ(h.wreck_time_s, c.wreck);
        EXPECT_EQ(h.alt_m, 0.0);
        // The nose is made from 0.985 along the ground and 0.174 up. Those do not form an exact
        // unit vector, so the sine is 0.174 divided by their length, about 1.00025.
        EXPECT_NEAR(glm::dot(h.nose, h.normal), 0.174 / std::hypot(0.985, 0.174), 1e-9) << "about 10° up";
        const auto* p = std::get_if<PoseMode>(&f.s.camera.mode);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->pose_fov, 0.5934119f);
        // North is taken at the wreck and not at the focus, because the tangent basis turns
        // slightly over the 180 m between them.
        EXPECT_EQ(p->pose_up, tangent_basis(h.normal).north);
    }
}

TEST(WorldScenes, TowedHopperWithItsCrew) {
    WorldScenesQuiet q;
    env::Override on("VESK_HOPDEMO", "tow");
    Fresh f;
    const size_t units = f.s.sim->units.size();
    stage_world_scenes(f.s);
    ASSERT_FALSE(f.s.sim->hoppers.empty());
    expect_at(f.s.sim->hoppers.front().normal, 150.0, 0.0, "hopper");
    EXPECT_EQ(f.s.sim->hoppers.front().state, HopperState::OffPad);
    EXPECT_EQ(f.s.sim->units.size(), units + 6);
    // Halfway between the pad at 0 m and the hopper at 150 m, so that both ends of the tow are in
    // view.
    expect_at(f.s.camera.focus, 75.0, 0.0, "camera");
    EXPECT_EQ(f.s.camera.distance, 220.0);
    EXPECT_FALSE(f.s.camera.is_pose());
}

TEST(WorldScenes, OtherHopperValuesOnlyLayThePad) {
    WorldScenesQuiet q;
    env::Override on("VESK_HOPDEMO", "Side");  // compared exactly
    Fresh f;
    stage_world_scenes(f.s);
    ASSERT_EQ(f.buildings().size(), 1u);
    EXPECT_EQ(f.buildings()[0].kind, BuildingKind::LandingPad);
    // The camera moved from 50 to 60, so the hopper scene did run; only the pose was skipped
    // because the capital letter matches no known value.
    EXPECT_EQ(f.s.camera.distance, 60.0);
    EXPECT_FALSE(f.s.camera.is_pose());
    ASSERT_FALSE(f.s.sim->hoppers.empty());
    EXPECT_EQ(f.s.sim->hoppers.front().state, HopperState::Parked);
}

}  // namespace
}  // namespace vesk::app
