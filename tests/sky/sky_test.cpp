// The sky's uniform, and the sky drawn offscreen: space with sparse stars without an
// atmosphere, and at noon on the surface the haze exactly as the fragment rules give it.

#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include <glm/mat4x4.hpp>

#include "gpu/support.h"
#include "sky/sky.h"
#include "sky_reference.h"

namespace vesk::sky {
namespace {

using namespace gpu;
using gpu::test::Rgba;

constexpr uint32_t SKY_W = 256;
constexpr uint32_t SKY_H = 144;

TEST(SkyBlock, HoldsTheInverseMatrixTheBodiesAndTimeWithDepression) {
    EXPECT_EQ(sizeof(SkyBlock), 144u);
    EXPECT_EQ(offsetof(SkyBlock, sun_dir), 64u);
    EXPECT_EQ(offsetof(SkyBlock, focus_up), 112u);
    EXPECT_EQ(offsetof(SkyBlock, params), 128u);
    SkyBodies bodies{.sun = {0, 1, 0, 0.003f}, .phobos = {1, 0, 0, 0.01f}, .deimos = {0, 0, 1, 0.001f},
                     .focus_up = {0, 1, 0, 0.7f}, .depression = -0.02f};
    Camera cam;
    glm::mat4 vp = cam.view_proj(16.0f / 9.0f);
    SkyBlock block = sky_block(vp, 12.5f, bodies);
    EXPECT_EQ(block.params, glm::vec4(12.5f, -0.02f, 0.0f, 0.0f));
    EXPECT_EQ(block.sun_dir, bodies.sun);
    EXPECT_EQ(block.phobos, bodies.phobos);
    EXPECT_EQ(block.deimos, bodies.deimos);
    EXPECT_EQ(block.focus_up, bodies.focus_up);
    glm::mat4 id = block.inv_view_proj * vp;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(id[c][r], c == r ? 1.0f : 0.0f, 1e-3f) << c << r;
}

TEST(SkyBlock, MenuSkyHasAFixedSunAndNoMoonsOrAtmosphere) {
    SkyBodies m = menu_bodies(DVec3{0, 0, 1});
    EXPECT_EQ(m.sun, glm::vec4(0.4f, 0.5f, 0.77f, 0.003054f));
    EXPECT_EQ(m.phobos.w, 0.0f);
    EXPECT_EQ(m.deimos.w, 0.0f);
    EXPECT_EQ(m.focus_up, glm::vec4(0, 0, 1, 0));
}

struct SkyDraw : ::testing::Test {
    Device& device = gpu::test::headless().device;
    Queue& queue = gpu::test::headless().queue;
    SkyRenderer sky;
    Texture colour;
    TextureView colour_view;
    Texture depth;
    TextureView depth_view;

    void SetUp() override {
        auto made = SkyRenderer::create(device, {.color_format = TextureFormat::Rgba8Unorm});
        ASSERT_TRUE(made) << made.error().to_string();
        sky = *made;
        colour = device.create_texture({.label = "sky-test-colour", .size = {SKY_W, SKY_H, 1},
                                        .format = TextureFormat::Rgba8Unorm,
                                        .usage = TextureUsage::RenderAttachment | TextureUsage::CopySrc}).value();
        colour_view = device.create_view(colour).value();
        depth = device.create_texture({.label = "sky-test-depth", .size = {SKY_W, SKY_H, 1},
                                       .format = TextureFormat::Depth32Float,
                                       .usage = TextureUsage::RenderAttachment}).value();
        depth_view = device.create_view(depth).value();
    }
    void TearDown() override {
        device.release(depth_view);
        device.release(depth);
        device.release(colour_view);
        device.release(colour);
        sky.release(device);
    }

