#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include "world/gates.h"
#include "structures/kind_meshes.h"
#include "structures/walkable.h"

using namespace vesk;
using namespace vesk::structures;
using namespace vesk::gates;

namespace {

const DVec3 SITE = normalize(DVec3(0.3, 0.5, 0.8));
const DVec3 HEADING = normalize(glm::cross(DVec3(0, 1, 0), SITE));  // a tangent at SITE
const DVec3 RIGHT = normalize(glm::cross(SITE, HEADING));

// The direction `along` metres ahead of the site and `lateral` metres to its right.
DVec3 local_point(double along, double lateral, const DVec3& at = SITE) {
    return offset_on_sphere(at, HEADING, RIGHT, along / R, lateral / R);
}

// A direction `metres` of ground distance from `from`.
DVec3 at_distance(const DVec3& from, double metres) {
    DVec3 t = tangent_basis(from).east;
    double a = metres / R;
    return std::cos(a) * from + std::sin(a) * t;
}

Building building(BuildingKind kind, const DVec3& at = SITE) {
    return Building::create(kind, at, HEADING, BuildingState::operational());
}

}  // namespace

TEST(WalkableSurfaces, AltitudeDistanceGhostsAndReactors) {
    Terrain flat = Terrain::flat_terrain();
    std::vector<Building> list = {building(BuildingKind::Warehouse)};
    EXPECT_TRUE(walkable_surfaces_near(list, SITE, 800.1, flat, false).empty());
    auto near = walkable_surfaces_near(list, SITE, 800.0, flat, false);
    ASSERT_EQ(near.size(), 8u);
    EXPECT_EQ(near[0].ramp_x, -5.1f);
    EXPECT_EQ(near[7].ramp_z, -3.9f);
    KindScale k = kind_scale(BuildingKind::Warehouse);
    EXPECT_EQ(near[0].scale_h, k.horizontal);
    EXPECT_EQ(near[0].scale_v, k.vertical);
    EXPECT_NEAR(glm::length(near[0].origin), R + 0.05, 1e-6);
    EXPECT_NEAR(glm::dot(near[0].forward, HEADING), 1.0, 1e-12);
    EXPECT_NEAR(glm::dot(near[0].right, RIGHT), 1.0, 1e-12);

    // 600 m to the last bit: step back from a rounding that lands just above.
    double metres = 600.0;
    DVec3 at600 = at_distance(SITE, metres);
    while (ground_distance_m(at600, SITE) > 600.0) at600 = at_distance(SITE, metres = std::nextafter(metres, 0.0));
    ASSERT_NEAR(metres, 600.0, 1e-6);
    DVec3 beyond = at_distance(SITE, 600.1);
    EXPECT_EQ(walkable_surfaces_near(std::vector{building(BuildingKind::Compressor, at600)}, SITE, 10, flat, true).size(), 1u);
    EXPECT_TRUE(walkable_surfaces_near(std::vector{building(BuildingKind::Compressor, beyond)}, SITE, 10, flat, true).empty());

    Building ghost = building(BuildingKind::Warehouse);
    ghost.state.tag = static_cast<BuildingState::Tag>(0);
    EXPECT_TRUE(is_placement_ghost(ghost));
    std::vector<Building> none = {ghost, building(BuildingKind::Reactor)};
    EXPECT_TRUE(walkable_surfaces_near(none, SITE, 10, flat, false).empty());
    // A construction site is not a ghost.
    Building site = Building::create(BuildingKind::Extractor, SITE, HEADING, BuildingState::construction(0.2f));
    EXPECT_EQ(walkable_surfaces_near(std::vector{site}, SITE, 10, flat, false).size(), 1u);
}

