#include "demo_gates/gate_stand.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "core/env.h"
#include "geo/sphere.h"

namespace vesk::demo_gates {
namespace {

DVec3 dvec(const Vec3& v) { return {v[0], v[1], v[2]}; }

// A plane tilted `rise_east` metres per metre east and `rise_north` per metre north of the site.
std::function<double(const Vec3&)> tilted(const Vec3& site, double rise_east, double rise_north) {
    const DVec3 s = dvec(site);
    const TangentBasis t = tangent_basis(s);
    return [=](const Vec3& p) {
        const DVec3 d = (dvec(p) - s) * PLANET_RADIUS_M;
        return rise_east * glm::dot(d, t.east) + rise_north * glm::dot(d, t.north);
    };
}

TEST(GateStand, DownhillIsTheNegatedGradientOrEastOnLevelGround) {
    const Vec3 site = {0.3, 0.5, std::sqrt(1.0 - 0.34)};
    const TangentBasis t = tangent_basis(dvec(site));
    struct Case {
        double rise_east, rise_north;
        DVec3 expected;
    };
    const Case cases[] = {
        {0.2, 0.0, -t.east},
        {0.0, -0.1, t.north},
        {0.3, 0.4, -(0.6 * t.east + 0.8 * t.north)},
        {0.0, 0.0, t.east},
    };
    for (const Case& c : cases) {
        const DVec3 d = dvec(downhill_at(site, tilted(site, c.rise_east, c.rise_north)));
        EXPECT_NEAR(glm::length(d - c.expected), 0.0, 1e-6) << c.rise_east << "," << c.rise_north;
    }
}

TEST(GateStand, WorldStartRemembersTheSiteAndTheObserversPoints) {
    const Vec3 site = {0.0, 0.0, 1.0};
    GateStand g;
    g.p1 = {1.0, 0.0, 0.0};
    const Vec3 east = {1.0, 0.0, 0.0};
    remember_gate_stand_site(g, site, east, tilted(site, 0.0, 0.25));
    EXPECT_EQ(g.site, site);
    EXPECT_EQ(g.east, east);
    EXPECT_NEAR(ground_distance_m(g.p2, site), 41.0, 1e-4);
    EXPECT_NEAR(ground_distance_m(g.p3, site), 15.0, 1e-4);
    const TangentBasis t = tangent_basis(dvec(site));
    EXPECT_LT(glm::dot(dvec(g.p2) - dvec(site), t.north), 0.0) << "down the slope: south";
    EXPECT_EQ(g.p1, (Vec3{1.0, 0.0, 0.0})) << "the model's point stays as it was";
}

TEST(GateStand, SwitchesNeedTheStandForTheWatch) {
    struct Case {
        std::optional<std::string> stand, watch;
        bool enabled, watching;
    };
    const Case cases[] = {
        {"1", std::nullopt, true, false},
        {"", "", true, true},
        {std::nullopt, "1", false, false},
    };
    for (const Case& c : cases) {
        env::Override stand("VESK_GATESTAND", c.stand);
        env::Override watch("VESK_GATEWATCH", c.watch);
        env::Override dir("VESK_GATEDIR", std::nullopt);
        const GateStand g = GateStand::from_env();
        EXPECT_EQ(g.enabled, c.enabled);
        EXPECT_EQ(g.watch, c.watching);
        EXPECT_EQ(g.dir, "works/screenshots/gatestand");
    }
}

}  // namespace
}  // namespace vesk::demo_gates
