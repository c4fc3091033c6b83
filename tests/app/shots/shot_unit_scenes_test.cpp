// The shot's walking-unit scenes: site search, the single-unit demo and its camera, the group
// walk and the trajectory test, on small in-process worlds with flat ground.

#include "app/shots/shot_unit_scenes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include <glm/geometric.hpp>

#include "app/shots/shot_switches.h"
#include "simulation/simulation.h"

namespace vesk::app {
namespace {

// Places on the globe are unit directions that are multiplied by R to get metres. The three
// components have a length of about 1.002, so they are normalised first; otherwise distances and
// heights derived from the site would be off.
const DVec3 SHOT_UNIT_SCENES_SITE = glm::normalize(DVec3(0.33, 0.26, 0.91));

// Ground distance from the straight chord between two unit directions: half the chord is the sine
// of half the angle. For near neighbours this is far more exact than acos of a dot product. The
// cap at 1 keeps rounding for opposite points from pushing asin outside its domain, which would
// give NaN.
double shot_unit_scenes_ground_m(const DVec3& a, const DVec3& b) { return 2.0 * R * std::asin(std::min(glm::length(a - b) / 2.0, 1.0)); }

TEST(ShotUnitScenes, DemoValueReadAfterLowerCasing) {
    struct Case {
        std::string value;
        bool cliff, stand;
        std::string view;
    };
    // After lower-casing, a leading "cliff" asks for a steep site and the text behind "cliff-"
    // becomes the view. So "Cliff-Rear" gives the view "rear", while plain "cliff" has nothing to
    // strip and keeps the whole word.
    const Case cases[] = {
        {"Cliff-Rear", true, false, "rear"},  // steep site, rear view
        {"cliff", true, false, "cliff"},      // steep site, default side view named "cliff"
        {"CLIFF-high", true, false, "high"},
        {"clif", false, false, "clif"},
        {"stand", false, true, "stand"},      // only the exact word stands still
        {"Stand", false, true, "stand"},
        {"standing", false, false, "standing"},
        {"front", false, false, "front"},
        {"", false, false, ""},
    };
    for (const Case& c : cases) {
        const DemoRequest r = demo_request(c.value);
        EXPECT_EQ(r.cliff, c.cliff) << c.value;
        EXPECT_EQ(r.stand, c.stand) << c.value;
        EXPECT_EQ(r.view, c.view) << c.value;
    }
}

TEST(ShotUnitScenes, OnFlatGroundEverySearchPicksTheCentre) {
    const Terrain flat = Terrain::flat_terrain();
    // The gentle search favours a relief near 0.35 and adds a cost for distance. With a relief of
    // 0 everywhere the first part is equal for all candidates, so the cost of distance decides for
    // the centre.
    const SiteSearch gentle = search_site(flat, SHOT_UNIT_SCENES_SITE, 8, 7.0, SiteMode::Gentle);
    // The centre candidate is the centre normalised again.
    EXPECT_LT(shot_unit_scenes_ground_m(gentle.point, SHOT_UNIT_SCENES_SITE), 1e-6);
    EXPECT_EQ(gentle.relief, 0.0);
    EXPECT_DOUBLE_EQ(gentle.score, 0.35);  // |0 − 0.35|, no distance
    // Three settings for the steep search, from a coarse step to a fine one. Flat ground offers no
    // steeper spot, so the choice must not drift away from the centre at any of these steps.
    for (const auto& [k, step] : {std::pair{40, 2500.0}, std::pair{32, 80.0}, std::pair{32, 4.0}}) {
        const SiteSearch steep = search_site(flat, SHOT_UNIT_SCENES_SITE, k, step, SiteMode::Steep);
        EXPECT_LT(shot_unit_scenes_ground_m(steep.point, SHOT_UNIT_SCENES_SITE), 1e-6) << k << " " << step;
        EXPECT_EQ(steep.relief, 0.0);
        EXPECT_EQ(steep.score, 0.0);
    }
    EXPECT_EQ(patch_relief(flat, SHOT_UNIT_SCENES_SITE), 0.0);
}

// The centre is narrowed to float here, so the units are placed around a slightly rounded site;
// checks against the double-precision site need a tolerance in metres.
Simulation shot_unit_scenes_world_with_units(uint64_t per_side) { return Simulation::create(per_side, 7, glm::vec3(SHOT_UNIT_SCENES_SITE)); }

TEST(ShotUnitScenes, DemoUnitAloneFacingEastAndWalkingUnlessItStands) {
    // These values cover an ordinary view, the exact word for standing still and a cliff request.
    // The branches below show that the cliff request leaves its unit in place too; just "standing"
    // walks.
    for (const std::string value : {"standing", "stand", "Cliff-Rear"}) {
        Simulation world = shot_unit_scenes_world_with_units(3);
        const size_t before = world.units.size();
        ASSERT_GT(before, 0u);
        const DemoRequest request = demo_request(value);
        const DemoUnit demo = stage_demo_unit(world, SHOT_UNIT_SCENES_SITE, request);
        ASSERT_EQ(world.units.size(), before + 1) << value;
        // The demo unit is appended behind the existing ones, which stay in the arrays as dead
        // entries. Earlier indices therefore keep their meaning, and the new index equals the old
        // count.
        EXPECT_EQ(demo.unit, before) << value;
        for (size_t i = 0; i < before; ++i) {
            EXPECT_EQ(world.units.state[i], UNIT_DEAD) << value << " unit " << i;
            EXPECT_EQ(world.units.health[i], 0.0f) << value << " unit " << i;
        }
        const DVec3 p = world.units.normal[demo.unit];
        EXPECT_EQ(world.units.faction[demo.unit], 0) << value;
        EXPECT_LT(shot_unit_scenes_ground_m(p, SHOT_UNIT_SCENES_SITE), 20.0) << value;  // flat ground: the site is the focus
        const DVec3 east = ground_tangents(p).east;
        EXPECT_NEAR(glm::dot(world.units.heading[demo.unit], east), 1.0, 1e-12) << value;
        EXPECT_EQ(world.units.selected[demo.unit], 0) << value;
        // A spawned unit settles on its own spot; only the walk sends it 120 m east.
        const DVec3 target = world.units.move_target[demo.unit];
        if (value == "standing") {
            EXPECT_EQ(world.units.has_move[demo.unit], 1);
            EXPECT_NEAR(shot_unit_scenes_ground_m(p, target), 120.0, 0.01);
            // The straight line to the target dips below the local horizon by half the angle
            // walked. Over 120 m that is so small that the dot product with east still rounds to 1
            // within the tolerance.
            EXPECT_NEAR(glm::dot(glm::normalize(target - p), east), 1.0, 1e-6);
        } else {
            EXPECT_LT(shot_unit_scenes_ground_m(p, target), 5.0) << value;
        }
    }
}

TEST(ShotUnitScenes, DemoCameraStandsBesideOrBehindTheUnit) {
    struct Case {
        std::string value;
        double along_facing, along_side, distance, height;
    };
    // The two direction columns are cosines against the unit's facing and its side: -1 along the
    // facing is behind it, 1 is in front, and 1 along the side is beside it. Distance and height
    // are in metres.
    const Case cases[] = {
        {"cliff-rear", -1.0, 0.0, 3.2, 1.25},
        {"front", 1.0, 0.0, 3.2, 1.25},
        {"high", 0.0, 1.0, 3.0, 2.7},
        {"standing", 0.0, 1.0, 3.2, 1.25},
    };
    for (const Case& c : cases) {
        Simulation world = shot_unit_scenes_world_with_units(1);
        const DemoUnit demo = stage_demo_unit(world, SHOT_UNIT_SCENES_SITE, demo_request(c.value));
        Camera camera = Camera::create();
        const std::string line = demo_camera(camera, world, demo);
        ASSERT_TRUE(camera.is_pose()) << c.value;
        const auto& pose = std::get<PoseMode>(camera.mode);
        const DVec3 p = world.units.normal[demo.unit];
        const DVec3 facing = world.units.heading[demo.unit];
        // Facing crossed with up points to the unit's right. With the unit facing east, the side
        // camera therefore stands to the south; swapping the operands would put it in the north.
        const DVec3 side = glm::normalize(glm::cross(facing, p));
        const DVec3 offset = pose.eye - p * R;  // flat ground at 0
        // Removing the part along the local up leaves the horizontal offset, so the distance
        // column doesn't change with the camera height.
        const DVec3 flat_offset = offset - glm::dot(offset, p) * p;
        EXPECT_NEAR(glm::length(flat_offset), c.distance, 1e-3) << c.value;
        EXPECT_NEAR(glm::dot(glm::normalize(flat_offset), facing), c.along_facing, 1e-6) << c.value;
        EXPECT_NEAR(glm::dot(glm::normalize(flat_offset), side), c.along_side, 1e-6) << c.value;
        EXPECT_NEAR(glm::length(pose.eye) - R, c.height, 1e-3) << c.value;
        EXPECT_NEAR(glm::length(pose.target) - R, 0.58, 1e-6) << c.value;
        EXPECT_EQ(pose.pose_up, p);
        // This is 44 degrees in radians.
        EXPECT_FLOAT_EQ(pose.pose_fov, 0.7679449f);
        EXPECT_EQ(camera.focus, p);
        // The returned line carries the chosen view, the unit's index and two heights, both of
        // which are zero on flat ground. The comparison fixes the wording and the number of
        // decimals.
        EXPECT_EQ(line, fmt::format("TESSDEMO view={} unit={} перепад_стоп=0.000 м ground=0.00 м", demo.view, demo.unit));
    }
}

TEST(ShotUnitScenes, GroupWalkSendsEveryPlayerUnit400mEast) {
    Simulation world = shot_unit_scenes_world_with_units(6);
    const std::vector<uint32_t> ids = player_units(world);
    ASSERT_FALSE(ids.empty());
    // The dereference relies on the assertion above, since without units there is no centre. It is
    // taken before the order, so the target is measured from where the group starts.
    const DVec3 c = *centroid(world, ids);
    order_group_walk(world);
    const DVec3 want = moved_along(c, ground_tangents(c).east, 400.0);
    for (const uint32_t i : ids) {
        EXPECT_EQ(world.units.selected[i], 1) << i;
        EXPECT_LT(shot_unit_scenes_ground_m(world.units.move_target[i], want), 40.0) << i;  // formation slots around the target
    }
    // The order selects the units it sends, and units of other factions must not slip into that
    // selection.
    for (size_t i = 0; i < world.units.size(); ++i)
        if (world.units.faction[i] != 0) {
            EXPECT_EQ(world.units.selected[i], 0) << i;
        }

    Camera camera = Camera::create();
    group_walk_camera(camera, world, std::nullopt);
    // The camera looks 10 m north of the group's centre, not at the centre itself. Without a given
    // distance it uses 7.0 for both the current and the target distance; the second call replaces
    // that with 33.
    EXPECT_NEAR(shot_unit_scenes_ground_m(camera.focus, c), 10.0, 1e-6);
    EXPECT_NEAR(glm::dot(glm::normalize(camera.focus - c), ground_tangents(c).north), 1.0, 1e-6);
    EXPECT_EQ(camera.distance, 7.0);
    EXPECT_EQ(camera.target_distance, 7.0);
    group_walk_camera(camera, world, 33.0);
    EXPECT_EQ(camera.distance, 33.0);
}

TEST(ShotUnitScenes, PlayerUnitsInIndexOrderUpToALimit) {
    Simulation world = shot_unit_scenes_world_with_units(50);
    const auto all = player_units(world);
    const auto first = player_units(world, 40);
    ASSERT_EQ(first.size(), 40u);
    // This form of std::equal reads as many elements from the full list as the limited one holds,
    // so it shows that the limit takes a prefix and doesn't pick other units.
    EXPECT_TRUE(std::equal(first.begin(), first.end(), all.begin()));
    // Strictly rising indices also rule out duplicates.
    for (size_t i = 1; i < all.size(); ++i) EXPECT_LT(all[i - 1], all[i]);
    for (const uint32_t i : all) EXPECT_EQ(world.units.faction[i], 0);
}

TEST(ShotUnitScenes, TrajectoryToTheGroupsOwnCentreAndWithoutPlayerUnits) {
    {
        // VESK_TRAJFAR=0 sends the group to its own centroid; the camera looks at the group.
        Simulation world = shot_unit_scenes_world_with_units(4);
        const DVec3 c = *centroid(world, player_units(world, 40));
        Camera camera = Camera::create();
        // The last argument is an optional camera distance; left out, it becomes 520. The centre
        // was computed beforehand because the run may change the units' positions.
        run_trajectory_test(world, camera, 0.0, std::nullopt);
        for (const uint32_t i : player_units(world, 40)) EXPECT_LT(shot_unit_scenes_ground_m(world.units.move_target[i], c), 40.0);
        EXPECT_LT(shot_unit_scenes_ground_m(camera.focus, c), 40.0);
        EXPECT_EQ(camera.distance, 520.0);
    }
    {
        // Without player units nothing walks and the camera is left alone.
        Simulation world = shot_unit_scenes_world_with_units(2);
        // Handing each unit to the other faction leaves the list of player units empty, the same
        // situation as a world in which the player has none left.
        for (size_t i = 0; i < world.units.size(); ++i) world.units.faction[i] = 1;
        Camera camera = Camera::create();
        const Camera before = camera;
        // The explicit distance of 90 must be ignored here: with no group to look at, the camera
        // keeps both its focus and its old distance.
        run_trajectory_test(world, camera, std::nullopt, 90.0);
        EXPECT_EQ(camera.focus, before.focus);
        EXPECT_EQ(camera.distance, before.distance);
    }
}

}  // namespace
}  // namespace vesk::app