TEST(WalkableSurfaces, HeightAlongTheDeck) {
    Terrain flat = Terrain::flat_terrain();
    auto surfaces = walkable_surfaces_near(std::vector{building(BuildingKind::Extractor)}, SITE, 100, flat, false);
    ASSERT_EQ(surfaces.size(), 1u);
    KindScale k = kind_scale(BuildingKind::Extractor);
    const double z = 4.3f, h = 0.64f;
    // The deck falls 3 m (vertical scale) over 8.45 m (horizontal scale) from 0.45 m inside the anchor.
    auto expected = [&](double outward) {
        return 0.05 + h * k.vertical - 3.0 * k.vertical * (0.45 * k.horizontal + outward) / (8.45 * k.horizontal);
    };
    for (double outward : {-5.9, 0.0, 2.0, 8.0 * k.horizontal - 0.01}) {
        SCOPED_TRACE(outward);
        auto got = surface_height_at(surfaces, local_point(z * k.horizontal + outward, 0.3));
        ASSERT_TRUE(got);
        EXPECT_NEAR(*got, expected(outward), 1e-3);
    }
    EXPECT_FALSE(surface_height_at(surfaces, local_point(z * k.horizontal - 6.1, 0.0)));
    EXPECT_FALSE(surface_height_at(surfaces, local_point(z * k.horizontal + 8.0 * k.horizontal + 0.1, 0.0)));
    EXPECT_FALSE(surface_height_at(surfaces, local_point(z * k.horizontal + 2.0, 1.2f * k.horizontal + 0.05)));
    EXPECT_FALSE(surface_height_at({}, SITE));
}

TEST(WalkableSurfaces, OverlappingDecksGiveTheHigher) {
    Terrain flat = Terrain::flat_terrain();
    auto low = walkable_surfaces_near(std::vector{building(BuildingKind::Fabricator)}, SITE, 100, flat, false);
    auto high = walkable_surfaces_near(std::vector{building(BuildingKind::Extractor)}, SITE, 100, flat, false);
    std::vector<WalkableSurface> both = low;
    both.insert(both.end(), high.begin(), high.end());
    DVec3 p = local_point(6.0, 0.0);
    auto a = surface_height_at(low, p);
    auto b = surface_height_at(high, p);
    ASSERT_TRUE(a && b);
    ASSERT_NE(*a, *b);
    EXPECT_EQ(surface_height_at(both, p), std::max(*a, *b));
}

TEST(Gates, GateAtDepthAndWidth) {
    const double hs = 1.0;
    const double anchor = 3.55;  // Compressor ramp 0
    struct Case {
        double along, lateral;
        std::optional<size_t> gate;
    } cases[] = {
        {anchor + 2.9, 0.0, 0}, {anchor - 2.9, 0.0, 0},     {anchor + 3.1, 0.0, std::nullopt},
        {anchor, 1.1, 0},       {anchor, -1.2, std::nullopt}, {-anchor, 0.0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.along);
        EXPECT_EQ(gate_at(BuildingKind::Compressor, SITE, HEADING, hs, local_point(c.along, c.lateral)), c.gate);
    }
    EXPECT_EQ(gate_at(BuildingKind::Reactor, SITE, HEADING, hs, SITE), std::nullopt);
    // The Warehouse's back row: gate 4 + i.
    EXPECT_EQ(gate_at(BuildingKind::Warehouse, SITE, HEADING, hs, local_point(-3.9 - 1.0, 1.7)), 6u);
    // Farther than 40 m from the building: none, even on a stretched ramp.
    EXPECT_EQ(gate_at(BuildingKind::Compressor, SITE, HEADING, 12.0, local_point(anchor * 12.0, 0.0)), std::nullopt);
}