    Image draw(const Camera& cam, const SkyBodies& bodies) {
        EXPECT_TRUE(sky.update(queue, cam, float(SKY_W) / float(SKY_H), 3.0f, bodies));
        auto enc = device.create_command_encoder("sky-test");
        {
            auto pass = enc.begin_render_pass(
                {.label = "sky-test-pass",
                 .color_attachments = {{.view = colour_view, .clear_value = {1, 0, 1, 1}}},
                 .depth_stencil_attachment = RenderPassDepthAttachment{.view = depth_view}});
            sky.draw(pass);
            pass.end();
        }
        auto done = queue.submit(enc.finish().value());
        EXPECT_TRUE(done) << (done ? "" : done.error().to_string());
        return read_texture(device, queue, colour).value();
    }
};

// A camera on a pose 200 m above the ground, looking toward the horizon and a little up.
Camera surface_camera(DVec3& up, DVec3& ahead) {
    Camera cam;
    up = glm::normalize(cam.focus);
    ahead = glm::normalize(glm::cross(up, DVec3{0, 1, 0}));
    PoseMode pose;
    pose.eye = up * (R + 200.0);
    pose.target = pose.eye + ahead + 0.15 * up;
    pose.pose_up = up;
    pose.pose_fov = 1.0f;
    cam.mode = pose;
    return cam;
}

TEST_F(SkyDraw, WithoutAtmosphereSpaceIsDarkWithSparseBrightStars) {
    DVec3 up, ahead;
    Camera cam = surface_camera(up, ahead);
    // The sun behind the camera, high: its halo stays out of the picture.
    glm::vec3 sun(glm::normalize(-ahead + 0.3 * up));
    Image img = draw(cam, {.sun = glm::vec4(sun, 0.003f), .focus_up = glm::vec4(glm::vec3(up), 0.0f)});
    size_t dark = 0, bright = 0;
    for (uint32_t y = 0; y < SKY_H; ++y)
        for (uint32_t x = 0; x < SKY_W; ++x) {
            Rgba p = gpu::test::pixel(img, x, y);
            int m = std::max({p[0], p[1], p[2]});
            dark += m < 40;
            bright += m > 80;
        }
    const size_t total = size_t(SKY_W) * SKY_H;
    EXPECT_GT(dark, total * 95 / 100);
    EXPECT_GT(bright, 0u);
    EXPECT_LT(bright, total / 50);
}

// The centre of pixel (x, y) in normalised device coordinates.
glm::vec2 pixel_ndc(uint32_t x, uint32_t y) {
    return {(float(x) + 0.5f) / float(SKY_W) * 2.0f - 1.0f, 1.0f - (float(y) + 0.5f) / float(SKY_H) * 2.0f};
}

// The sun and the outer moon light only the half of the sky that faces them: a ray pointing
// straight away from either shows the background, as if the body stood anywhere else out of view.
TEST_F(SkyDraw, SunAndOuterMoonShowOnlyOnTheSideFacingThem) {
    DVec3 up_d, ahead;
    Camera cam = surface_camera(up_d, ahead);
    const glm::vec3 up(up_d);
    struct Case {
        const char* what;
        float atmo;
        uint32_t x, y;
    };
    // Without an atmosphere (from orbit), and at night on the surface: the ray of the upper
    // pixel points 30 degrees up, so the sun opposite it is deep below the horizon.
    for (const Case& c : {Case{"space", 0.0f, 128, 72}, Case{"night", 1.0f, 128, 8}}) {
        SCOPED_TRACE(c.what);
        const glm::vec3 ray = test::view_ray(sky_block(cam.view_proj(float(SKY_W) / float(SKY_H)), 3.0f, {}),
                                             pixel_ndc(c.x, c.y));
        ASSERT_GT(glm::dot(ray, up), c.atmo > 0.0f ? 0.3f : -1.0f);
        const glm::vec3 sun = -ray;
        // The same sun elevation, a quarter turn around the vertical: out of the picture too.
        const glm::vec3 turned = glm::dot(sun, up) * up + glm::cross(up, sun);
        const glm::vec4 focus_up(up, c.atmo);
        const Image opposite = draw(cam, {.sun = glm::vec4(sun, 0.003054f), .focus_up = focus_up});
        const Image elsewhere = draw(cam, {.sun = glm::vec4(turned, 0.003054f), .focus_up = focus_up});
        for (uint32_t y = c.y - 2; y <= c.y + 2; ++y)
            for (uint32_t x = c.x - 2; x <= c.x + 2; ++x) {
                Rgba got = gpu::test::pixel(opposite, x, y), want = gpu::test::pixel(elsewhere, x, y);
                EXPECT_TRUE(gpu::test::near(got, want)) << "sun opposite, pixel " << x << "," << y << ": got " << got[0]
                                                        << " " << got[1] << " " << got[2] << " want " << want[0]
                                                        << " " << want[1] << " " << want[2];
            }
        // Facing it, the same ray meets the sun's disc.
        const Image facing = draw(cam, {.sun = glm::vec4(ray, 0.003054f), .focus_up = focus_up});
        Rgba disc = gpu::test::pixel(facing, c.x, c.y);
        EXPECT_GE(std::min({disc[0], disc[1], disc[2]}), 250);

        // The outer moon straight behind the ray adds nothing anywhere; in front of it, it shows.
        const glm::vec4 sun_aside(turned, 0.003054f);
        const Image moon_behind = draw(cam, {.sun = sun_aside, .deimos = glm::vec4(-ray, 0.002f), .focus_up = focus_up});
        size_t differing = 0;
        for (uint32_t y = 0; y < SKY_H; ++y)
            for (uint32_t x = 0; x < SKY_W; ++x)
                differing += !gpu::test::near(gpu::test::pixel(moon_behind, x, y), gpu::test::pixel(elsewhere, x, y));
        EXPECT_EQ(differing, 0u);
        const Image moon_ahead = draw(cam, {.sun = sun_aside, .deimos = glm::vec4(ray, 0.002f), .focus_up = focus_up});
        Rgba dot = gpu::test::pixel(moon_ahead, c.x, c.y), bare = gpu::test::pixel(elsewhere, c.x, c.y);
        EXPECT_GT(dot[0], bare[0] + 60);
    }
}

TEST_F(SkyDraw, AtNoonOnTheSurfaceFivePixelsMatchTheFragmentRules) {
    DVec3 up, ahead;
    Camera cam = surface_camera(up, ahead);
    const DVec3 side = glm::cross(ahead, up);
    for (double sun_sine : {0.12, 0.2, 0.6}) {
        // Sun off to one side and behind, so the ray-to-sun term varies over the picture.
        glm::vec3 sun(glm::normalize(sun_sine * up + std::sqrt(1 - sun_sine * sun_sine) * glm::normalize(side - 0.3 * ahead)));
        SkyBodies bodies{.sun = glm::vec4(sun, 0.003054f), .focus_up = glm::vec4(glm::vec3(up), 1.0f), .depression = -0.0109f};
        Image img = draw(cam, bodies);
        SkyBlock block = sky_block(cam.view_proj(float(SKY_W) / float(SKY_H)), 3.0f, bodies);
        const std::pair<uint32_t, uint32_t> probes[] = {{5, 5}, {128, 20}, {250, 70}, {60, 110}, {200, 140}};
        for (auto [x, y] : probes) {
            glm::vec3 c = test::day_sky_colour(block, pixel_ndc(x, y));
            Rgba want{int(std::lround(std::clamp(c.r, 0.0f, 1.0f) * 255.0f)),
                      int(std::lround(std::clamp(c.g, 0.0f, 1.0f) * 255.0f)),
                      int(std::lround(std::clamp(c.b, 0.0f, 1.0f) * 255.0f)), 255};
            Rgba got = gpu::test::pixel(img, x, y);
            EXPECT_TRUE(gpu::test::near(got, want))
                << "sun " << sun_sine << " pixel " << x << "," << y << ": got " << got[0] << " " << got[1] << " "
                << got[2] << " want " << want[0] << " " << want[1] << " " << want[2];
        }
    }
}

}  // namespace
}  // namespace vesk::sky
