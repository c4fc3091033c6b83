// The unit pipeline on the GPU: it builds, draws a near and a far unit at the screen's centre
// (the hull over black), draws nothing without units, and makes no GPU object per frame.

#include <gtest/gtest.h>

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

struct UnitDraw : ::testing::Test {
    Device& device = gpu::test::headless().device;
    Queue& queue = gpu::test::headless().queue;
    lights::NightLamps lamps;
    UnitRenderer renderer;
    gpu::test::SmallTarget target;

    void SetUp() override {
        lamps = lights::NightLamps::create(device).value();
        auto made = UnitRenderer::create(device, lamps.layout, {.color_format = gpu::test::SmallTarget::FORMAT}, 64);
        ASSERT_TRUE(made) << made.error().to_string();
        renderer = std::move(*made);
    }
    void TearDown() override {
        renderer.release(device);
        lamps.release(device);
    }
    Image draw() { return target.render([&](RenderPass& pass) { renderer.draw(pass, lamps.bind_group); }); }
};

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
    ASSERT_TRUE(renderer.write_uniform_block(queue, {down, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, GAIT_RATE, 0.0f, 0.0f}}));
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
    ASSERT_TRUE(renderer.upload(queue));
    EXPECT_TRUE(gpu::test::near(gpu::test::pixel(draw(), 32, 32), {0, 0, 0, 255}));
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
    const uint64_t made = device.objects_made();
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(renderer.write_uniforms(queue, camera, 1.0f, {0.0f, 1.0f, 0.0f}, 0.5f));
        ASSERT_TRUE(renderer.update(queue, {&snap, &camera, 1.0f, snap.normal, snap.heading, false, std::nullopt, {}}));
    }
    EXPECT_EQ(renderer.near_count, 2u);
    EXPECT_EQ(device.objects_made(), made);
}

TEST_F(UnitDraw, CargoOverrideIsReadAtCreation) {
    for (const auto& [text, code] : {std::pair<const char*, std::optional<uint8_t>>{"+3", 3}, {"256", std::nullopt}}) {
        env::Override cargo("VESK_TESSCARGO", text);
        auto made = UnitRenderer::create(device, lamps.layout, {.color_format = gpu::test::SmallTarget::FORMAT}, 4);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->batch.cargo, code) << text;
        made->release(device);
    }
}

}  // namespace
}  // namespace vesk::units
