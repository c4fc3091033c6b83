// The ground renderers inside the game: the obstacle cylinders of a started world stand on
// every circle the units steer around, not only on the wall laid at world creation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include "app/app_fixture.h"
#include "app/app_state.h"
#include "app/render/ground_renderers.h"
#include "geo/sphere.h"
#include "obstacles/obstacle_renderer.h"
#include "simulation/simulation.h"

using namespace vesk;

namespace {

class GroundRenderersFixture : public test::HiddenWindowState {
protected:
    GroundRenderersFixture() : HiddenWindowState("ground_renderers") {}
};

TEST_F(GroundRenderersFixture, ObstacleCylindersStandOnEveryObstacleCircle) {
    AppState& s = build(96, 64);
    s.start_world(false);
    ASSERT_TRUE(s.sim && s.terrain);
    // An Operational building is an obstacle of its own, listed after the wall.
    const DVec3 site = offset_on_sphere(s.camera.focus, tangent_basis(s.camera.focus).east,
                                        tangent_basis(s.camera.focus).north, 60.0 / R, 0.0);
    s.sim->add_building(Building::create(BuildingKind::Reactor, site, tangent_basis(site).north,
                                         BuildingState::operational()));
    const WorldSnapshot snap = s.sim->snapshot();
    ASSERT_GT(snap.obstacles.size(), snap.pre_obstacles.size());
    app::new_obstacle_renderer(s, snap.obstacles.size());  // as a world start with this many
    ASSERT_TRUE(s.ground_effects.obstacles);

    app::update_obstacles(s, snap);
    const auto& cylinders = *s.ground_effects.obstacles;
    ASSERT_EQ(cylinders.count, snap.obstacles.size());
    ASSERT_EQ(cylinders.records.size(), snap.obstacles.size());
    const DVec3 eye = s.camera.eye();
    for (size_t i = 0; i < snap.obstacles.size(); ++i) {
        const Circle& c = snap.obstacles[i];
        const glm::vec3 foot(c.centre * (R + s.terrain->height_at(c.centre)) - eye);
        const glm::vec4& got = cylinders.records[i].pos_scale;
        EXPECT_NEAR(glm::distance(glm::vec3(got), foot), 0.0f, 0.05f) << i;
        EXPECT_FLOAT_EQ(got.w, static_cast<float>(c.radius * R)) << i;
    }
    const auto reactor_radius = static_cast<float>(spec(BuildingKind::Reactor).radius_m);
    EXPECT_TRUE(std::ranges::any_of(cylinders.records, [&](const obstacles::ObstacleInstance& r) {
        return std::abs(r.pos_scale.w - reactor_radius) < 1e-3f &&
               glm::distance(glm::vec3(r.up_in), glm::vec3(site)) < 1e-6f;
    }));
}

}  // namespace
