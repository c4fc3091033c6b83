// The rock set near the camera: drawn up to 1,200 m, rebuilt only beyond the reuse
// tolerances, at most 6,000 rocks with casters only among them (within 143 m, at most 256),
// the instance values, and the VESK_ROCKDBG line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "scatter/render/rock_set.h"
#include "scatter/rocks.h"

namespace vesk::scatter {
namespace {

// Built on the first call and then shared by reference, so all tests here use the same flat
// ground.
const Terrain& rock_set_flat() {
    static const Terrain t = Terrain::flat_terrain();
    return t;
}

Camera rock_set_at(double distance) {
    Camera c;
    c.distance = distance;
    return c;
}

// Fixes the terrain, turns debugging off and passes no height probe, which leaves the camera as
// the only thing a test varies.
RockStep prepare(RockSet& set, const Camera& c) { return set.prepare(c, rock_set_flat(), false, nullptr); }

TEST(RockSet, DrawnUpTo1200Metres) {
    RockSet near_enough;
    // The limit itself still counts as near: 1,200.0 m builds and 1,200.5 m hides.
    EXPECT_EQ(prepare(near_enough, rock_set_at(1'200.0)), RockStep::Rebuilt);
    RockSet too_far;
    EXPECT_EQ(prepare(too_far, rock_set_at(1'200.5)), RockStep::Hidden);
    // Hiding a set that was never built does not build it.
    EXPECT_FALSE(too_far.built);
    // Zooming out keeps the set for a later return within the tolerances.
    EXPECT_EQ(prepare(near_enough, rock_set_at(1'300.0)), RockStep::Hidden);
    EXPECT_EQ(prepare(near_enough, rock_set_at(1'200.0)), RockStep::Kept);
}

TEST(RockSet, RebuildsOnlyBeyondTheTolerances) {
    const struct {
        const char* what;
        double distance;
        double pan_m;
        double ground;
        RockStep step;
    } cases[] = {{"same place", 100.0, 0.0, 0.0, RockStep::Kept},
                 {"zoom 100 to 129 m", 129.0, 0.0, 0.0, RockStep::Kept},
                 {"zoom 100 to 132 m", 132.0, 0.0, 0.0, RockStep::Rebuilt},
                 {"pan 270 m", 100.0, 270.0, 0.0, RockStep::Kept},
                 {"pan 290 m", 100.0, 290.0, 0.0, RockStep::Rebuilt},
                 {"ground 4 m higher", 100.0, 0.0, 4.0, RockStep::Kept},
                 {"ground 6 m higher", 100.0, 0.0, 6.0, RockStep::Rebuilt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts with a new set built at 100 m, so each change is measured from there
        // and not from the case before. The pairs bracket the limits: between 29 and 32 m of zoom,
        // 270 and 290 m of pan, 4 and 6 m of ground.
        RockSet set;
        const Camera first = rock_set_at(100.0);
        ASSERT_EQ(prepare(set, first), RockStep::Rebuilt);
        Camera next = rock_set_at(c.distance);
        // Steps east along the tangent by pan_m / R, the angle that covers pan_m on the ground,
        // and normalizes because the focus has to stay a unit vector.
        next.focus = normalize(first.focus + tangent_basis(first.focus).east * (c.pan_m / R));
        next.ground = c.ground;
        EXPECT_EQ(prepare(set, next), c.step);
    }
}

TEST(RockSet, AtMostTheCapacityWithCastersOnlyAmongThem) {
    RockSet crowded;
    prepare(crowded, rock_set_at(1'200.0));
    // From this far out more rocks are in range than fit, so the set is filled exactly to its
    // capacity.
    EXPECT_EQ(crowded.instances.size(), ROCK_CAPACITY);

    // Cut the set near the focus in the middle of its casters: only those before the cut cast.
    RockSet all;
    // Lifts the limit far above what 100 m can yield, so this set shows the full order of rocks
    // and casters.
    all.capacity = 1'000'000;
    prepare(all, rock_set_at(100.0));
    ASSERT_GE(all.near_rocks.size(), 4u);
    const RockCaster& middle = all.near_rocks[all.near_rocks.size() / 2];
    // Looks for the instance of the middle caster by its direction, narrowed to float because
    // instances store it that way. The loop has no end check: it relies on every caster being
    // among the instances.
    size_t cut = 0;
    while (glm::vec3(all.instances[cut].up_rot) != glm::vec3(middle.dir)) ++cut;
    RockSet capped;
    // Instances 0 to cut - 1 fit, so the middle caster is the first rock left out.
    capped.capacity = cut;
    prepare(capped, rock_set_at(100.0));
    EXPECT_EQ(capped.instances.size(), cut);
    // With 9 casters the middle one has index 4 and 4 come before it, which equals 9 / 2.
    EXPECT_EQ(capped.near_rocks.size(), all.near_rocks.size() / 2);
    for (const RockCaster& r : capped.near_rocks) {
        const bool drawn = std::any_of(capped.instances.begin(), capped.instances.end(),
                                       [&](const RockDraw& d) { return glm::vec3(d.up_rot) == glm::vec3(r.dir); });
        EXPECT_TRUE(drawn);
    }
}

TEST(RockSet, CastersAreTheDrawnRocksWithin143MetresInOrder) {
    RockSet set;
    const Camera c = rock_set_at(100.0);
    prepare(set, c);
    std::vector<RockCaster> expected;
    size_t far_ones = 0;
    // Repeats the walk that fills the set, with the same seed and angle: 1.4 times the query
    // angle, at most 1.5 radians, followed by its cosine. A change to either in the set has to be
    // made here too.
    walk(ROCK_SEED, c.focus, std::min(1.4 * rock_query_angle(100.0), 1.5), std::cos(std::min(1.4 * rock_query_angle(100.0), 1.5)),
         [&](const RockSample& s) {
             const double d = ground_distance_m(s.dir, c.focus);
             if (d >= 143.0) ++far_ones;
             // Takes the first casters in walk order, not the nearest ones, and 143 m itself is
             // already outside. A rock with radius_m 2 gives 0.9 and 1.4 as the last two values.
             if (d < 143.0 && expected.size() < ROCK_CASTER_MAX)
                 expected.push_back({s.dir, 0.0, static_cast<float>(0.45 * s.radius_m),
                                     static_cast<float>(0.7 * s.radius_m)});
         });
    EXPECT_GT(far_ones, 0u);  // rocks beyond 143 m are drawn but cast nothing
    ASSERT_EQ(set.near_rocks.size(), expected.size());
    EXPECT_LE(set.near_rocks.size(), ROCK_CASTER_MAX);
    for (size_t i = 0; i < expected.size(); ++i) {
        // Exact equality is fine, because both sides come from the same arithmetic on the same
        // samples.
        EXPECT_EQ(set.near_rocks[i].dir, expected[i].dir);
        EXPECT_EQ(set.near_rocks[i].radius, expected[i].radius);
        EXPECT_EQ(set.near_rocks[i].height, expected[i].height);
    }
}

TEST(RockSet, InstancesCarryPositionScaleTurnAndTint) {
    RockSet set;
    Terrain raised = Terrain::flat_terrain();
    // Lifts the ground by 7 m so that a position which ignored the terrain height would be wrong
    // by 7 m, far beyond the tolerance of 1 cm.
    raised.flat_height = 7.0;
    const Camera c = rock_set_at(100.0);
    set.prepare(c, raised, false, nullptr);
    std::vector<RockSample> samples;
    const double q = std::min(1.4 * rock_query_angle(100.0), 1.5);
    walk(ROCK_SEED, c.focus, q, std::cos(q), [&](const RockSample& s) { samples.push_back(s); });
    ASSERT_EQ(set.instances.size(), samples.size());
    // Checks every 97th rock. This works by index because the set keeps the order of the walk.
    for (size_t i = 0; i < samples.size(); i += 97) {
        const RockSample& s = samples[i];
        const RockDraw& d = set.instances[i];
        // Positions are relative to the focus. The subtraction happens in double and only the
        // small difference becomes float, which would otherwise lose too much precision at the
        // size of R.
        const glm::vec3 expected_pos((R + 7.0) * s.dir - c.focus * R);
        EXPECT_NEAR(glm::length(glm::vec3(d.pos_scale) - expected_pos), 0.0f, 1e-2f);
        EXPECT_EQ(d.pos_scale.w, static_cast<float>(s.radius_m));
        // The sample stores a fraction of a full turn, the instance radians: 0.25 becomes about
        // 1.571.
        EXPECT_EQ(d.up_rot.w, static_cast<float>(6.283185307179586 * s.rotation_fraction));
        EXPECT_GE(d.tint.r, 0.85f);
        EXPECT_LE(d.tint.r, 1.17f);
        // The shade goes equally into red, green and blue, so the range checked on red holds for
        // all three.
        EXPECT_EQ(d.tint, glm::vec4(glm::vec3(static_cast<float>(s.shade)), 1.0f));
    }
}

TEST(RockSet, DebugMeasuresTheCapAgainstTheTerrain) {
    RockSet set;
    // The probe answers 1.25 everywhere and the flat ground contributes no height, so the largest
    // gap is exactly 1.25.
    set.prepare(rock_set_at(100.0), rock_set_flat(), true, [](const DVec3&) { return std::optional<double>(1.25); });
    EXPECT_DOUBLE_EQ(set.largest_cap_gap, 1.25);
    EXPECT_EQ(rock_debug_line(12, 1.25),
              "ROCKDBG камней 12, МАКС завышение старой visible_surface_height над terrain = 1.25 м (столько парили)\n");
    // With no rocks the line is still complete, with two decimals and the closing newline.
    EXPECT_EQ(rock_debug_line(0, 0.0),
              "ROCKDBG камней 0, МАКС завышение старой visible_surface_height над terrain = 0.00 м (столько парили)\n");
}

}  // namespace
}  // namespace vesk::scatter