TEST(Gates, OccupiedZonesAndOverlaps) {
    const double hs = 1.0;
    auto mask = [&](BuildingKind k, double along, double lateral, double scale = 1.0) {
        DVec3 p = local_point(along, lateral);
        return occupied_gates(k, SITE, HEADING, scale, std::span<const DVec3>(&p, 1));
    };
    EXPECT_EQ(mask(BuildingKind::Compressor, 3.55 + 9.9, 0.0), 1);
    EXPECT_EQ(mask(BuildingKind::Compressor, 3.55 + 10.1, 0.0), 0);
    EXPECT_EQ(mask(BuildingKind::Compressor, 3.55 - 6.9, 0.0), 1);
    EXPECT_EQ(mask(BuildingKind::Compressor, 3.55 - 7.1, 0.0), 0);
    EXPECT_EQ(mask(BuildingKind::Compressor, 3.55, 1.15 + 1.15), 1);
    EXPECT_EQ(mask(BuildingKind::Compressor, 3.55, 1.15 + 1.25), 0);
    EXPECT_EQ(mask(BuildingKind::Reactor, 0.0, 0.0), 0);
    // Between two front ports of a Warehouse a unit stands in both zones.
    EXPECT_EQ(mask(BuildingKind::Warehouse, 3.9 + 1.0, -3.4), 0b11);
    // Near the middle of an Electrolyzer both ramps' zones reach; with a small scale both gates
    // of a TessFactory are within 3 m and gate_at names the first.
    EXPECT_EQ(mask(BuildingKind::Electrolyzer, 0.0, 0.0), 0b11);
    EXPECT_EQ(mask(BuildingKind::TessFactory, 0.0, 0.0, 0.3), 0b11);
    EXPECT_EQ(gate_at(BuildingKind::TessFactory, SITE, HEADING, 0.3, SITE), 0u);
    // Several positions, one beyond 40 m, which is passed over.
    std::vector<DVec3> units = {local_point(-3.9 - 2.0, 5.1), local_point(3.9 + 2.0, -5.1), local_point(45.0, 0.0)};
    EXPECT_EQ(occupied_gates(BuildingKind::Warehouse, SITE, HEADING, hs, units), (1 << 7) | (1 << 0));
    DVec3 far = local_point(3.55 * 12.0, 0.0);
    EXPECT_EQ(occupied_gates(BuildingKind::Compressor, SITE, HEADING, 12.0, std::span<const DVec3>(&far, 1)), 0);
}

TEST(Gates, PointOnRampFollowsTheVisitsPort) {
    const double hs = 1.0;
    auto visit = [](const DVec3& pos, const DVec3& target, uint8_t side, double offset) {
        return PortVisit{pos, target, side, offset};
    };
    // Front port at offset −1.7 maps to ramp 1; a back port at offset 1.7 (negated) to ramp 5.
    std::vector<PortVisit> visits = {
        visit(local_point(3.9 + 2.0, -1.7), SITE, 0, -1.7),
        visit(local_point(-3.9 - 2.0, -1.7), SITE, 1, 1.7),
    };
    EXPECT_EQ(point_on_ramp(BuildingKind::Warehouse, SITE, HEADING, hs, visits), (1 << 1) | (1 << 5));
    // A visit whose target lies 1.1 m from the building belongs to another one; 0.9 m still counts.
    std::vector<PortVisit> other = {visit(local_point(3.9 + 2.0, -1.7), at_distance(SITE, 1.1), 0, -1.7)};
    EXPECT_EQ(point_on_ramp(BuildingKind::Warehouse, SITE, HEADING, hs, other), 0);
    other[0].anchor = at_distance(SITE, 0.9);
    EXPECT_EQ(point_on_ramp(BuildingKind::Warehouse, SITE, HEADING, hs, other), 1 << 1);
    // Standing away from its port's ramp: no bit, even on another ramp's zone.
    std::vector<PortVisit> elsewhere = {visit(local_point(3.9 + 2.0, 5.1), SITE, 0, -1.7)};
    EXPECT_EQ(point_on_ramp(BuildingKind::Warehouse, SITE, HEADING, hs, elsewhere), 0);
    // A back visit to a kind with no back ramp, and a Reactor, give nothing.
    std::vector<PortVisit> back = {visit(local_point(-3.55 - 2.0, 0.0), SITE, 1, 0.0)};
    EXPECT_EQ(point_on_ramp(BuildingKind::Compressor, SITE, HEADING, hs, back), 0);
    EXPECT_EQ(point_on_ramp(BuildingKind::Reactor, SITE, HEADING, hs, visits), 0);
}
