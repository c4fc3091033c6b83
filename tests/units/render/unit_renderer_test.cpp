// The unit pipeline on the GPU: it builds, draws a near and a far unit at the screen's centre
// (the hull over black), draws nothing without units, makes no GPU object per frame, and culling
// back faces leaves the picture of a unit the same from every side.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

#include "core/env.h"
#include "gpu/render_target.h"
#include "lights/night_lamps.h"
#include "units/render/unit_renderer.h"

namespace vesk::units {
namespace {

using namespace gpu;

// Gives each test its own lamps, renderer and small target on the shared headless device. The
// renderer is created against the lamps' layout, and draw binds the lamps' bind group, so the
// lamps have to exist first and outlive it.
struct UnitDraw : ::testing::Test {
    Device& device = gpu::test::headless().device;
    Queue& queue = gpu::test::headless().queue;
    lights::NightLamps lamps;
    UnitRenderer renderer;
    gpu::test::SmallTarget target;

    void SetUp() override {
        lamps = lights::NightLamps::create(device).value();
        auto made = UnitRenderer::create(device, lamps.layout, {.color_format = gpu::test::SmallTarget::FORMAT}, 64);
        // A fatal failure here skips the test body before the empty result is read, but TearDown
        // still runs.
        ASSERT_TRUE(made) << made.error().to_string();
        renderer = std::move(*made);
    }
    void TearDown() override {
        renderer.release(device);
        lamps.release(device);
    }
    // Draws what the last upload and the last uniform write left on the GPU; changing the batch
    // alone does not alter the picture.
    Image draw() { return target.render([&](RenderPass& pass) { renderer.draw(pass, lamps.bind_group); }); }
};

// Makes an upright unit facing +z at an eye-relative position. The w parts stay 0, which means
// phase 0, standing still and no highlight.
UnitInstance unit_at(const glm::vec3& p, float scale) {
    UnitInstance u{};
    u.pos_scale = glm::vec4(p, scale);
    u.up_in = {0.0f, 1.0f, 0.0f, 0.0f};
    u.fwd_in = {0.0f, 0.0f, 1.0f, 0.0f};
    u.team = {0.2f, 0.85f, 0.95f, 0.0f};
    return u;
}

TEST_F(UnitDraw, NearAndFarUnitsAreDrawnAndAnEmptyFrameDrawsNothing) {
    // Looking straight down on a unit 3 m below the eye.
    const glm::mat4 down = glm::orthoRH_ZO(-1.5f, 1.5f, -1.5f, 1.5f, 0.1f, 20.0f) *
                           glm::lookAt(glm::vec3(0.0f), glm::vec3(0.0f, -1.0f, 0.0f), glm::vec3(0.0f, 0.0f, -1.0f));
    // The up vector of this view is -z, because the view runs along -y and a parallel up vector
    // would give no valid matrix. The depth range of 0.1 to 20 m takes in the unit at 3 m.
    ASSERT_TRUE(renderer.write_uniform_block(queue, {down, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, GAIT_RATE, 0.0f, 0.0f}}));
    // Only one list is filled per turn, so a lit pixel proves that this list's own draw path
    // works.
    for (bool near : {true, false}) {
        SCOPED_TRACE(near);
        renderer.batch.near.clear();
        renderer.batch.far.clear();
        (near ? renderer.batch.near : renderer.batch.far).push_back(unit_at({0.0f, -3.0f, 0.0f}, renderer.scale()));
        ASSERT_TRUE(renderer.upload(queue));
        const gpu::test::Rgba centre = gpu::test::pixel(draw(), 32, 32);
        EXPECT_GT(centre[0] + centre[1] + centre[2], 30);  // the hull, lit from above
    }
    renderer.batch.near.clear();
    renderer.batch.far.clear();
    // Uploading empty lists must also reset the draw counts; otherwise the far unit of the last
    // turn would appear again.
    ASSERT_TRUE(renderer.upload(queue));
    EXPECT_TRUE(gpu::test::near(gpu::test::pixel(draw(), 32, 32), {0, 0, 0, 255}));
}

// A unit 3.5 m from the eye seen from `azimuth` and `elevation` (degrees), standing or walking.
UnitUnif view_of(float azimuth, float elevation, float time) {
    const float a = glm::radians(azimuth), e = glm::radians(elevation);
    // Points from the eye to the unit, the reverse of eye_offset in the culling test. Azimuth 0
    // and elevation 0 give (0, 0, -1), a look along -z.
    const glm::vec3 toward(-std::cos(e) * std::sin(a), -std::sin(e), -std::cos(e) * std::cos(a));
    // Close to straight down, the y axis is nearly parallel to the view and lookAt would become
    // unstable, so the view at 89 degrees takes -z as up.
    const glm::vec3 up = elevation > 80.0f ? glm::vec3(0.0f, 0.0f, -1.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
    // The eye sits at the origin since instance positions are already relative to it.
    const glm::mat4 view_proj = glm::perspectiveRH_ZO(glm::radians(40.0f), 1.0f, 0.1f, 20.0f) *
                                glm::lookAt(glm::vec3(0.0f), toward, up);
    return {view_proj, glm::vec4(glm::normalize(glm::vec3(0.4f, 0.8f, 0.3f)), 0.0f), {time, GAIT_RATE, 0.0f, 0.0f}};
}

TEST_F(UnitDraw, CullingBackFacesKeepsTheUnitsPictureFromEverySide) {
    gpu::test::SmallTarget big(160);
    // The copy shares the GPU objects with the fixture's renderer and must not be released on its
    // own; TearDown frees them once.
    UnitRenderer unculled = renderer;  // the same objects, drawn without culling
    unculled.culled_pipeline = unculled.pipeline;
    // The views go round in steps of 45 degrees at changing heights and end almost overhead. With
    // three poses and two lists this makes 54 pairs of pictures.
    const struct {
        float azimuth, elevation;
    } views[] = {{0, 10}, {45, 35}, {90, 10}, {135, 35}, {180, 10}, {225, 35}, {270, 10}, {315, 60}, {0, 89}};
    const struct {
        float motion, cargo;  // standing, walking with crates, building with the wide load
    } poses[] = {{0.0f, 0.0f}, {1.0f, 2.0f}, {-1.0f, 1.0f}};
    for (bool near : {true, false}) {
        for (const auto& pose : poses) {
            for (const auto& view : views) {
                SCOPED_TRACE(testing::Message() << (near ? "near" : "far") << " motion " << pose.motion << " from "
                                                << view.azimuth << "/" << view.elevation);
                const float a = glm::radians(view.azimuth), e = glm::radians(view.elevation);
                const glm::vec3 eye_offset(std::cos(e) * std::sin(a), std::sin(e), std::cos(e) * std::cos(a));
                // Places the unit 3.5 m along the view and lowers it by 0.6 m, so that its body
                // rather than its base is near the centre. For azimuth 0 and elevation 10 this is
                // about (0, -1.21, -3.45).
                UnitInstance u = unit_at(-3.5f * eye_offset - glm::vec3(0.0f, 0.6f, 0.0f), renderer.scale());
                u.fwd_in.w = pose.motion;
                u.up_in.w = 0.7f;
                u.cargo_in.x = pose.cargo;
                renderer.batch.near.assign(near ? 1 : 0, u);
                renderer.batch.far.assign(near ? 0 : 1, u);
                ASSERT_TRUE(renderer.upload(queue));
                ASSERT_TRUE(renderer.write_uniform_block(queue, view_of(view.azimuth, view.elevation, 1.3f)));
                // The copy was taken before this upload, so its counts are stale until they are
                // carried over; without this it would not draw the current unit.
                unculled.near_count = renderer.near_count;
                unculled.far_count = renderer.far_count;
                const Image culled = big.render([&](RenderPass& pass) { renderer.draw(pass, lamps.bind_group); });
                const Image plain = big.render([&](RenderPass& pass) { unculled.draw(pass, lamps.bind_group); });
                int lit = 0, differ = 0;
                for (uint32_t y = 0; y < big.size; ++y) {
                    for (uint32_t x = 0; x < big.size; ++x) {
                        const gpu::test::Rgba p = gpu::test::pixel(plain, x, y);
                        // Lit pixels are counted in the picture without culling, where the
                        // background is pure black.
                        if (p[0] + p[1] + p[2] > 0) lit++;
                        if (!gpu::test::near(gpu::test::pixel(culled, x, y), p)) differ++;
                    }
                }
                // Two empty pictures would also agree, so this guards the comparison below: 1000
                // of the 25600 pixels must be lit.
                EXPECT_GT(lit, 1000);  // the unit fills a good part of the image
                EXPECT_EQ(differ, 0);
            }
        }
    }
}

TEST_F(UnitDraw, UpdatesMakeNoGpuObjects) {
    WorldSnapshot snap;
    snap.terrain = std::make_shared<const Terrain>(Terrain::flat_terrain());
    const DVec3 up{0.0, 1.0, 0.0};
    snap.normal = {up, up};
    snap.heading = {{0.0, 0.0, 1.0}, {0.0, 0.0, 1.0}};
    snap.faction = {0, 1};
    snap.state = {0, 0};
    snap.selected = {0, 0};
    snap.anim_phase = {0.0f, 1.0f};
    snap.anim_speed = {1.0f, 0.0f};
    snap.targeted = {0, 0};
    snap.ground_height = {0.0, 0.0};
    Camera camera;
    camera.focus = up;
    camera.distance = 30.0;
    // Read after the fixture has built everything and before the first frame, so objects made
    // lazily in the first frame would be caught too.
    const uint64_t made = device.objects_made();
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(renderer.write_uniforms(queue, camera, 1.0f, {0.0f, 1.0f, 0.0f}, 0.5f));
        ASSERT_TRUE(renderer.update(queue, {&snap, &camera, 1.0f, snap.normal, snap.heading, false, std::nullopt, {}}));
    }
    // At 30 m both units belong to the near list, which shows that update rebuilt the batch and
    // uploaded it.
    EXPECT_EQ(renderer.near_count, 2u);
    EXPECT_EQ(device.objects_made(), made);
}

TEST_F(UnitDraw, CargoOverrideIsReadAtCreation) {
    for (const auto& [text, code] : {std::pair<const char*, std::optional<uint8_t>>{"+3", 3}, {"256", std::nullopt}}) {
        // The override has to be in place while create runs, since that is when the variable is
        // read. The text 256 does not fit a byte and leaves the cargo unset.
        env::Override cargo("VESK_TESSCARGO", text);
        auto made = UnitRenderer::create(device, lamps.layout, {.color_format = gpu::test::SmallTarget::FORMAT}, 4);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->batch.cargo, code) << text;
        made->release(device);
    }
}

}  // namespace
}  // namespace vesk::units
