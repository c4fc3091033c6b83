// The frame's shadow step on a real GPU context: what a hopper near the focus puts into the
// sun shadow map and the blob list when the ground stands well above the planet radius.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/app_fixture.h"
#include "app/app_state.h"
#include "core/env.h"
#include "geo/sphere.h"
#include "scatter/render/rock_renderer.h"
#include "scatter/render/rock_set.h"
#include "shadow_blobs/blob_shadows.h"
#include "shadow_map/shadow_map.h"

using namespace vesk;

namespace {

constexpr double GROUND_M = 1500.0;
constexpr double CAMERA_M = 100.0;

class ShadowStepFixture : public test::HiddenWindowState {
protected:
    ShadowStepFixture() : HiddenWindowState("shadow_step") {}

    // The state over flat ground at GROUND_M, the camera CAMERA_M above it, the sun overhead.
    AppState& build_over_high_ground() {
        AppState& s = build(96, 64);
        Terrain flat = Terrain::flat_terrain();
        flat.flat_height = GROUND_M;
        s.terrain = std::make_shared<const Terrain>(flat);
        s.camera.distance = s.camera.target_distance = CAMERA_M;
        s.camera.ground = GROUND_M;
        s.sun = glm::vec3(s.camera.focus);
        return s;
    }

    env::Override no_noshadow{"VESK_NOSHADOW", std::nullopt};
    env::Override no_shadows{"VESK_SHADOWS", std::nullopt};
    env::Override no_cap{"VESK_SHADOWCAP", std::nullopt};
};

void expect_near(const glm::vec3& got, const glm::vec3& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 0.05f) << what;
    EXPECT_NEAR(got.y, want.y, 0.05f) << what;
    EXPECT_NEAR(got.z, want.z, 0.05f) << what;
}

TEST_F(ShadowStepFixture, HoppersCastFromTheGroundUnderThemAndKeepASpotOutsideTheWindow) {
    AppState& s = build_over_high_ground();
    ASSERT_TRUE(s.shadows && s.ground_effects.blobs);
    const DVec3 focus = s.camera.focus;
    const DVec3 eye = focus * (R + GROUND_M + CAMERA_M);
    const DVec3 east = tangent_basis(focus).east;
    // At 100 m the map's near window is 240 m wide, its used centre ±89 m; hoppers within
    // 140 m of the focus are looked at.
    struct Case {
        const char* name;
        uint8_t level;
        double east_m, alt_m;
        size_t boxes, blobs;
        float blob_radius, blob_height;
    };
    const Case cases[] = {
        {"parked under the focus", 2, 0.0, 0.0, 1, 0, 0.0f, 0.0f},
        {"hovering 30 m under the focus", 2, 0.0, 30.0, 1, 0, 0.0f, 0.0f},
        {"parked beyond the window", 2, 120.0, 0.0, 1, 1, 6.0f, 12.0f},
        {"100 m up beyond the window", 2, 120.0, 100.0, 1, 1, 14.0f, 60.0f},
        {"parked, blobs only", 1, 0.0, 0.0, 0, 1, 6.0f, 12.0f},
        {"100 m up, blobs only", 1, 0.0, 100.0, 0, 1, 14.0f, 60.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.settings.shadows = c.level;
        const DVec3 dir = glm::normalize(focus + east * (c.east_m / R));
        WorldSnapshot snap;
        snap.hoppers.push_back(SnapshotHopper{.normal = dir, .alt_m = c.alt_m});
        s.update_shadows_and_lamps(snap, {});
        const auto& boxes = s.shadows->casters.boxes;
        const auto& blobs = s.ground_effects.blobs->list.instances;
        ASSERT_EQ(boxes.size(), c.boxes);
        ASSERT_EQ(blobs.size(), c.blobs);
        if (c.boxes == 1) {
            expect_near(glm::vec3(boxes[0].pos), glm::vec3(dir * (R + GROUND_M + c.alt_m) - eye), "caster base");
            EXPECT_EQ(boxes[0].pos.w, 18.0f);
            EXPECT_EQ(boxes[0].up.w, 4.0f);
        }
        if (c.blobs == 1) {
            expect_near(glm::vec3(blobs[0].base), glm::vec3(dir * (R + GROUND_M) - eye), "spot base");
            EXPECT_FLOAT_EQ(blobs[0].base.w, c.blob_radius);
            EXPECT_FLOAT_EQ(blobs[0].up.w, c.blob_height);
        }
    }
}

// Rocks cast from the rock set's near list as it stands (no second distance test against the
// step's radius), while the map has room; the rest count as not fitted.
TEST_F(ShadowStepFixture, EveryNearRockCastsWhileTheMapHasRoomAndTheRestAreCounted) {
    AppState& s = build_over_high_ground();
    ASSERT_TRUE(s.shadows && s.ground_effects.rocks);
    s.settings.shadows = 2;
    const DVec3 focus = s.camera.focus;
    const DVec3 east = tangent_basis(focus).east;
    // At 100 m the step looks 140 m around the focus; the rock set reaches 143 m.
    struct Case {
        const char* name;
        double east_m;
        size_t rocks;
        uint64_t cap;
        size_t boxes;
        uint32_t dropped;
    };
    const Case cases[] = {
        {"one rock at the focus", 0.0, 1, 4096, 1, 0},
        {"one rock 142 m out", 142.0, 1, 4096, 1, 0},
        {"70 rocks, room for 64", 0.0, 70, 64, 64, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DVec3 dir = glm::normalize(focus + east * (c.east_m / R));
        s.ground_effects.rocks->set.near_rocks.assign(c.rocks, scatter::RockCaster{dir, GROUND_M, 1.5f, 1.0f});
        s.shadows->casters.cap = c.cap;
        s.update_shadows_and_lamps(WorldSnapshot{}, {});
        ASSERT_TRUE(s.shadows->cascades.near_active);
        EXPECT_EQ(s.shadows->casters.boxes.size(), c.boxes);
        EXPECT_EQ(s.shadows->casters.dropped, c.dropped);
    }
}

}  // namespace
