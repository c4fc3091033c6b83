// Production bars on the CPU: size and fades by eye distance, the distance limits, the kinds
// without bars, the fill clamp and the 256 cap.

#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "bars/bar_instances.h"

namespace vesk::bars {
namespace {

const Terrain FLAT = Terrain::flat_terrain();
// A unit vector, so multiplying it by a distance from the planet's centre gives a position above
// this spot.
const DVec3 BAR_INSTANCES_SITE = normalize(DVec3(0.3, 0.25, 0.9));

SnapshotBuilding producing(BuildingKind kind, float progress) {
    SnapshotBuilding b;
    b.kind = kind;
    b.normal = BAR_INSTANCES_SITE;
    b.production = progress;
    return b;
}

// Rebuilds the expected anchor: ground radius, plus the building's height or the style's minimum,
// whichever is larger, plus 2.5 m. It dereferences bar_style, so the kind must be one that has a
// bar.
DVec3 anchor_of(BuildingKind kind) {
    return BAR_INSTANCES_SITE * (R + std::max<double>(spec(kind).height_m, bar_style(kind)->min_height_m) + 2.5);
}

// The eye `metres` from the kind's anchor, out along the ground's east.
DVec3 eye_from(BuildingKind kind, double metres) { return anchor_of(kind) + tangent_basis(BAR_INSTANCES_SITE).east * metres; }

// The default camera distance of 500 lies inside the 2000 limit, leaving the eye distance to
// decide.
std::vector<BarInstance> bars_of(std::vector<SnapshotBuilding> list, const DVec3& eye, double camera_distance = 500.0) {
    std::vector<BarInstance> out;
    build_bars(out, list, FLAT, eye, camera_distance);
    return out;
}

TEST(BarInstances, WidthAndAlphaByDistance) {
    struct Case {
        double metres;
        bool shown;
        float width;
        float alpha;
    };
    const BuildingKind f = BuildingKind::TessFactory;
    for (const Case c : {Case{200.0, true, 16.0f, 1.0f}, Case{30.0, true, 9.0f, 0.8738f}, Case{1150.0, true, 16.0f, 0.5f},
                         Case{1401.0, false, 0, 0}, Case{15.0, false, 0, 0}}) {
        const auto out = bars_of({producing(f, 0.5f)}, eye_from(f, c.metres));
        ASSERT_EQ(out.size(), c.shown ? 1u : 0u) << c.metres;
        // With no bar there is no out[0] to read.
        if (!c.shown) continue;
        // In misc, x carries progress, y alpha, z width and w the colour scheme.
        EXPECT_NEAR(out[0].misc.z, c.width, 1e-3f) << c.metres;
        EXPECT_NEAR(out[0].misc.y, c.alpha, 1e-3f) << c.metres;
        EXPECT_EQ(out[0].misc.x, 0.5f);
        EXPECT_EQ(out[0].misc.w, 0.0f);  // the factory's orange scheme
    }
    // The eye stays at 200 m, so only the camera distance can drop the bar; 2000 itself is still
    // accepted.
    EXPECT_TRUE(bars_of({producing(f, 0.5f)}, eye_from(f, 200.0), 2001.0).empty());
    EXPECT_EQ(bars_of({producing(f, 0.5f)}, eye_from(f, 200.0), 2000.0).size(), 1u);
}

TEST(BarInstances, ProgressAndKinds) {
    const BuildingKind f = BuildingKind::TessFactory;
    const DVec3 eye = eye_from(f, 200.0);
    EXPECT_EQ(bars_of({producing(f, 1.3f)}, eye)[0].misc.x, 1.0f);
    EXPECT_EQ(bars_of({producing(f, 0.0f)}, eye)[0].misc.x, 0.0f);
    // Zero progress draws an empty bar, whereas a negative value means no bar at all.
    EXPECT_TRUE(bars_of({producing(f, -1.0f)}, eye).empty());
    for (BuildingKind k : {BuildingKind::MainBase, BuildingKind::Reactor, BuildingKind::Warehouse}) {
        EXPECT_FALSE(bar_style(k)) << int(k);
        // These kinds have no style for anchor_of to read, so the factory's eye is reused.
        EXPECT_TRUE(bars_of({producing(k, 0.5f)}, eye).empty()) << int(k);
    }
    const auto pad = bars_of({producing(BuildingKind::LandingPad, 0.5f)}, eye);
    ASSERT_EQ(pad.size(), 1u);
    // The instance position is relative to the eye, so adding the eye back restores the distance
    // from the centre. Of the 6.5 m, 2.5 is the fixed gap and 4 the height.
    EXPECT_NEAR(glm::length(DVec3(pad[0].pos) + eye) - R, 6.5, 0.01);
    EXPECT_EQ(pad[0].misc.w, 7.0f);

    std::vector<SnapshotBuilding> many(300, producing(f, 0.5f));
    EXPECT_EQ(bars_of(many, eye).size(), MAX_BARS);
    EXPECT_EQ(MAX_BARS, 256u);
}

}  // namespace
}  // namespace vesk::bars
