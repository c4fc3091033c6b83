// The ground renderers inside the game: the obstacle cylinders stand on the scripted walls,
// never on a building's own circle, which would hide the building and the units at its ports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "app/app_fixture.h"
#include "app/app_state.h"
#include "app/render/ground_renderers.h"
#include "core/env.h"
#include "geo/sphere.h"
#include "obstacles/obstacle_renderer.h"
#include "simulation/simulation.h"

using namespace vesk;

namespace {

// Units per side of the started world: none (an ordinary game, no wall) or one (the wall of
// five circles between the two sides).
class GroundRenderersFixture : public test::HiddenWindowState, public testing::WithParamInterface<int> {
protected:
    GroundRenderersFixture() : HiddenWindowState("ground_renderers") {}
    env::Override per_side{"VESK_PERSIDE", std::to_string(GetParam())};
};

// The point `east` and `north` metres from the camera's focus.
DVec3 near_focus(const AppState& s, double east, double north) {
    const auto basis = tangent_basis(s.camera.focus);
    return offset_on_sphere(s.camera.focus, basis.east, basis.north, east / R, north / R);
}

bool cylinder_at(const obstacles::ObstacleRenderer& r, const DVec3& centre) {
    return std::ranges::any_of(std::span(r.records.data(), r.count), [&](const obstacles::ObstacleInstance& i) {
        return glm::distance(glm::vec3(i.up_in), glm::vec3(centre)) < 1e-6f;
    });
}

// The cylinders stand on exactly these circles, in this order.
void expect_cylinders_on(const AppState& s, const std::vector<Circle>& circles) {
    const auto& cylinders = *s.ground_effects.obstacles;
    ASSERT_EQ(cylinders.count, circles.size());
    const DVec3 eye = s.camera.eye();
    for (size_t i = 0; i < circles.size(); ++i) {
        const Circle& c = circles[i];
        const glm::vec3 foot(c.centre * (R + s.terrain->height_at(c.centre)) - eye);
        const glm::vec4& got = cylinders.records[i].pos_scale;
        EXPECT_NEAR(glm::distance(glm::vec3(got), foot), 0.0f, 0.05f) << i;
        EXPECT_FLOAT_EQ(got.w, static_cast<float>(c.radius * R)) << i;
    }
}

TEST_P(GroundRenderersFixture, CylindersStandOnTheScriptedWallsAndNeverOnABuilding) {
    AppState& s = build(96, 64);
    s.start_world(false);
    ASSERT_TRUE(s.sim && s.terrain && s.ground_effects.obstacles);
    const std::vector<Circle> wall = s.sim->pre_obstacles;
    ASSERT_EQ(wall.size(), GetParam() == 0 ? 0u : 5u);
    EXPECT_EQ(s.ground_effects.obstacles->capacity, std::max<size_t>(wall.size(), 1));

    // The headquarters is finished; a reactor is still being built.
    const DVec3 hq = near_focus(s, 60.0, 0.0);
    s.sim->add_building(Building::create(BuildingKind::MainBase, hq, tangent_basis(hq).north,
                                         BuildingState::operational()));
    const DVec3 site = near_focus(s, -60.0, 0.0);
    s.sim->add_building(Building::create(BuildingKind::Reactor, site, tangent_basis(site).north,
                                         BuildingState::construction(0.0f)));
    WorldSnapshot snap = s.sim->snapshot();
    ASSERT_GT(snap.obstacles.size(), wall.size());  // the headquarters steers the units
    app::update_obstacles(s, snap);
    EXPECT_FALSE(cylinder_at(*s.ground_effects.obstacles, hq));
    expect_cylinders_on(s, wall);

    // A wall laid by a script after the buildings' circles still stands, and a second
    // finished building gets no cylinder either.
    const Circle later{near_focus(s, -80.0, 60.0), 8.0 / R};
    s.sim->post_obstacles = {later};
    const DVec3 reactor = near_focus(s, 80.0, -60.0);
    s.sim->add_building(Building::create(BuildingKind::Reactor, reactor, tangent_basis(reactor).north,
                                         BuildingState::operational()));
    snap = s.sim->snapshot();
    std::vector<Circle> walls = wall;
    walls.push_back(later);
    EXPECT_EQ(app::wall_circles(snap), walls);
    app::new_obstacle_renderer(s, walls.size());  // as a world start with these walls
    ASSERT_TRUE(s.ground_effects.obstacles);
    app::update_obstacles(s, snap);
    expect_cylinders_on(s, walls);
    EXPECT_FALSE(cylinder_at(*s.ground_effects.obstacles, hq));
    EXPECT_FALSE(cylinder_at(*s.ground_effects.obstacles, reactor));
}

INSTANTIATE_TEST_SUITE_P(UnitsPerSide, GroundRenderersFixture, testing::Values(0, 1));

}  // namespace
