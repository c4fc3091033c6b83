/*
 * Places units and buildings at chosen screen points, then asks the picking functions what a
 * pointer event at another point means. ground_at turns a screen point into a ground position,
 * PickingWorld stores it, and view() hands the arrays to the picking calls, so the expected
 * results follow from plain screen distances. A position matches its screen point only for the
 * camera that placed it. The answers are indices into the arrays or commands such as Select, Move
 * and Attack.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/env.h"
#include "picking/picking.h"

using namespace vesk;

namespace {

constexpr float PICKING_ASPECT = 1.0f;

// VESK_FOV is overridden before Camera::create and until the return, so a value set in the
// developer's environment cannot change the projection the screen distances rest on. Distance and
// target distance are made equal, which leaves no zoom still to be travelled.
Camera picking_camera_at(double distance) {
    env::Override fov("VESK_FOV", std::nullopt);
    Camera cam = Camera::create();
    cam.distance = cam.target_distance = distance;
    return cam;
}

// A small world: units by column, buildings, the selection count.
struct PickingWorld {
    Terrain terrain = Terrain::flat_terrain();
    std::vector<DVec3> normal;
    std::vector<uint8_t> faction;
    std::vector<uint8_t> life;
    std::vector<PickBuilding> buildings;
    uint64_t selected = 0;

    // Adds one entry to each of the three arrays, which must stay the same length: a unit's id is
    // its index in them, so the order of the calls sets the ids the tests expect.
    void unit(const DVec3& n, uint8_t f, uint8_t state = 0) {
        normal.push_back(n);
        faction.push_back(f);
        life.push_back(state);
    }
    // Take the view after the last unit or building is added, since a growing vector may move its
    // elements.
    PickWorld view() const { return PickWorld{normal, faction, life, buildings, selected, terrain}; }
};

// If the ray meets no ground, the test is marked as failed but goes on with the camera's focus, so
// no empty optional is read.
DVec3 ground_at(const Camera& cam, const Terrain& t, float x, float y) {
    auto g = cam.ground_under(PICKING_ASPECT, x, y, t);
    EXPECT_TRUE(g.has_value());
    return g.value_or(cam.focus);
}

}  // namespace

TEST(Picking, UnitSelectionRadius) {
    Camera cam = picking_camera_at(600.0);
    PickingWorld w;
    w.unit(ground_at(cam, w.terrain, 0.06f, 0.0f), 0);  // 0: outside 0.05
    w.unit(ground_at(cam, w.terrain, 0.0f, 0.04f), 0);  // 1: inside
    w.unit(ground_at(cam, w.terrain, 0.0f, 0.01f), 1);  // 2: nearest, but the enemy's
    // The dead unit lies exactly under the click, so it would win both picks below if the dead
    // were not skipped.
    w.unit(ground_at(cam, w.terrain, 0.0f, 0.0f), 0, UNIT_DEAD);
    auto world = w.view();
    // With own units only, the enemy at 0.01 is passed over and unit 1 at 0.04 wins. Without that
    // limit the nearer enemy, unit 2, does.
    EXPECT_EQ(picking::pick_unit(world, cam, 0.0f, 0.0f, PICKING_ASPECT, true, 0), 1u);
    EXPECT_EQ(picking::pick_unit(world, cam, 0.0f, 0.0f, PICKING_ASPECT, false, 0), 2u);
    EXPECT_FALSE(picking::pick_unit(world, cam, 0.5f, 0.5f, PICKING_ASPECT, false, 0).has_value());

    auto click = picking::pick(world, cam, pointer::Click{{0.0f, 0.0f}}, PICKING_ASPECT, 0, false);
    ASSERT_TRUE(click && std::holds_alternative<cmd::Select>(*click));
    EXPECT_EQ(std::get<cmd::Select>(*click).ids, std::vector<uint32_t>{1});
    EXPECT_FALSE(std::get<cmd::Select>(*click).additive);
    // The nearest unit is 0.54 away from this click, and a player's click on nothing clears the
    // selection.
    auto miss = picking::pick(world, cam, pointer::Click{{0.6f, 0.0f}}, PICKING_ASPECT, 0, false);
    ASSERT_TRUE(miss && std::holds_alternative<cmd::ClearSelection>(*miss));
}

TEST(Picking, EnemyJustOutsideAttackRadiusBecomesAMove) {
    Camera cam = picking_camera_at(600.0);
    PickingWorld w;
    // The enemy stands 0.03 from the first click, which is too far to attack, though a selection
    // would still reach that far.
    w.unit(ground_at(cam, w.terrain, 0.03f, 0.0f), 1);
    auto world = w.view();
    auto order = picking::order_at(world, cam, 0.0f, 0.0f, PICKING_ASPECT, 0);
    ASSERT_TRUE(order && std::holds_alternative<cmd::Move>(*order));
    // The screen centre looks at the focus, so the move must end there and not at the enemy's
    // position.
    EXPECT_LT(ground_distance_m(std::get<cmd::Move>(*order).target, cam.focus), 0.5);

    // Now the click is only 0.015 from the enemy, and the same unit is attacked.
    auto attack = picking::order_at(world, cam, 0.03f, 0.015f, PICKING_ASPECT, 0);
    ASSERT_TRUE(attack && std::holds_alternative<cmd::Attack>(*attack));
    EXPECT_EQ(std::get<cmd::Attack>(*attack).enemy, 0u);

    // Own units are never attacked; a right click on them moves there.
    auto own = picking::order_at(world, cam, 0.03f, 0.0f, PICKING_ASPECT, 1);
    ASSERT_TRUE(own && std::holds_alternative<cmd::Move>(*own));
}

TEST(Picking, FarSideIsNeverPicked) {
    Camera cam = picking_camera_at(24'000'000.0);
    PickingWorld w;
    w.unit(-cam.focus, 0);  // straight behind the globe: projects to the screen centre
    // It belongs to the enemy and has health left, so nothing but its place behind the globe can
    // rule it out.
    w.buildings.push_back({-cam.focus, 1, BuildingKind::MainBase, 100.0f});
    auto world = w.view();
    EXPECT_FALSE(picking::pick_unit(world, cam, 0.0f, 0.0f, PICKING_ASPECT, false, 0).has_value());
    EXPECT_FALSE(picking::pick_building(world, cam, 0.0f, 0.0f, PICKING_ASPECT, 0).has_value());
    // The box covers the whole screen and the viewer is a spectator, the widest choice there is.
    // It still yields a Select, with no ids.
    auto box = picking::pick(world, cam, pointer::Rect{false, {-1.0f, -1.0f}, {1.0f, 1.0f}}, PICKING_ASPECT, 0, true);
    ASSERT_TRUE(box);
    EXPECT_TRUE(std::get<cmd::Select>(*box).ids.empty());
}

TEST(Picking, BuildingsKeepAMinimumRadiusAndSkipOwnAndWrecked) {
    Camera cam = picking_camera_at(24'000'000.0);
    PickingWorld w;
    // Building 0 is an intact enemy at 0.02, building 1 a wreck with no health right under the
    // click, and building 2 the player's own at 0.005. Both nearer ones must be skipped for 0 to
    // be the answer.
    w.buildings.push_back({ground_at(cam, w.terrain, 0.02f, 0.0f), 1, BuildingKind::Reactor, 50.0f});
    w.buildings.push_back({ground_at(cam, w.terrain, 0.0f, 0.0f), 1, BuildingKind::Reactor, 0.0f});
    w.buildings.push_back({ground_at(cam, w.terrain, 0.0f, 0.005f), 0, BuildingKind::Reactor, 50.0f});
    auto world = w.view();
    EXPECT_EQ(picking::pick_building(world, cam, 0.0f, 0.0f, PICKING_ASPECT, 0), 0u);
    // This click is 0.04 from building 0, beyond the minimum radius of 0.03 that applies from so
    // far away.
    EXPECT_FALSE(picking::pick_building(world, cam, 0.06f, 0.0f, PICKING_ASPECT, 0).has_value());
    auto order = picking::order_at(world, cam, 0.0f, 0.0f, PICKING_ASPECT, 0);
    ASSERT_TRUE(order && std::holds_alternative<cmd::AttackBuilding>(*order));
    EXPECT_EQ(std::get<cmd::AttackBuilding>(*order).building, 0u);

    // Close up the footprint's edge sets the radius: a 8 m reactor seen from 60 m covers
    // much more than 0.03 of the screen.
    Camera near = picking_camera_at(60.0);
    PickingWorld n;
    n.buildings.push_back({near.focus, 1, BuildingKind::Reactor, 50.0f});
    // The building is at the screen centre and the click 0.1 away, more than three times the
    // minimum radius.
    EXPECT_EQ(picking::pick_building(n.view(), near, 0.1f, 0.0f, PICKING_ASPECT, 0), 0u);
}

TEST(Picking, EventTable) {
    Camera cam = picking_camera_at(600.0);
    PickingWorld w;
    // The ids are 0 and 1 for the player's own units, 2 for the enemy and 3 for the dead one.
    w.unit(ground_at(cam, w.terrain, -0.5f, -0.5f), 0);
    w.unit(ground_at(cam, w.terrain, 0.5f, 0.5f), 0);
    w.unit(ground_at(cam, w.terrain, 0.4f, 0.4f), 1);
    w.unit(ground_at(cam, w.terrain, 0.45f, 0.45f), 0, UNIT_DEAD);
    auto world = w.view();

    // Box: own living units inside, borders included, in unit order; spectators get all.
    auto box = picking::pick(world, cam, pointer::Rect{true, {0.6f, 0.6f}, {-0.5f, -0.5f}}, PICKING_ASPECT, 0, false);
    ASSERT_TRUE(box);
    EXPECT_EQ(std::get<cmd::Select>(*box).ids, (std::vector<uint32_t>{0, 1}));
    EXPECT_TRUE(std::get<cmd::Select>(*box).additive);
    auto all = picking::pick(world, cam, pointer::Rect{false, {-1.0f, -1.0f}, {1.0f, 1.0f}}, PICKING_ASPECT, 0, true);
    EXPECT_EQ(std::get<cmd::Select>(*all).ids, (std::vector<uint32_t>{0, 1, 2}));
    // An empty box gives a Select without ids, whereas a click on nothing gives ClearSelection.
    auto empty = picking::pick(world, cam, pointer::Rect{false, {-0.1f, -0.1f}, {0.1f, 0.1f}}, PICKING_ASPECT, 0, false);
    EXPECT_TRUE(std::get<cmd::Select>(*empty).ids.empty());

    // Right click: orders for players, nothing for spectators; sky gives nothing.
    EXPECT_TRUE(picking::pick(world, cam, pointer::RightClick{{0.0f, 0.0f}}, PICKING_ASPECT, 0, false).has_value());
    EXPECT_FALSE(picking::pick(world, cam, pointer::RightClick{{0.0f, 0.0f}}, PICKING_ASPECT, 0, true).has_value());
    // From this height the globe does not fill the screen, and the ray near the corner passes it
    // by.
    Camera high = picking_camera_at(24'000'000.0);
    EXPECT_FALSE(picking::order_at(world, high, 0.99f, 0.99f, PICKING_ASPECT, 0).has_value());
    // The press is right on unit 1 and still gives no command.
    EXPECT_FALSE(picking::pick(world, cam, pointer::Press{{0.5f, 0.5f}}, PICKING_ASPECT, 0, false).has_value());

    // Tap on empty ground: an order when units are selected, else clear.
    auto tap_none = picking::pick(world, cam, pointer::Tap{{0.0f, 0.0f}}, PICKING_ASPECT, 0, false);
    EXPECT_TRUE(tap_none && std::holds_alternative<cmd::ClearSelection>(*tap_none));
    // The count goes up without any unit being marked, because the tap rule looks at the number
    // alone. A new view is taken to carry it.
    w.selected = 2;
    auto selected = w.view();
    auto tap = picking::pick(selected, cam, pointer::Tap{{0.0f, 0.0f}}, PICKING_ASPECT, 0, false);
    auto right = picking::order_at(selected, cam, 0.0f, 0.0f, PICKING_ASPECT, 0);
    ASSERT_TRUE(tap && std::holds_alternative<cmd::Move>(*tap));
    // Compared exactly, as a tap with units selected must give the same order as a right click at
    // that point.
    EXPECT_EQ(std::get<cmd::Move>(*tap).target, std::get<cmd::Move>(*right).target);
    auto tap_spec = picking::pick(selected, cam, pointer::Tap{{0.0f, 0.0f}}, PICKING_ASPECT, 0, true);
    // A spectator cannot give orders, so the tap clears even though two units are selected.
    EXPECT_TRUE(tap_spec && std::holds_alternative<cmd::ClearSelection>(*tap_spec));
    auto tap_unit = picking::pick(world, cam, pointer::Tap{{0.4f, 0.4f}}, PICKING_ASPECT, 0, true);
    // A spectator may select units of either side, so the tap finds the enemy, unit 2.
    EXPECT_EQ(std::get<cmd::Select>(*tap_unit).ids, std::vector<uint32_t>{2});
}
