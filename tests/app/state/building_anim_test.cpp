/*
 * Checks how gate and port animations follow the buildings of a snapshot. rebuild_frame_buildings
 * turns snapshot entries into buildings with one animation record each, carrying old records over
 * by index, and animate_buildings then moves the openings by one time step. The factory pulse also
 * needs two per-side counters: how many tessarins were built, and how many of those the animation
 * has already seen.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app/state/building_anim.h"

using namespace vesk;
using namespace vesk::app;

namespace {

SnapshotBuilding entry(BuildingKind kind, uint8_t faction = 0, bool powered = true) {
    SnapshotBuilding e;
    e.kind = kind;
    e.faction = faction;
    e.powered = powered ? 1 : 0;
    e.state = BuildingState::operational();
    return e;
}

TEST(BuildingAnim, CarryOverNeedsSameKindAndFaction) {
    std::vector<Building> buildings;
    std::vector<BuildingAnim> anims;
    std::vector<SnapshotBuilding> snap = {entry(BuildingKind::MainBase), entry(BuildingKind::Extractor)};
    rebuild_frame_buildings(snap, buildings, anims);
    // Set by hand as marks: a value that survives the second rebuild was carried over, and a zero
    // means a fresh record.
    anims[0].gate_open = 0.5f;
    anims[1].gate_open = 0.7f;
    snap[1].faction = 1;
    snap.push_back(entry(BuildingKind::Reactor));
    rebuild_frame_buildings(snap, buildings, anims);
    ASSERT_EQ(anims.size(), 3u);
    EXPECT_EQ(anims[0].gate_open, 0.5f);
    EXPECT_EQ(anims[1].gate_open, 0.0f);  // faction changed
    EXPECT_EQ(anims[2].gate_open, 0.0f);  // new at the end: closed
    EXPECT_EQ(buildings.size(), 3u);
}

TEST(BuildingAnim, UnpoweredWarehouseClosesPortsIn045sAndOneOpensIn026s) {
    std::vector<Building> buildings;
    std::vector<BuildingAnim> anims;
    SnapshotBuilding wh = entry(BuildingKind::Warehouse);
    // One bit per lane: bit 0 opens load port 0 and leaves port 1 shut.
    wh.load_lanes = 0b0001;
    rebuild_frame_buildings(std::vector{wh}, buildings, anims);
    std::array<uint32_t, 2> built{}, seen{};
    float t = 0.0f;
    const float dt = 0.01f;
    while (anims[0].load_port_open[0] < 1.0f) {
        animate_buildings(buildings, anims, dt, built, seen);
        t += dt;
    }
    // At 3.8 per second a full opening takes 0.263 s, so the loop stops at the first step past it,
    // 0.27 s. The tolerance is one 0.01 s step plus some float slack.
    EXPECT_NEAR(t, 1.0f / GATE_OPEN_RATE, 0.011f);  // ≈0.26 s
    EXPECT_EQ(anims[0].load_port_open[1], 0.0f);

    anims[0].load_port_open.fill(1.0f);
    anims[0].unload_port_open.fill(1.0f);
    // The lane bit is still set, so port 0 closing as well shows that lost power overrides an
    // active lane.
    buildings[0].powered = 0;
    t = 0.0f;
    while (anims[0].unload_port_open[3] > 0.0f) {
        animate_buildings(buildings, anims, dt, built, seen);
        t += dt;
    }
    EXPECT_NEAR(t, 1.0f / GATE_CLOSE_RATE, 0.011f);  // ≈0.45 s
    for (float v : anims[0].load_port_open) EXPECT_EQ(v, 0.0f);
}

TEST(BuildingAnim, GatesByKind) {
    std::vector<Building> buildings;
    std::vector<BuildingAnim> anims;
    SnapshotBuilding base = entry(BuildingKind::MainBase);
    base.port_load_active = 1;
    SnapshotBuilding fab = entry(BuildingKind::Fabricator);
    fab.port_unload_active = 1;
    SnapshotBuilding reactor = entry(BuildingKind::Reactor);
    reactor.port_load_active = 1;
    rebuild_frame_buildings(std::vector{base, fab, reactor}, buildings, anims);
    std::array<uint32_t, 2> built{}, seen{};
    animate_buildings(buildings, anims, 0.1f, built, seen);
    // 0.1 s at 3.8 per second.
    EXPECT_FLOAT_EQ(anims[0].gate_open, 0.38f);
    EXPECT_EQ(anims[0].gate2_open, 0.0f);
    EXPECT_FLOAT_EQ(anims[1].gate_open, 0.38f);  // a Fabricator's first gate follows unloading
    EXPECT_EQ(anims[1].gate2_open, 0.0f);
    EXPECT_EQ(anims[2].gate_open, 0.0f);
}

TEST(BuildingAnim, FactoryPulseFollowsSinAndRestartsOnANewTessarin) {
    std::vector<Building> buildings;
    std::vector<BuildingAnim> anims;
    SnapshotBuilding own = entry(BuildingKind::TessFactory, 0);
    SnapshotBuilding other = entry(BuildingKind::TessFactory, 1);
    rebuild_frame_buildings(std::vector{own, other}, buildings, anims);
    std::array<uint32_t, 2> seen{};
    animate_buildings(buildings, anims, 0.25f, {1, 0}, seen);
    // The pulse starts at 1.1 s and the same call already takes off its 0.25 s step, leaving 0.85.
    // The gate then stands at sin(pi * 0.227), about 0.65.
    const double p = 1.1 - 0.25;
    EXPECT_NEAR(anims[0].gate_open, std::sin(std::numbers::pi * (1.0 - p / 1.1)), 1e-6);
    EXPECT_EQ(anims[1].gate_open, 0.0f);
    // The call itself raises seen to the built count. Without that, the next call with the same
    // count would start the pulse again.
    EXPECT_EQ(seen[0], 1u);
    animate_buildings(buildings, anims, 0.25f, {1, 0}, seen);  // no new tessarin: keeps going
    // 0.85 less another 0.25.
    EXPECT_NEAR(anims[0].gate_pulse, 0.6f, 1e-6);
    animate_buildings(buildings, anims, 0.1f, {2, 0}, seen);  // restart
    // Back to 1.1, less this call's 0.1. Had the pulse gone on, it would be at 0.5.
    EXPECT_NEAR(anims[0].gate_pulse, 1.0f, 1e-6);
    // 2 s of steps outlast the 1.0 s left, so the gate ends shut instead of following the sine
    // past its half wave.
    for (int i = 0; i < 20; ++i) animate_buildings(buildings, anims, 0.1f, {2, 0}, seen);
    EXPECT_EQ(anims[0].gate_open, 0.0f);
}

}  // namespace
