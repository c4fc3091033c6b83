/*
 * Checks how snapshot ships become the records the hopper shader reads. Apart from the layout
 * check, the tests start from an upright parked ship, change the few fields they care about and
 * compare the result with hand-computed values. Single-ship tests cover tint, leg, position and
 * forward axis; the list tests cover the four-record limit, the cockpit switch and the debug text.
 * Everything runs on the CPU over one shared flat terrain.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "hoppers/render/hopper_instances.h"

namespace vesk::hoppers {
namespace {

const Terrain HOPPER_INSTANCES_FLAT = Terrain::flat_terrain();

SnapshotHopper ship(uint8_t side, HopperState state = HopperState::Parked) {
    SnapshotHopper h;
    h.normal = {0.0, 1.0, 0.0};
    h.nose = {0.0, 1.0, 0.0};
    h.heading = {0.0, 0.0, 1.0};
    h.faction = side;
    h.state = state;
    h.legs = 0.7f;
    return h;
}

void hopper_instances_expect_vec(const glm::vec3& got, const glm::vec3& want, float tol = 1e-6f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// The vectors are packed without padding: offsets 12, 24 and 36, the leg float at 48, then gnorm
// at 52, whose 12 bytes end at 64.
TEST(HopperInstance, RecordLayoutMatchesTheShaderInputs) {
    EXPECT_EQ(sizeof(HopperInstance), 64u);
    EXPECT_EQ(offsetof(HopperInstance, up), 12u);
    EXPECT_EQ(offsetof(HopperInstance, fwd), 24u);
    EXPECT_EQ(offsetof(HopperInstance, tint), 36u);
    EXPECT_EQ(offsetof(HopperInstance, leg), 48u);
    EXPECT_EQ(offsetof(HopperInstance, gnorm), 52u);
    EXPECT_EQ(sizeof(HopperUnif), 80u);
}

TEST(HopperInstance, WreckTintFadesToTheFloor) {
    struct Case {
        double t;
        glm::vec3 tint;
    };
    // By 80 s the start tint is scaled by 0.22: 0.92 · 0.22 = 0.2024 and 0.86 · 0.22 = 0.1892. The
    // 500 s case expects the same, so the fade stops there short of black.
    const Case cases[] = {{0.0, {1.0f, 0.92f, 0.86f}}, {80.0, {0.22f, 0.2024f, 0.1892f}}, {500.0, {0.22f, 0.2024f, 0.1892f}}};
    for (const Case& c : cases) {
        SnapshotHopper h = ship(0, HopperState::Crashed);
        h.wreck_time_s = c.t;
        const HopperInstance i = hopper_instance(h, HOPPER_INSTANCES_FLAT, DVec3(0.0));
        SCOPED_TRACE(c.t);
        hopper_instances_expect_vec(i.tint, c.tint, 1e-6f);
        // ship() sets legs to 0.7, so the -1 comes from the crashed state, not from the extension.
        EXPECT_EQ(i.leg, -1.0f);
    }
}

TEST(HopperInstance, SideTintLegClampAndPosition) {
    SnapshotHopper h = ship(1);
    h.alt_m = 12.0;
    h.legs = 1.7f;
    const DVec3 eye{0.0, R + 2.0, 0.0};
    const HopperInstance i = hopper_instance(h, HOPPER_INSTANCES_FLAT, eye);
    hopper_instances_expect_vec(i.tint, {1.0f, 0.55f, 0.5f});
    EXPECT_EQ(i.leg, 1.0f);
    // Altitude 12 seen from an eye 2 above the radius gives y = 10.
    hopper_instances_expect_vec(i.ipos, {0.0f, 10.0f, 0.0f});
    hopper_instances_expect_vec(i.gnorm, {0.0f, 1.0f, 0.0f});
    hopper_instances_expect_vec(hopper_instance(ship(0), HOPPER_INSTANCES_FLAT, eye).tint, glm::vec3(1.0f));
}

TEST(HopperInstance, ForwardIsTheHeadingOnlyWhileNearlyUpright) {
    SnapshotHopper upright = ship(0);
    hopper_instances_expect_vec(hopper_instance(upright, HOPPER_INSTANCES_FLAT, DVec3(0.0)).fwd, {0.0f, 0.0f, 1.0f});
    SnapshotHopper tilted = ship(0);
    // cos 30° ≈ 0.866 and cos 15° ≈ 0.966, so the two tilts bracket the 0.95 limit from both
    // sides.
    const double a = 30.0 * 3.141592653589793 / 180.0;
    tilted.nose = {0.0, std::cos(a), std::sin(a)};
    hopper_instances_expect_vec(hopper_instance(tilted, HOPPER_INSTANCES_FLAT, DVec3(0.0)).fwd, {0.0f, 1.0f, 0.0f});
    SnapshotHopper slight = ship(0);
    const double b = 15.0 * 3.141592653589793 / 180.0;  // cos 15° > 0.95
    slight.nose = {0.0, std::cos(b), std::sin(b)};
    hopper_instances_expect_vec(hopper_instance(slight, HOPPER_INSTANCES_FLAT, DVec3(0.0)).fwd, {0.0f, 0.0f, 1.0f});
}

TEST(HopperRecords, FiveVisibleShipsGiveTheFirstFourInOrder) {
    std::vector<SnapshotHopper> ships;
    for (int k = 0; k < 5; ++k) {
        ships.push_back(ship(static_cast<uint8_t>(k % 2)));
        ships.back().alt_m = 10.0 * k;
    }
    const HopperRecords r = hopper_records(ships, HOPPER_INSTANCES_FLAT, DVec3(0.0), false, 0);
    ASSERT_EQ(r.count, 4u);
    // The altitudes 0, 10, 20 and 30 identify the ships; the tolerance of 1 leaves room for
    // rounding while staying far below the step of 10.
    for (uint32_t k = 0; k < 4; ++k) EXPECT_NEAR(r.items[k].ipos.y, R + 10.0 * k, 1.0) << k;
}

TEST(HopperRecords, CockpitHidesSideZeroAndTheDebugLineCountsTheSnapshot) {
    const std::vector<SnapshotHopper> ships = {ship(0), ship(0)};
    const HopperRecords hidden = hopper_records(ships, HOPPER_INSTANCES_FLAT, DVec3(0.0), true, 0);
    EXPECT_EQ(hidden.count, 0u);
    EXPECT_EQ(hopper_debug_line(hidden, ships, DVec3(0.0)), "HOPDBG: count=0 (snap.hoppers=2)\n");
    EXPECT_EQ(hopper_records(ships, HOPPER_INSTANCES_FLAT, DVec3(0.0), false, 0).count, 2u);
    const std::vector<SnapshotHopper> mixed = {ship(0), ship(1)};
    const HopperRecords one = hopper_records(mixed, HOPPER_INSTANCES_FLAT, DVec3(0.0), true, 0);
    ASSERT_EQ(one.count, 1u);
    hopper_instances_expect_vec(one.items[0].tint, {1.0f, 0.55f, 0.5f});
}

}  // namespace
}  // namespace vesk::hoppers
