/*
 * Checks how units of a world snapshot become per-instance draw data, and the helpers around that
 * step. Scene holds a snapshot, direction arrays, a camera and a batch; a test edits these and
 * then calls run, which rebuilds the near and far lists from their present contents. The
 * expectations read those lists: how camera distance splits the units, which units are left out,
 * and what the w parts of the vectors carry. Foot contacts and the cargo override text are checked
 * by direct calls, without a Scene.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <glm/geometric.hpp>

#include "units/render/unit_instances.h"

namespace vesk::units {
namespace {

const DVec3 UNIT_INSTANCES_UP{0.0, 1.0, 0.0};

// A snapshot of `n` live units at the camera focus on flat ground.
struct Scene {
    WorldSnapshot snap;
    // These are handed to rebuild apart from the snapshot, so a test that moves a unit must change
    // both its entry here and its snap.normal.
    std::vector<DVec3> dirs, headings;
    Camera camera;
    UnitBatch batch;

    explicit Scene(size_t n, double camera_distance) {
        snap.terrain = std::make_shared<const Terrain>(Terrain::flat_terrain());
        // The columns are parallel: index k means the same unit in each, so they need equal
        // lengths.
        snap.normal.assign(n, UNIT_INSTANCES_UP);
        snap.heading.assign(n, {0.0, 0.0, 1.0});
        snap.faction.assign(n, 0);
        snap.state.assign(n, 0);
        snap.selected.assign(n, 0);
        // Phase and speed differ from each other and from zero, so they can be recognised in
        // up_in.w and fwd_in.w.
        snap.anim_phase.assign(n, 0.5f);
        snap.anim_speed.assign(n, 0.75f);
        snap.targeted.assign(n, 0);
        snap.ground_height.assign(n, 0.0);
        dirs = snap.normal;
        headings = snap.heading;
        camera.focus = UNIT_INSTANCES_UP;
        camera.distance = camera.target_distance = camera_distance;
        // The scale must be set before rebuild, which copies it into pos_scale.w.
        batch.scale = measured_unit_scale();
    }
    // The defaults give the strategic view without an avatar. Calling it again on the same scene
    // replaces the earlier instances rather than adding to them.
    void run(bool first_person = false, std::optional<uint32_t> avatar = std::nullopt) {
        batch.rebuild({&snap, &camera, 1.0f, dirs, headings, first_person, avatar, {}});
    }
};

TEST(UnitInstance, LayoutScaleAndGaitRate) {
    EXPECT_EQ(sizeof(UnitInstance), 96u);
    // Four vec4 values of 16 bytes fill the first 64 bytes, then come contact_in and cargo_in,
    // which makes 96.
    EXPECT_EQ(offsetof(UnitInstance, contact_in), 64u);
    EXPECT_EQ(offsetof(UnitInstance, cargo_in), 80u);
    EXPECT_EQ(sizeof(UnitUnif), 96u);
    EXPECT_FLOAT_EQ(measured_unit_scale(), 1.6299919f);
    EXPECT_FLOAT_EQ(GAIT_RATE, 20.943952f);
}

TEST(UnitBatch, NearFarAndAnimationDistances) {
    struct Case {
        double distance;
        bool is_near;
        float motion;
    };
    // The pairs bracket two limits: between 54.9 and 55.1 m a unit moves from the near to the far
    // list, and between 299 and 301 m its motion drops to 0 although its speed is still 0.75.
    const Case cases[] = {{54.9, true, 0.75f}, {55.1, false, 0.75f}, {299.0, false, 0.75f}, {301.0, false, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        Scene s(1, c.distance);
        s.run();
        ASSERT_EQ(s.batch.total(), 1u);
        ASSERT_EQ(s.batch.near.size(), c.is_near ? 1u : 0u);
        const UnitInstance& u = c.is_near ? s.batch.near[0] : s.batch.far[0];
        EXPECT_EQ(u.fwd_in.w, c.motion);
        EXPECT_EQ(u.contact_in, glm::vec4(0.0f));
        // Positions are relative to the eye. The unit stands at the focus with the eye above it,
        // so a distance of 54.9 gives y = -54.9.
        EXPECT_NEAR(u.pos_scale.y, -c.distance, 1e-3);
        EXPECT_FLOAT_EQ(u.pos_scale.w, 1.6299919f);
        EXPECT_EQ(u.up_in.w, 0.5f);
    }
}

TEST(UnitBatch, BuildingMotionTeamColoursAndHighlights) {
    Scene s(4, 100.0);
    // One flag serves four units: those past the end of the array count as not building, so unit 1
    // keeps its speed of 0.75 while unit 0 gets the marker -1.
    s.snap.unit_site_flags = {1};
    // Factions 3 and 2 are out of step with the indices 2 and 3, so a colour chosen by index
    // instead of faction would fail.
    s.snap.faction = {0, 1, 3, 2};
    s.snap.selected = {1, 0, 1, 0};
    // Unit 0 is both selected and targeted and must get highlight 1, so selection wins over the
    // target mark 2.
    s.snap.targeted = {1, 1, 0, 0};
    s.run();
    ASSERT_EQ(s.batch.far.size(), 4u);
    EXPECT_EQ(s.batch.far[0].fwd_in.w, -1.0f);
    EXPECT_EQ(s.batch.far[1].fwd_in.w, 0.75f);
    EXPECT_EQ(glm::vec3(s.batch.far[0].team), glm::vec3(0.2f, 0.85f, 0.95f));
    EXPECT_EQ(glm::vec3(s.batch.far[1].team), glm::vec3(1.0f, 0.45f, 0.3f));
    EXPECT_EQ(glm::vec3(s.batch.far[2].team), glm::vec3(1.0f, 0.45f, 0.3f));
    EXPECT_EQ(glm::vec3(s.batch.far[3].team), glm::vec3(0.2f, 0.85f, 0.95f));
    const float highlights[4] = {1, 2, 1, 0};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(s.batch.far[k].team.w, highlights[k]) << k;
}

TEST(UnitBatch, CullsDeadInPortAvatarAndOffscreenUnits) {
    Scene s(5, 100.0);
    s.snap.state[0] = 3;
    s.snap.port_busy = {0, 1};
    // At 100 m the horizon limit is about 0.06 rad, so an angle of 0.01 passes it and the unit has
    // to be dropped for being off screen.
    s.dirs[4] = normalize(DVec3(0.01, 1.0, 0.0));  // 34 km aside: on the globe, far off screen
    s.snap.normal[4] = s.dirs[4];
    s.run(true, 2);
    ASSERT_EQ(s.batch.total(), 1u);  // only unit 3
    s.run(false, 2);
    EXPECT_EQ(s.batch.total(), 2u);  // the avatar is drawn in the strategic view
    Scene far_side(1, 100.0);
    // The opposite pole lies straight below the eye, behind the planet, so its place on the screen
    // alone would not exclude it.
    far_side.dirs[0] = far_side.snap.normal[0] = DVec3(0.0, -1.0, 0.0);
    far_side.run();
    EXPECT_EQ(far_side.batch.total(), 0u);
}

TEST(UnitBatch, HorizonAltitudeInPoseModeIsAtLeast1000m) {
    Camera c;
    c.focus = UNIT_INSTANCES_UP;
    // The eye is only 2 m above the sphere, yet the altitude used is 1000 m; orbit mode below
    // takes the camera distance of 250 m unchanged.
    c.mode = PoseMode{UNIT_INSTANCES_UP * (R + 2.0), UNIT_INSTANCES_UP * (R + 2.0) + DVec3(0.0, 0.0, 10.0), {0.0, 1.0, 0.0}, 1.0f};
    EXPECT_EQ(unit_horizon(c).altitude, 1000.0);
    c.mode = OrbitMode{};
    c.distance = 250.0;
    EXPECT_EQ(unit_horizon(c).altitude, 250.0);
    // The angle to the horizon is widened by 30% plus 0.05 rad. With R near 3.4 million m, 250 m
    // gives about 0.012 rad, and the limit becomes about 0.066.
    EXPECT_NEAR(unit_horizon(c).cull_cos, std::cos(1.3 * std::acos(R / (R + 250.0)) + 0.05), 1e-15);
}

TEST(UnitBatch, CapacityKeepsTheFirst14288) {
    Scene s(14289, 1000.0);
    // Phase 7 marks the last unit that fits and phase 9 the first one beyond, so the last instance
    // tells which of them was dropped.
    s.snap.anim_phase[14287] = 7.0f;
    s.snap.anim_phase[14288] = 9.0f;
    s.run();
    ASSERT_EQ(s.batch.total(), 14288u);
    EXPECT_EQ(s.batch.far.back().up_in.w, 7.0f);
}

TEST(UnitBatch, NoUnitsGiveNoInstances) {
    Scene s(0, 100.0);
    s.run();
    EXPECT_EQ(s.batch.total(), 0u);
}

TEST(FootContacts, FlatGroundGivesFourZeros) {
    const Terrain flat = Terrain::flat_terrain();
    const FootContacts f = foot_contacts(flat, {}, UNIT_INSTANCES_UP, {0.0, 0.0, 1.0}, 1.63f);
    EXPECT_EQ(f.contact, glm::vec4(0.0f));
    EXPECT_EQ(f.centre, 0.0);
}

TEST(FootContacts, HalfOnARampTakesTheDeckUnderSomeFeetAndClampsToTwoMetres) {
    // A ramp along +z from its top (3 m at z = 9.55) to the ground at z = 18, 2 m wide about x = 0.
    structures::WalkableSurface ramp;
    // The 0.05 m lift of the origin adds to the deck height, which is why deck_front below starts
    // with 0.05.
    ramp.origin = UNIT_INSTANCES_UP * (R + 0.05);
    ramp.right = {1.0, 0.0, 0.0};
    ramp.up_axis = UNIT_INSTANCES_UP;
    ramp.forward = {0.0, 0.0, 1.0};
    ramp.ramp_x = 0.0;
    ramp.ramp_z = 10.0;
    ramp.half_width = 1.0;
    ramp.deck_height = 3.0;
    ramp.building_normal = UNIT_INSTANCES_UP;
    const std::vector<structures::WalkableSurface> surfaces = {ramp};
    const Terrain flat = Terrain::flat_terrain();
    const float scale = 1.6299919f;
    // Centre just beside the deck; the unit's right (−x) feet stand on it.
    const DVec3 n = normalize(DVec3(1.1, R, 12.0));
    const FootContacts f = foot_contacts(flat, surfaces, n, {0.0, 0.0, 1.0}, scale);
    // The centre is at x = 1.1 and the deck ends at 1.0, so the terrain decides here even though
    // two feet are on the ramp.
    EXPECT_EQ(f.centre, 0.0);
    const double front_z = 12.0 + 0.34 * scale;
    // The front feet are at z = 12.554, about 35.6% down the slope, so the deck there is 0.05 + 3
    // × 0.644 = 1.98 m, just under the clamp.
    const double deck_front = 0.05 + 3.0 * (1.0 - (front_z - 9.55) / 8.45);
    EXPECT_NEAR(f.contact[0], 0.0, 1e-6);              // front-left: terrain
    EXPECT_NEAR(f.contact[1], 2.0, 1e-6);              // rear-right: deck 2.38 m, clamped
    EXPECT_NEAR(f.contact[2], deck_front, 2e-3);       // front-right: deck
    EXPECT_NEAR(f.contact[3], 0.0, 1e-6);              // rear-left: terrain
}

TEST(CargoOverride, AcceptsWholeBytesOnly) {
    // An empty text stands for an unset variable and an empty code for no override, which differs
    // from the valid code 0.
    struct Case {
        std::optional<std::string> text;
        std::optional<uint8_t> code;
    };
    const Case cases[] = {{"2", 2},          {"+3", 3},          {"0", 0},           {"255", 255},
                          {"256", std::nullopt}, {"-1", std::nullopt}, {"x", std::nullopt}, {"", std::nullopt},
                          {std::nullopt, std::nullopt}, {"2x", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(cargo_override(c.text), c.code) << c.text.value_or("<unset>");
}

TEST(UnitDebugLines, CargoAndScaleLines) {
    Scene s(3, 100.0);
    s.snap.load_marks = {0, 2, 0};
    s.run();
    EXPECT_EQ(cargo_debug_line(s.snap, s.batch),
              "CARGODBG: снимок юнитов=3 с грузом=1 (в инстансах 1), первые коды=[0, 2, 0]\n");
    // The override takes effect at the next rebuild and beats the unit's own mark, which is 0 for
    // unit 0.
    s.batch.cargo = 3;
    s.run();
    EXPECT_EQ(s.batch.far[0].cargo_in.x, 3.0f);
    EXPECT_EQ(scale_compare_line(s.snap, s.camera, s.batch),
              "UNITS render: count=3, alt=100, юнит0 в 0.0 м от фокуса, ближайший в 0.0 м\n");
}

}  // namespace
}  // namespace vesk::units
