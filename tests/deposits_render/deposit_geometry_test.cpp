// Deposit patch geometry: drawn up to 80 km, detailed within 2,600 m for the first 256, simple
// beyond, at most 8,192 deposits; vertex and index counts per patch; the remaining share; the
// positional cache (a reorder rebuilds only the changed positions, an unchanged list nothing,
// a dropped cache everything).

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "deposits_render/deposit_geometry.h"

namespace vesk::deposits_render {
namespace {

// A direction of length 1, not a position: it is multiplied by R plus a height wherever a point is
// needed.
const DVec3 DEPOSIT_GEOMETRY_FOCUS{0.0, 1.0, 0.0};

// A deposit `metres` east of the focus.
Deposit deposit_at(double metres, double radius = 8.0, float max = 100.0f, float amount = 50.0f) {
    Deposit d;
    const DVec3 east = tangent_basis(DEPOSIT_GEOMETRY_FOCUS).east;
    // Arc length over radius gives the angle, and turning the focus towards east by that angle
    // keeps the ground distance exact even at several kilometres.
    const double a = metres / R;
    d.normal = normalize(DEPOSIT_GEOMETRY_FOCUS * std::cos(a) + east * std::sin(a));
    d.radius_m = radius;
    d.max = max;
    d.amount = amount;
    return d;
}

// Keeps the return value of update() beside the geometry it filled.
struct Drawn {
    bool drawn;
    DepositGeometry g;
};

// Each call starts with a new DepositGeometry, so no cached patch carries over. The eye is placed
// straight above the focus at the given distance.
Drawn run(const std::vector<Deposit>& deposits, double distance = 500.0) {
    Drawn d{false, {}};
    d.drawn = d.g.update(deposits, Terrain::flat_terrain(), DEPOSIT_GEOMETRY_FOCUS, distance, DEPOSIT_GEOMETRY_FOCUS * (R + distance));
    return d;
}

TEST(DepositGeometry, DrawnUpTo80Kilometres) {
    const std::vector<Deposit> one{deposit_at(0.0)};
    // The limit is inclusive: exactly 80,000 m still draws, 0.1 m more does not. An empty list
    // draws nothing at any of these heights.
    EXPECT_TRUE(run(one, 80'000.0).drawn);
    EXPECT_FALSE(run(one, 80'000.1).drawn);
    EXPECT_FALSE(run({}, 100.0).drawn);
}

TEST(DepositGeometry, DetailedAndSimplePatchSizes) {
    const Drawn detailed = run({deposit_at(100.0)});
    EXPECT_EQ(detailed.g.vertices.size(), DETAILED_VERTICES);
    EXPECT_EQ(detailed.g.indices.size(), DETAILED_INDICES);
    EXPECT_EQ(DETAILED_VERTICES, 231u);
    EXPECT_EQ(DETAILED_INDICES, 924u);
    const Drawn simple = run({deposit_at(5'000.0)});
    // A simple patch is a centre with 10 rim points, joined by 10 triangles of 3 indices.
    EXPECT_EQ(simple.g.vertices.size(), 11u);
    EXPECT_EQ(simple.g.indices.size(), 30u);
    // The worst case is 256 detailed and 7,936 simple patches: 256 * 231 + 7,936 * 11 = 146,432
    // vertices of 48 bytes. The indices come to 256 * 924 + 7,936 * 30 = 474,624, at 4 bytes each.
    EXPECT_EQ(VERTEX_CAPACITY * sizeof(DepositVertex), 7'028'736u);
    EXPECT_EQ(INDEX_CAPACITY * sizeof(uint32_t), 1'898'496u);
    // An index past the end would make the GPU read outside the patch's vertices.
    for (const Drawn* d : {&detailed, &simple})
        for (uint32_t i : d->g.indices) EXPECT_LT(i, d->g.vertices.size());
}

TEST(DepositGeometry, ModeByDistanceAndByTheFirst256) {
    EXPECT_EQ(run({deposit_at(2'599.9)}).g.detailed, 1u);
    EXPECT_EQ(run({deposit_at(2'600.1)}).g.simple, 1u);
    std::vector<Deposit> near(300, deposit_at(1'000.0));
    // The farthest of the 300 is 1,495 m away, well inside 2,600 m, so only the count limit can
    // make the last 44 simple.
    for (size_t i = 0; i < near.size(); ++i) near[i] = deposit_at(5.0 * static_cast<double>(i));
    const Drawn d = run(near);
    EXPECT_EQ(d.g.detailed, 256u);
    EXPECT_EQ(d.g.simple, 44u);
    // The detailed places go by position in the list: entry 255 is the last to get one.
    EXPECT_EQ(d.g.meshes[255].simple, 0);
    EXPECT_EQ(d.g.meshes[256].simple, 1);
    EXPECT_EQ(d.g.vertices.size(), 256u * 231u + 44u * 11u);
    EXPECT_EQ(d.g.indices.size(), 256u * 924u + 44u * 30u);
}

TEST(DepositGeometry, AtMost8192Deposits) {
    std::vector<Deposit> many(9'000);
    // All of them lie beyond 2,600 m and are simple; the 808 past the limit get no mesh.
    for (size_t i = 0; i < many.size(); ++i) many[i] = deposit_at(3'000.0 + static_cast<double>(i));
    const Drawn d = run(many);
    EXPECT_EQ(d.g.detailed + d.g.simple, 8'192u);
    EXPECT_EQ(d.g.meshes.size(), 8'192u);
    EXPECT_LE(d.g.vertices.size(), VERTEX_CAPACITY);
    EXPECT_LE(d.g.indices.size(), INDEX_CAPACITY);
}

TEST(DepositGeometry, RemainingShareColoursEveryVertex) {
    // The share is amount over max held between 0 and 1: 150 of 100 gives 1 and -5 gives 0. A max
    // of 0 gives 0 instead of a division by zero.
    const struct {
        float max, amount, share;
    } cases[] = {{100.0f, 50.0f, 0.5f}, {0.0f, 10.0f, 0.0f}, {100.0f, 150.0f, 1.0f}, {100.0f, -5.0f, 0.0f}};
    for (const auto& c : cases) {
        const Drawn d = run({deposit_at(100.0, 8.0, c.max, c.amount)});
        for (const DepositVertex& v : d.g.vertices) ASSERT_EQ(v.color_left.w, c.share) << c.max << " " << c.amount;
    }
    const Drawn ice = run({[] { Deposit d = deposit_at(100.0); d.kind = DepositKind::Ice; return d; }()});
    EXPECT_EQ(glm::vec3(ice.g.vertices[0].color_left), glm::vec3(0.07f, 0.35f, 0.65f));
}

TEST(DepositGeometry, RingsAndLiftsOnFlatGround) {
    Terrain flat = Terrain::flat_terrain();
    flat.flat_height = 3.0;
    DepositGeometry g;
    const DVec3 eye = DEPOSIT_GEOMETRY_FOCUS * R;
    // At 4,000 m the second deposit is simple, so one update yields both patch types, the simple
    // one starting at vertex 231.
    ASSERT_TRUE(g.update(std::vector<Deposit>{deposit_at(0.0), deposit_at(4'000.0)}, flat, DEPOSIT_GEOMETRY_FOCUS, 500.0, eye));
    // Vertices are stored relative to the eye in single precision; adding the eye back in double
    // gives the distance from the planet's centre.
    const auto radius = [&](const DepositVertex& v) { return glm::length(DVec3(glm::vec3(v.pos_kind)) + eye); };
    // The ground is 3 m high, so the lifts are 0.5 m for the detailed centre, 0.56 m for its ring
    // and 1.1 m for the simple patch. The tolerance of 0.01 m is small enough to tell the first
    // two apart.
    EXPECT_NEAR(radius(g.vertices[0]), R + 3.5, 0.01);           // detailed centre
    EXPECT_NEAR(radius(g.vertices[101]), R + 3.56, 0.01);        // first ring point
    EXPECT_EQ(g.vertices[101].pos_kind.w, 1.0f);
    EXPECT_EQ(g.vertices[100].pos_kind.w, 0.0f);
    EXPECT_EQ(g.vertices[230].normal_frac.w, 1.0f);              // the ring closes
    EXPECT_NEAR(radius(g.vertices[231]), R + 4.1, 0.01);         // simple centre
    EXPECT_NEAR(radius(g.vertices[232]), R + 4.1, 0.01);         // its rim, the same radius
}

TEST(DepositGeometry, CacheIsPositional) {
    std::vector<Deposit> list{deposit_at(10.0), deposit_at(20.0), deposit_at(30.0), deposit_at(40.0)};
    DepositGeometry g;
    const Terrain flat = Terrain::flat_terrain();
    const DVec3 eye = DEPOSIT_GEOMETRY_FOCUS * (R + 500.0);
    g.update(list, flat, DEPOSIT_GEOMETRY_FOCUS, 500.0, eye);
    EXPECT_EQ(g.rebuilt, 4u);
    list[2].amount = 3.0f;  // amounts are not cached
    g.update(list, flat, DEPOSIT_GEOMETRY_FOCUS, 500.0, eye);
    EXPECT_EQ(g.rebuilt, 0u);
    // Vertex 462 is the first of the third patch, and 3 of 100 gives 0.03: the share is refreshed
    // even though nothing was rebuilt.
    EXPECT_EQ(g.vertices[2 * 231].color_left.w, 0.03f);
    std::swap(list[1], list[3]);
    g.update(list, flat, DEPOSIT_GEOMETRY_FOCUS, 500.0, eye);
    // Positions 1 and 3 now hold other deposits than before, while 0 and 2 match their cached
    // entries.
    EXPECT_EQ(g.rebuilt, 2u);
    list[0].radius_m = 9.0;
    g.update(list, flat, DEPOSIT_GEOMETRY_FOCUS, 500.0, eye);
    EXPECT_EQ(g.rebuilt, 1u);
    // The cache stands on one world's ground: once dropped (as leaving a game does), the next
    // world's ground under the same list builds every position anew, on that ground.
    Terrain other = flat;
    other.flat_height = 3.0;
    g.forget_ground();
    EXPECT_TRUE(g.vertices.empty());
    g.update(list, other, DEPOSIT_GEOMETRY_FOCUS, 500.0, eye);
    EXPECT_EQ(g.rebuilt, 4u);
    // A geometry that has no cache serves as the reference: any patch left from the old ground
    // would differ from it by the 3 m of height.
    DepositGeometry fresh;
    fresh.update(list, other, DEPOSIT_GEOMETRY_FOCUS, 500.0, eye);
    ASSERT_EQ(g.vertices.size(), fresh.vertices.size());
    for (size_t i = 0; i < fresh.vertices.size(); ++i) EXPECT_EQ(g.vertices[i].pos_kind, fresh.vertices[i].pos_kind) << i;
}

}  // namespace
}  // namespace vesk::deposits_render
