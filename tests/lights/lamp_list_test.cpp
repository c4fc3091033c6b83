// Which lamps a frame lights: operational buildings only, the nearest 48 to the focus, the
// night at each building, reach, mast height, and the block the shaders read.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "camera/camera.h"
#include "geo/sphere.h"
#include "lights/lamp_list.h"
#include "lights/lamp_table.h"

namespace vesk::lights {
namespace {

// Places buildings at chosen ground distances from the camera focus, runs collect_lamps on them
// and checks which lamps come out, in what order and with what values. The axis here is
// perpendicular to the default focus, so away() moves along a great circle by metres / R radians.
// Each kept lamp appears at the same index in frame.lamps, which lamp_block packs for the shader,
// and in frame.sources, which holds its direction, height and strength. Several tests reuse one
// LampFrame, so collect_lamps has to replace the earlier contents.
const DVec3 SIDE_AXIS = glm::normalize(glm::cross(Camera{}.focus, DVec3{0.0, 1.0, 0.0}));

// A direction `metres` of ground away from the focus.
DVec3 away(const Camera& cam, double metres) { return camera::rotate_about(cam.focus, SIDE_AXIS, metres / R); }

Building operational(BuildingKind kind, const DVec3& dir) {
    return Building::create(kind, dir, DVec3{0.0, 0.0, 1.0}, BuildingState::operational());
}

Camera camera_at(double distance) {
    Camera cam;
    cam.distance = cam.target_distance = distance;
    return cam;
}

const glm::vec3 NO_SUN{0.0f};

// Compares raw bytes, so the count and the unused slots have to be zero as well.
bool all_zero(const LampBlock& block) {
    LampBlock zero{};
    return std::memcmp(&block, &zero, sizeof block) == 0;
}

TEST(LampBlock, HasTheSizeOfTheUniformAndZerosPastTheCount) {
    // 16 bytes for the count plus 48 lamps of two vec4 each: 16 + 48 · 32 = 1552.
    EXPECT_EQ(sizeof(LampBlock), 1552u);
    Lamp one{{1, 2, 3, 4}, {0.5f, 0.5f, 0.5f, 9}};
    LampBlock block = lamp_block(std::span(&one, 1));
    EXPECT_EQ(block.count, glm::vec4(1, 0, 0, 0));
    EXPECT_EQ(block.items[0].pos, one.pos);
    for (size_t i = 1; i < LAMP_MAX; ++i) EXPECT_EQ(block.items[i].pos, glm::vec4(0.0f)) << i;
}

TEST(CollectLamps, NoOperationalBuildingOrFullDaylightGivesNoLamp) {
    Camera cam = camera_at(600);
    Terrain flat = Terrain::flat_terrain();
    LampFrame frame;

    std::vector<Building> sites{Building::create(BuildingKind::MainBase, away(cam, 10), {0, 0, 1},
                                                 BuildingState::construction(0.5f))};
    collect_lamps(frame, cam, sites, flat, NO_SUN);
    EXPECT_TRUE(frame.lamps.empty());
    EXPECT_TRUE(all_zero(lamp_block(frame.lamps)));

    std::vector<Building> lit{operational(BuildingKind::MainBase, away(cam, 10))};
    // The building is just 10 m from the focus, so the sun is practically at its zenith. A lamp
    // with no night left is dropped from both lists instead of being kept at zero strength.
    glm::vec3 noon(cam.focus);  // the sun overhead at the building
    collect_lamps(frame, cam, lit, flat, noon);
    EXPECT_TRUE(frame.lamps.empty());
    EXPECT_TRUE(frame.sources.empty());
    EXPECT_TRUE(all_zero(lamp_block(frame.lamps)));
}

TEST(CollectLamps, ZeroSunVectorGivesTheNightFactorOfAQuarter) {
    Camera cam = camera_at(600);
    std::vector<Building> b{operational(BuildingKind::Reactor, away(cam, 5))};
    LampFrame frame;
    collect_lamps(frame, cam, b, Terrain::flat_terrain(), NO_SUN);
    ASSERT_EQ(frame.lamps.size(), 1u);
    // 39 is the reactor's full strength. The factor 0.84375 equals 1 − 0.15625, where 0.15625 is
    // the smoothstep curve at a quarter: 0.25² · 2.5.
    EXPECT_FLOAT_EQ(frame.lamps[0].color.w, 39.0f * 0.84375f);
    EXPECT_FLOAT_EQ(frame.sources[0].strength, 39.0f * 0.84375f);
    EXPECT_FLOAT_EQ(night_factor(DVec3{0.0}, cam.focus), 0.84375f);
}

TEST(CollectLamps, KeepsTheFortyEightNearestWithTiesInSnapshotOrder) {
    Camera cam = camera_at(600);
    std::vector<Building> buildings;
    // 60 candidates: far ones first in the snapshot, then pairs at equal distances.
    for (int i = 0; i < 60; ++i) {
        // Integer division makes the pairs: entries 0 and 1 both get 29 and land at 300 m, entries
        // 58 and 59 get 0 and land at 10 m.
        double metres = 10.0 + double((59 - i) / 2) * 10.0;  // 300 m down to 10 m, two at each
        auto kind = (i % 2 == 0) ? BuildingKind::Warehouse : BuildingKind::Reactor;
        buildings.push_back(operational(kind, away(cam, metres)));
    }
    LampFrame frame;
    collect_lamps(frame, cam, buildings, Terrain::flat_terrain(), NO_SUN);
    ASSERT_EQ(frame.lamps.size(), 48u);
    for (size_t k = 0; k < 48; ++k) {
        // Rank k takes pair k/2 from the nearest; within a pair the earlier snapshot entry.
        size_t pair_from_near = k / 2;
        // Rank 0 is entry 58, rank 1 is entry 59, rank 2 is entry 56, and rank 47 is entry 13.
        // Entries 0 to 11, at 250 to 300 m, are the twelve left out.
        size_t snapshot_index = 58 - 2 * pair_from_near + (k % 2);
        EXPECT_EQ(frame.sources[k].direction, buildings[snapshot_index].normal) << k;
    }
}

TEST(CollectLamps, MainBaseReachFromTheFocusFollowsTheOrbitDistance) {
    Camera cam = camera_at(1000);
    LampFrame frame;
    // One metre apart on either side of the cutoff for an orbit distance of 1000.
    for (auto [metres, kept] : {std::pair{1952.0, true}, std::pair{1953.0, false}}) {
        std::vector<Building> b{operational(BuildingKind::MainBase, away(cam, metres))};
        collect_lamps(frame, cam, b, Terrain::flat_terrain(), NO_SUN);
        EXPECT_EQ(frame.lamps.size(), kept ? 1u : 0u) << metres;
    }
}

TEST(CollectLamps, LampSitsOnItsMastAboveTheGround) {
    Camera cam = camera_at(600);
    Terrain raised = Terrain::flat_terrain();
    // A ground height other than zero shows that the terrain is added under the mast.
    raised.flat_height = 12.5;
    for (uint8_t i = 0; i < 11; ++i) {
        auto kind = building_kind_from_index(i).value();
        double mast = 9.0 + 0.35 * double(spec(kind).height_m);
        EXPECT_DOUBLE_EQ(mast_height_m(kind), mast);
        DVec3 dir = away(cam, 20);
        std::vector<Building> b{operational(kind, dir)};
        LampFrame frame;
        collect_lamps(frame, cam, b, raised, NO_SUN);
        ASSERT_EQ(frame.sources.size(), 1u);
        EXPECT_DOUBLE_EQ(frame.sources[0].height, 12.5 + mast);
        // The subtraction is done in doubles and just the small difference becomes float;
        // planet-sized coordinates would lose the fine digits.
        glm::vec3 rel((R + 12.5 + mast) * dir - cam.eye());
        EXPECT_EQ(glm::vec3(frame.lamps[0].pos), rel);
        EXPECT_EQ(frame.lamps[0].pos.w, lamp_kind(kind).radius_m);
    }
}

TEST(CollectLamps, NanDistanceSortsAfterEveryNumber) {
    Camera cam = camera_at(600);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN compares false with every number, so a plain less-than is no valid sort order here. The
    // NaN entries stand first and third, and all four must survive, as 20 m, 30 m, then the two
    // NaN ones.
    std::vector<Building> b{operational(BuildingKind::Reactor, DVec3{nan, 0.0, 1.0}),
                            operational(BuildingKind::Warehouse, away(cam, 30)),
                            operational(BuildingKind::Compressor, DVec3{0.0, nan, 1.0}),
                            operational(BuildingKind::Sabatier, away(cam, 20))};
    LampFrame frame;
    collect_lamps(frame, cam, b, Terrain::flat_terrain(), NO_SUN);
    ASSERT_EQ(frame.sources.size(), 4u);
    EXPECT_EQ(frame.sources[0].direction, b[3].normal);
    EXPECT_EQ(frame.sources[1].direction, b[1].normal);
    // NaN never equals itself, so the entries are told apart by which component is NaN: x for the
    // reactor, y for the compressor.
    EXPECT_TRUE(std::isnan(frame.sources[2].direction.x));  // NaN ones keep snapshot order
    EXPECT_TRUE(std::isnan(frame.sources[3].direction.y));
}

// Spot checks with exact equality; a change to one of these table values has to be repeated here.
TEST(LampTable, HoldsTheKindsInOrder) {
    EXPECT_EQ(lamp_kind(BuildingKind::MainBase).radius_m, 52.4492f);
    EXPECT_EQ(lamp_kind(BuildingKind::MainBase).strength, 105.0f);
    EXPECT_EQ(lamp_kind(BuildingKind::LandingPad).color, glm::vec3(0.75f, 0.88f, 1.0f));
    EXPECT_EQ(lamp_kind(BuildingKind::Sabatier).color, glm::vec3(1.0f, 0.88f, 0.74f));
    EXPECT_EQ(lamp_kind(BuildingKind::Electrolyzer).radius_m, 25.0844f);
}

}  // namespace
}  // namespace vesk::lights
