/*
 * Checks how buildings become per-instance GPU records and draw commands, without using a GPU.
 * ground_entry samples the terrain under a building, building_instance packs that with the scales,
 * openings, growth and mode into one record, and StructureBatch::rebuild does it for a whole list,
 * grouped by kind. structure_draws then turns the batch's ranges into an ordered draw list. A
 * batch keeps its capacity and ground cache between rebuilds, so several tests call rebuild
 * repeatedly on one batch and check what carries over.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "structures/render/structure_instances.h"

namespace vesk::structures {
namespace {

const Terrain STRUCTURE_INSTANCES_FLAT = Terrain::flat_terrain();
constexpr double PI = 3.141592653589793;

// Height is `slope` · (metres along +x from the point (0, 1, 0)), counting every query.
struct Ramp {
    // Rise over run, so 1.0 is a 45° slope.
    double slope = 0.0;
    // Mutable because height_at is const and the tests hold the Ramp as a const object, yet every
    // call must be counted.
    mutable int queries = 0;
    double height_at(const DVec3& d) const {
        ++queries;
        // atan2 gives the angle from the +y pole toward +x, and multiplying by R turns it into
        // metres of arc. At the building's own position the angle, and so the height, is 0.
        return slope * std::atan2(d.x, d.y) * R;
    }
};

// Stands at the +y pole facing +z, so up and forward are plain axes and the expected vectors can
// be written directly.
Building structure_instances_building(BuildingKind kind, BuildingState state = BuildingState::operational()) {
    return Building::create(kind, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}, state);
}

std::array<KindScales, BUILDING_KIND_COUNT> scales() {
    std::array<KindScales, BUILDING_KIND_COUNT> s;
    // Each kind gets its own pair, for example 1.2 and 2.2 at index 2, so a batch that takes a
    // neighbour's scales or swaps the two is caught.
    for (size_t k = 0; k < s.size(); ++k) s[k] = {1.0f + 0.1f * k, 2.0f + 0.1f * k};
    return s;
}

TEST(StructureInstance, LayoutIsEightVec4AndTheUniformNinetySixBytes) {
    EXPECT_EQ(sizeof(StructureInstance), 128u);
    // With 16-byte vectors, extra is the fifth (4 · 16 = 64) and gate_b the eighth (7 · 16 = 112).
    // Reordering the fields would move these offsets even though the total size stayed at 128.
    EXPECT_EQ(offsetof(StructureInstance, extra), 64u);
    EXPECT_EQ(offsetof(StructureInstance, gate_b), 112u);
    EXPECT_EQ(sizeof(StructureUnif), 96u);
}

TEST(StructureInstance, FieldsOfAnOperationalBuilding) {
    Building b = structure_instances_building(BuildingKind::Warehouse);
    b.powered = 0;
    BuildingOpenings open{0.25f, 0.5f, {0.1f, 0.2f, 0.3f, 0.4f}, {0.5f, 0.6f, 0.7f, 0.8f}};
    // The terrain is flat, so the values −3 and 4 can reach the record solely through this entry;
    // finding them below shows that the cache was used.
    const GroundCacheEntry cached{b.normal, -3.0, 4.0, {0.0, 1.0, 0.0}};
    const DVec3 eye{0.0, R + 100.0, 0.0};
    const StructureInstance i = building_instance(STRUCTURE_INSTANCES_FLAT, eye, false, {1.5f, 0.75f}, b, open, std::nullopt, &cached);
    const BuildingSpec& s = spec(BuildingKind::Warehouse);
    // Positions are relative to the eye: the ground is 100 m below it and the base is raised 0.05
    // m, giving −99.95.
    EXPECT_NEAR(i.pos_base.y, -100.0 + 0.05, 1e-4);
    EXPECT_EQ(i.pos_base.w, s.height_m);
    EXPECT_EQ(i.up_in, glm::vec4(0, 1, 0, 1));
    EXPECT_EQ(i.fwd_in, glm::vec4(0, 0, 1, 0));
    EXPECT_EQ(i.tint_in.w, static_cast<float>(s.radius_m));
    // x is the cached highest ground plus 0.5, y the vertical scale and z the first opening value.
    EXPECT_EQ(i.extra, glm::vec4(4.0f + 0.5f, 1.5f, 0.25f, 0.0f));
    // z is the depth of the lowest ground plus 2.5: −3 becomes 3 + 2.5 = 5.5. The horizontal scale
    // sits in x, apart from the vertical one in extra.y.
    EXPECT_EQ(i.scale2, glm::vec4(0.75f, 0.5f, 3.0f + 2.5f, 0.0f));
    EXPECT_EQ(i.gate_a, glm::vec4(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(i.gate_b, glm::vec4(0.5f, 0.6f, 0.7f, 0.8f));
}

TEST(StructureInstance, GrowthModesAndGhostTints) {
    struct Case {
        BuildingState state;
        std::optional<bool> ghost;
        float growth, mode;
        glm::vec3 tint;
    };
    // Growth is clamped to 0.02 at the bottom and 1 at the top, so progress 0 gives 0.02 and 1.5
    // gives 1. The modes are 0 operational, 1 under construction, 2 allowed ghost and 3 denied
    // ghost.
    const Case cases[] = {
        {BuildingState::construction(0.0f), std::nullopt, 0.02f, 1.0f, glm::vec3(1.0f)},
        {BuildingState::construction(0.5f), std::nullopt, 0.5f, 1.0f, glm::vec3(1.0f)},
        {BuildingState::construction(1.5f), std::nullopt, 1.0f, 1.0f, glm::vec3(1.0f)},
        {BuildingState::operational(), std::nullopt, 1.0f, 0.0f, glm::vec3(1.0f)},
        {BuildingState{}, true, 1.0f, 2.0f, {0.25f, 1.0f, 0.45f}},
        {BuildingState{}, false, 1.0f, 3.0f, {1.0f, 0.28f, 0.22f}},
    };
    for (const Case& c : cases) {
        Building b = structure_instances_building(BuildingKind::Reactor, c.state);
        // The tag is overwritten with raw 0, so a ghost's mode and full growth must come from the
        // ghost argument.
        if (c.ghost) b.state.tag = static_cast<BuildingState::Tag>(0);
        const StructureInstance i = building_instance(STRUCTURE_INSTANCES_FLAT, DVec3(0.0), false, {}, b, {}, c.ghost, nullptr);
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(i.up_in.w, c.growth);
        EXPECT_EQ(i.fwd_in.w, c.mode);
        if (c.ghost) {
            EXPECT_EQ(glm::vec3(i.tint_in), c.tint);
        }
    }
}

TEST(GroundEntry, NineQueriesFlatAndThirteenWithTiltCappedAtThirtyDegrees) {
    const Building b = structure_instances_building(BuildingKind::MainBase);
    // Each call gets its own Ramp so that its query count starts at zero.
    const Ramp slope45{1.0};
    const GroundCacheEntry plain = ground_entry(b, slope45, false);
    EXPECT_EQ(slope45.queries, 9);
    EXPECT_EQ(plain.up, b.normal);
    const Ramp tilted{1.0};
    const GroundCacheEntry e = ground_entry(b, tilted, true);
    EXPECT_EQ(tilted.queries, 13);
    // The ground leans 45°, so an uncapped tilt would show 45 here.
    EXPECT_NEAR(std::acos(glm::dot(e.up, b.normal)) * 180.0 / PI, 30.0, 1e-6);
    // On a slope of 1 the height equals the distance along x, so ±9 means the outermost samples
    // lie 9 m from the centre.
    EXPECT_NEAR(e.highest, 9.0, 1e-3);
    EXPECT_NEAR(e.lowest, -9.0, 1e-3);
}

TEST(StructureBatch, EmptyListGivesNoRecordsAndNoDraws) {
    StructureBatch batch;
    const auto s = scales();
    // False means the capacity did not change, so an empty list asks for no new buffer.
    EXPECT_FALSE(batch.rebuild(STRUCTURE_INSTANCES_FLAT, DVec3(0.0), false, s, {}, {}, std::nullopt));
    EXPECT_EQ(batch.count, 0u);
    EXPECT_TRUE(structure_draws(batch).empty());
}

TEST(StructureBatch, GrowsFrom256To1024AndNeverShrinks) {
    StructureBatch batch;
    const auto s = scales();
    // One more than the initial capacity of 256, the smallest list that forces growth.
    std::vector<Building> list(257, structure_instances_building(BuildingKind::Reactor));
    EXPECT_EQ(batch.capacity, 256u);
    EXPECT_TRUE(batch.rebuild(STRUCTURE_INSTANCES_FLAT, DVec3(0.0), false, s, list, {}, std::nullopt));
    EXPECT_EQ(batch.capacity, 1024u);
    EXPECT_EQ(batch.count, 257u);
    list.resize(3);
    EXPECT_FALSE(batch.rebuild(STRUCTURE_INSTANCES_FLAT, DVec3(0.0), false, s, list, {}, std::nullopt));
    EXPECT_EQ(batch.capacity, 1024u);
    EXPECT_EQ(batch.count, 3u);
    // The ground cache follows the list's length even though the capacity stays.
    EXPECT_EQ(batch.ground_cache.size(), 3u);
}

TEST(StructureBatch, KindOrderGhostAfterItsKindAndDrawOrder) {
    StructureBatch batch;
    const auto s = scales();
    // The kinds are given out of order, so the ranges below show that rebuild regroups them:
    // record 0 is the Main Base, 1 and 2 the Warehouses, 3 the ghost.
    const std::vector<Building> list = {structure_instances_building(BuildingKind::Warehouse), structure_instances_building(BuildingKind::MainBase),
                                        structure_instances_building(BuildingKind::Warehouse)};
    Building g = structure_instances_building(BuildingKind::Warehouse);
    g.state.tag = static_cast<BuildingState::Tag>(0);
    g.normal = normalize(DVec3(0.001, 1.0, 0.0));
    batch.rebuild(STRUCTURE_INSTANCES_FLAT, DVec3(0.0), false, s, list, {}, GhostBuilding{g, true});
    ASSERT_EQ(batch.count, 4u);
    const size_t wh = static_cast<size_t>(BuildingKind::Warehouse);
    EXPECT_EQ(batch.ranges[0].first, 0u);
    EXPECT_EQ(batch.ranges[0].count, 1u);
    EXPECT_EQ(batch.ranges[wh].first, 1u);
    EXPECT_EQ(batch.ranges[wh].count, 3u);
    EXPECT_EQ(batch.instances[3].fwd_in.w, 2.0f);  // the ghost follows its kind's buildings
    EXPECT_EQ(batch.instances[1].extra.y, s[wh].vertical);
    EXPECT_EQ(batch.instances[1].scale2.x, s[wh].horizontal);
    const auto draws = structure_draws(batch);
    // Kinds with no records get no draw, which leaves two kind draws, then pillars and rings. The
    // ring draw covers all four records, the ghost's included.
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(draws[0].step, StructureDrawStep::Kind);
    EXPECT_EQ(draws[0].kind, 0);
    EXPECT_EQ(draws[1].kind, wh);
    EXPECT_EQ(draws[1].first, 1u);
    EXPECT_EQ(draws[1].count, 3u);
    EXPECT_EQ(draws[2].step, StructureDrawStep::Pillars);
    EXPECT_EQ(draws[3].step, StructureDrawStep::Rings);
    EXPECT_EQ(draws[3].count, 4u);
}

TEST(StructureBatch, FootprintsAreMeasuredOnlyWhenANormalChanges) {
    StructureBatch batch;
    const auto s = scales();
    std::vector<Building> list(5, structure_instances_building(BuildingKind::Reactor));
    batch.rebuild(STRUCTURE_INSTANCES_FLAT, DVec3(0.0), false, s, list, {}, std::nullopt);
    // footprint_queries adds up over rebuilds. Five identical buildings still cost five
    // measurements, because entries belong to list positions and aren't shared.
    EXPECT_EQ(batch.footprint_queries, 5u);
    batch.rebuild(STRUCTURE_INSTANCES_FLAT, DVec3(0.0), false, s, list, {}, std::nullopt);
    EXPECT_EQ(batch.footprint_queries, 5u);
    // One changed normal invalidates one entry, so the total rises by 1 and not by 5.
    list[2].normal = normalize(DVec3(0.01, 1.0, 0.0));
    batch.rebuild(STRUCTURE_INSTANCES_FLAT, DVec3(0.0), false, s, list, {}, std::nullopt);
    EXPECT_EQ(batch.footprint_queries, 6u);
}

TEST(StructureBatch, GrownCapacityIsThePowerOfTwoAtTwiceTheTotal) {
    // 2 · 257 = 514 rounds up to 1024, 2 · 512 is already 1024, and 2 · 513 = 1026 needs 2048.
    EXPECT_EQ(grown_capacity(257), 1024u);
    EXPECT_EQ(grown_capacity(512), 1024u);
    EXPECT_EQ(grown_capacity(513), 2048u);
}

}  // namespace
}  // namespace vesk::structures
