// The globe on the offscreen device: its resources and start state, the micro atlas rule,
// and the drawn surface: opaque over the sky, the shadow mask in grey, and a box's shadow
// falling on the side away from the sun.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <glm/mat4x4.hpp>

#include "core/env.h"
#include "globe/globe_renderer.h"
#include "gpu/support.h"
#include "sky/sky.h"

namespace vesk::globe {
namespace {

using namespace gpu;
using gpu::test::Rgba;

// Draws the globe into small offscreen textures and judges the pixels that come back. A test
// usually calls globe.update, which writes the uniform block, then shadow_step, which prepares the
// shadow layers and rewrites the block's shadow fields, and then draw_globe, which records,
// submits and reads the picture. The renderer, shadow maps, lamps and base colour are shared by
// the whole suite, so state left in them carries over to the next test. The last tests compare
// specialised shader variants with the general pipeline and count how many get compiled.
constexpr uint32_t GLOBE_RENDERER_W = 256;
constexpr uint32_t GLOBE_RENDERER_H = 144;
constexpr float ASPECT = float(GLOBE_RENDERER_W) / float(GLOBE_RENDERER_H);

// A small equirectangular colour image standing in for the asset: warm dust, darker bands.
BaseColour make_base(const Device& device, const Queue& queue) {
    const uint32_t w = 64, h = 32;
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(y) * w + x) * 4];
            // Red runs from 150 to 178 over eight columns and green from 95 to 113 over four rows,
            // so neither overflows a byte and the pattern stays a mild one.
            p[0] = uint8_t(150 + (x % 8) * 4);
            p[1] = uint8_t(95 + (y % 4) * 6);
            p[2] = 60;
            p[3] = 255;
        }
    BaseColour base;
    base.texture = device.create_texture({.label = "vesk", .size = {w, h, 1}, .format = TextureFormat::Rgba8UnormSrgb,
                                          .usage = TextureUsage::CopyDst | TextureUsage::TextureBinding}).value();
    EXPECT_TRUE(queue.write_texture({.texture = base.texture}, std::as_bytes(std::span(px)), {.bytes_per_row = 4 * w}, {w, h, 1}));
    base.view = device.create_view(base.texture).value();
    // The left and right edges of an equirectangular image are the same meridian, so u repeats;
    // otherwise linear filtering would leave a seam there.
    base.sampler = device.create_sampler({.label = "equirect-sampler", .address_mode_u = AddressMode::Repeat,
                                          .mag_filter = FilterMode::Linear, .min_filter = FilterMode::Linear}).value();
    return base;
}

// One renderer for the suite: its two bump bakes are the slow part of creating it.
struct GlobeGpu : ::testing::Test {
    static inline shadow_map::ShadowMap shadows;
    static inline lights::NightLamps lamps;
    static inline BaseColour base;
    static inline GlobeRenderer globe;
    Device& device = gpu::test::headless().device;
    Queue& queue = gpu::test::headless().queue;
    Texture colour;
    TextureView colour_view;
    Texture depth;
    TextureView depth_view;
    TerrainRef flat = std::make_shared<const Terrain>(Terrain::flat_terrain());
    Camera cam;

    // Runs once, before the first test. The renderer is made last because it takes the shadow
    // maps, lamps and base colour as inputs.
    static void SetUpTestSuite() {
        auto& dev = gpu::test::headless();
        shadows = shadow_map::ShadowMap::create(dev.device).value();
        lamps = lights::NightLamps::create(dev.device).value();
        base = make_base(dev.device, dev.queue);
        auto made = GlobeRenderer::create(dev.device, dev.queue, shadows, lamps, base,
                                          {.color_format = TextureFormat::Rgba8Unorm});
        ASSERT_TRUE(made) << made.error().to_string();
        globe = std::move(*made);
    }
    static void TearDownTestSuite() {
        auto& dev = gpu::test::headless();
        // Released in the reverse order of creation, so the globe goes before the resources it was
        // made from.
        globe.release(dev.device);
        dev.device.release(base.sampler);
        dev.device.release(base.view);
        dev.device.release(base.texture);
        lamps.release(dev.device);
        shadows.release(dev.device);
    }

    void SetUp() override {
        colour = device.create_texture({.label = "globe-test-colour", .size = {GLOBE_RENDERER_W, GLOBE_RENDERER_H, 1}, .format = TextureFormat::Rgba8Unorm,
                                        .usage = TextureUsage::RenderAttachment | TextureUsage::CopySrc}).value();
        colour_view = device.create_view(colour).value();
        depth = device.create_texture({.label = "globe-test-depth", .size = {GLOBE_RENDERER_W, GLOBE_RENDERER_H, 1}, .format = TextureFormat::Depth32Float,
                                       .usage = TextureUsage::RenderAttachment}).value();
        depth_view = device.create_view(depth).value();
        cam.focus = glm::normalize(cam.focus);
    }
    void TearDown() override {
        device.release(depth_view);
        device.release(depth);
        device.release(colour_view);
        device.release(colour);
    }

    // A sun whose elevation sine at the focus is `height`, from the local east.
    glm::vec3 sun(double height) const {
        // East is perpendicular to the focus, so the result has unit length: the squares of height
        // and of sqrt(1 - height * height) add up to 1. A height of 0.5 puts the sun 30 degrees
        // up, with 0.866 along the ground. The height must stay within -1 to 1, and the focus must
        // not lie along the y axis.
        DVec3 east = glm::normalize(glm::cross(DVec3{0, 1, 0}, cam.focus));
        return glm::vec3(height * cam.focus + std::sqrt(1 - height * height) * east);
    }

    // The globe on magenta, then the sky when one is given (the world pass's order).
    Image draw_globe(const sky::SkyRenderer* sky = nullptr, bool with_globe = true) {
        auto enc = device.create_command_encoder("globe-test");
        // The shadow layers are recorded ahead of the colour pass in the same encoder, because the
        // globe samples them there and one render pass cannot be opened inside another.
        shadows.render(enc, globe.cap_buffers());
        {
            // Clearing to magenta, a colour the dusty ground does not take, lets the tests tell
            // pixels that nothing was drawn on.
            auto pass = enc.begin_render_pass({.label = "globe-test-pass",
                                               .color_attachments = {{.view = colour_view, .clear_value = {1, 0, 1, 1}}},
                                               .depth_stencil_attachment = RenderPassDepthAttachment{.view = depth_view}});
            if (with_globe) globe.draw(pass, lamps.bind_group);
            if (sky) sky->draw(pass);
            pass.end();
        }
        auto done = queue.submit(enc.finish().value());
        EXPECT_TRUE(done) << (done ? "" : done.error().to_string());
        return read_texture(device, queue, colour).value();
    }

    // The frame's shadow step, reduced to one optional box at the focus.
    void shadow_step(const glm::vec3& sun_dir, bool box, float near_strength = 0.85f, float far_strength = 0.0f,
                     float far_step = 0.0f) {
        // The order follows the data: the cascades for this camera and sun, then the box, then the
        // upload, and last the strengths, which read the cascades' matrices and flags.
        shadows.update_cascades(cam, {.sun_dir = sun_dir, .full = true});
        // The focus as seen from an eye straight above it. Coordinates relative to the eye stay
        // small enough for float, which planet-centred ones would not.
        const glm::vec3 focus_rel(-cam.distance * cam.focus);
        if (box) shadows.push_box(focus_rel, glm::vec3(cam.focus), glm::vec3(0, 1, 0), 20.0f, 6.0f);
        ASSERT_TRUE(shadows.upload(queue));
        ASSERT_TRUE(shadows.set_terrain_cap(queue, globe.cap_offset(cam.eye()), globe.index_count));
        // A near layer that is not active gets strength 0 whatever the caller asked for, so the
        // globe does not shade from it.
        ASSERT_TRUE(globe.set_object_shadow(queue, shadows.cascades.near_view_proj,
                                            shadows.cascades.near_active ? near_strength : 0.0f, 1.0f / 2048,
                                            1.0f / 1800, 0.03f));
        ASSERT_TRUE(globe.set_terrain_shadow(queue, shadows.cascades.far_view_proj, far_strength, far_step, 1.0f / 240'000,
                                             shadows.cascades.far_extent_m / 2048));
    }
};

TEST_F(GlobeGpu, StartsWithTheDefaultWindowAndNoAtlas) {
    // A vertex takes 32 bytes, and 15,617 x 32 = 499,744. An index takes four, and 92,160 x 4 =
    // 368,640.
    EXPECT_EQ(uint64_t(CAP_VERTEX_COUNT) * sizeof(CapVertex), 499'744u);
    EXPECT_EQ(uint64_t(CAP_INDEX_COUNT) * 4, 368'640u);
    EXPECT_EQ(globe.index_count, 92'160u);
    ASSERT_TRUE(globe.update(queue, cam, ASPECT, sun(0.5), flat));
    ASSERT_TRUE(globe.globals.written);
    EXPECT_EQ(globe.globals.written->win, glm::vec4(0, 0, 1, 1));
    EXPECT_EQ(globe.globals.written->win_p.x, 0.0f);
    EXPECT_GE(globe.globals.written->params.y, 0.03f);

    // One layer short of the eighteen that switch the atlas on, and each with a single level. The
    // upload reports this as a plain false, not as an error, and the next update leaves win_p.y at
    // 0.
    std::vector<std::vector<std::vector<uint8_t>>> seventeen(17, {std::vector<uint8_t>(512 * 512, 200)});
    auto uploaded = globe.upload_micro_atlas(queue, seventeen);
    ASSERT_TRUE(uploaded);
    EXPECT_FALSE(*uploaded);
    ASSERT_TRUE(globe.update(queue, cam, ASPECT, sun(0.5), flat));
    EXPECT_EQ(globe.globals.written->win_p.y, 0.0f);
}

TEST_F(GlobeGpu, FailsWithoutTheBaseColour) {
    auto none = GlobeRenderer::create(device, queue, shadows, lamps, std::nullopt, {.color_format = TextureFormat::Rgba8Unorm});
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().to_string(), "vesk_color.jpg missing");
}

TEST_F(GlobeGpu, CoversTheWholeViewOpaquely) {
    ASSERT_TRUE(globe.update(queue, cam, ASPECT, sun(0.5), flat));
    shadow_step(sun(0.5), false);
    Image img = draw_globe();
    const Rgba magenta{255, 0, 255, 255};
    size_t uncovered = 0;
    for (uint32_t y = 0; y < GLOBE_RENDERER_H; ++y)
        for (uint32_t x = 0; x < GLOBE_RENDERER_W; ++x) {
            Rgba p = gpu::test::pixel(img, x, y);
            // A pixel counts as uncovered if it is still close to the clear colour or is not fully
            // opaque; the bool adds 0 or 1.
            uncovered += gpu::test::near(p, magenta, 8) || p[3] != 255;
        }
    EXPECT_EQ(uncovered, 0u);
    Rgba centre = gpu::test::pixel(img, GLOBE_RENDERER_W / 2, GLOBE_RENDERER_H / 2);
    EXPECT_GT(centre[0], 60);  // lit ground
}

// The sky drawn after the globe shades only what the globe left at the far plane: the picture
// is the globe where it stands and the sky alone everywhere else, as when the sky went first.
TEST_F(GlobeGpu, TheSkyAfterTheGlobeShowsOnlyAroundIt) {
    cam.distance = cam.target_distance = 2'000'000.0;  // the whole disc with space around it
    // A fresh keeper holds no cap, so the next update builds one in place for this height. The old
    // keeper would hand the work to a thread and go on with the cap of the former height
    // meanwhile.
    globe.caps = CapKeeper{};
    const glm::vec3 sun_dir = sun(0.5);
    ASSERT_TRUE(globe.update(queue, cam, ASPECT, sun_dir, flat));
    shadow_step(sun_dir, false);
    auto sky = sky::SkyRenderer::create(device, {.color_format = TextureFormat::Rgba8Unorm});
    ASSERT_TRUE(sky) << sky.error().to_string();
    const sky::SkyBodies bodies{.sun = glm::vec4(sun_dir, 0.02f), .focus_up = glm::vec4(glm::vec3(cam.focus), 0.6f)};
    ASSERT_TRUE(sky->update(queue, cam, ASPECT, 3.0f, bodies));

    const Image sky_alone = draw_globe(&*sky, false);
    const Image globe_alone = draw_globe();
    const Image both = draw_globe(&*sky);
    const Rgba magenta{255, 0, 255, 255};
    size_t ground = 0, space = 0, off = 0;
    for (uint32_t y = 0; y < GLOBE_RENDERER_H; ++y)
        for (uint32_t x = 0; x < GLOBE_RENDERER_W; ++x) {
            const Rgba g = gpu::test::pixel(globe_alone, x, y);
            // The clear colour is stored exactly as 255, 0, 255, so plain equality tells where the
            // globe did not draw.
            const bool covered = g != magenta;
            const Rgba want = covered ? g : gpu::test::pixel(sky_alone, x, y);
            (covered ? ground : space) += 1;
            off += !gpu::test::near(gpu::test::pixel(both, x, y), want, 1);
        }
    // Of 36,864 pixels at least 3,687 must be ground and 1,844 space; otherwise the comparison
    // could pass with one of the two absent.
    EXPECT_GT(ground, size_t(GLOBE_RENDERER_W) * GLOBE_RENDERER_H / 10);
    EXPECT_GT(space, size_t(GLOBE_RENDERER_W) * GLOBE_RENDERER_H / 20);
    EXPECT_EQ(off, 0u);
    sky->release(device);
    cam = Camera{};
    cam.focus = glm::normalize(cam.focus);
    globe.caps = CapKeeper{};
}

// With the near strength 0 the globe does not read the near layer: whatever the layer holds
// (here a box's shadow, or nothing), the picture is the same, so an off layer need not be cleared.
TEST_F(GlobeGpu, AnOffNearLayerDoesNotShowWhatItHolds) {
    const glm::vec3 sun_dir = sun(0.5);
    ASSERT_TRUE(globe.update(queue, cam, ASPECT, sun_dir, flat));
    shadow_step(sun_dir, true, 0.0f);
    // If the box left the layer inactive, the two pictures would not differ in what the layer
    // holds and their equality would prove nothing.
    ASSERT_TRUE(shadows.cascades.near_active);  // the box is drawn into the layer
    const Image over_box = draw_globe();
    shadow_step(sun_dir, false, 0.0f);
    const Image over_nothing = draw_globe();
    size_t off = 0;
    for (uint32_t y = 0; y < GLOBE_RENDERER_H; ++y)
        for (uint32_t x = 0; x < GLOBE_RENDERER_W; ++x)
            off += !gpu::test::near(gpu::test::pixel(over_box, x, y), gpu::test::pixel(over_nothing, x, y), 1);
    EXPECT_EQ(off, 0u);
}

TEST_F(GlobeGpu, NegativeStrengthShowsTheShadowMaskInGrey) {
    ASSERT_TRUE(globe.update(queue, cam, ASPECT, sun(0.5), flat));
    // A negative strength keeps its sign through the clamp, and the globe then shows the shadow
    // factor in place of its colour.
    shadow_step(sun(0.5), true, -0.85f);
    EXPECT_EQ(globe.globals.written->shadow_p.x, -0.85f);
    Image img = draw_globe();
    size_t dark = 0;
    for (uint32_t y = 0; y < GLOBE_RENDERER_H; ++y)
        for (uint32_t x = 0; x < GLOBE_RENDERER_W; ++x) {
            Rgba p = gpu::test::pixel(img, x, y);
            ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]) << x << "," << y;
            dark += p[0] < 250;
        }
    EXPECT_GT(dark, 0u);  // the box's shadow shows in the mask
}

// Draws the same frame without and with the box, then sorts the pixels that got darker by their
// place along the sun's direction on screen. Shadow must show on the far side, and none may show
// on the sunward side.
TEST_F(GlobeGpu, BoxShadowFallsAwayFromTheSun) {
    const glm::vec3 sun_dir = sun(0.5);
    ASSERT_TRUE(globe.update(queue, cam, ASPECT, sun_dir, flat));
    shadow_step(sun_dir, false);
    Image bare = draw_globe();
    shadow_step(sun_dir, true);
    Image shaded = draw_globe();

    // Screen direction of the sun's ground direction, from the focus point's pixel.
    const glm::mat4 vp = cam.view_proj(ASPECT);
    const glm::vec3 focus_rel(-cam.distance * cam.focus);
    // Taking away the part of the sun direction along the local up leaves its direction on the
    // ground; normalising makes the 10 m step below a true 10 m.
    const glm::vec3 toward_sun = glm::normalize(sun_dir - glm::dot(sun_dir, glm::vec3(cam.focus)) * glm::vec3(cam.focus));
    auto to_pixel = [&](const glm::vec3& rel) {
        glm::vec4 c = vp * glm::vec4(rel, 1.0f);
        // From clip space to pixels: after the divide, 0, 0 lands on pixel position 128, 72. The y
        // term is subtracted because pixel rows run downwards while clip y runs up.
        return glm::vec2((c.x / c.w * 0.5f + 0.5f) * GLOBE_RENDERER_W, (0.5f - c.y / c.w * 0.5f) * GLOBE_RENDERER_H);
    };
    const glm::vec2 centre = to_pixel(focus_rel);
    const glm::vec2 sunward = glm::normalize(to_pixel(focus_rel + 10.0f * toward_sun) - centre);
    const float metres_per_px = glm::length(to_pixel(focus_rel + 10.0f * toward_sun) - centre) > 0
                                    ? 10.0f / glm::length(to_pixel(focus_rel + 10.0f * toward_sun) - centre)
                                    : 1.0f;
    // Half-width of the band round the focus that counts for neither side: 6.5 m turned into
    // pixels, and 3 more. At 0.25 m per pixel that is 26 + 3 = 29 pixels.
    const float footprint_px = 6.5f / metres_per_px + 3.0f;

    size_t away = 0, toward = 0;
    for (uint32_t y = 0; y < GLOBE_RENDERER_H; ++y)
        for (uint32_t x = 0; x < GLOBE_RENDERER_W; ++x) {
            Rgba a = gpu::test::pixel(bare, x, y), b = gpu::test::pixel(shaded, x, y);
            // Red must drop by more than 3 steps, so small rounding differences do not count. The
            // bytes are promoted to int, so a sum such as 254 + 3 does not wrap.
            bool darker = b[0] + 3 < a[0];
            if (!darker) continue;
            // Signed distance from the focus along the sunward direction, taken at the pixel's
            // centre; negative values lie on the shadow side.
            float along = glm::dot(glm::vec2(float(x) + 0.5f, float(y) + 0.5f) - centre, sunward);
            if (along < -footprint_px) ++away;  // beyond the ground under the box
            if (along > footprint_px) ++toward;
        }
    EXPECT_GT(away, 20u);
    EXPECT_EQ(toward, 0u);
}

}  // namespace
}  // namespace vesk::globe

namespace vesk::globe {
namespace {

TEST_F(GlobeGpu, FarRedrawDrawsTheCapIntoTheReliefLayer) {
    ASSERT_TRUE(globe.update(queue, cam, ASPECT, sun(0.5), flat));
    shadows.cascades = shadow_map::Cascades{};  // a fresh cache: the far layer is due
    shadow_step(sun(0.5), false);
    // Without a redraw in this frame the read below could show what an earlier test left in the
    // layer.
    ASSERT_TRUE(shadows.cascades.far_active && shadows.cascades.far_redraw);
    EXPECT_EQ(shadows.terrain_index_count, 92'160u);
    draw_globe();
    auto img = read_texture(device, queue, shadows.map, 0, 1).value();
    std::vector<float> depths(img.bytes.size() / 4);
    std::memcpy(depths.data(), img.bytes.data(), img.bytes.size());
    size_t filled = 0;
    for (float d : depths) filled += d < 0.999f;
    // The flat cap reaches far past the 2.4 km window: every texel sees ground near depth 0.5.
    EXPECT_EQ(filled, depths.size());
    // In a map of 2,048 by 2,048 texels, half the size is the start of row 1,024, and 1,024 more
    // is the middle of that row.
    EXPECT_NEAR(depths[depths.size() / 2 + 1024], 0.5f, 0.01f);
}

TEST_F(GlobeGpu, AllEighteenMicroLayersSwitchTheAtlasOn) {
    // Each layer gets a full chain of ten levels, from 512 down to 1. The loop ends because 1 / 2
    // is 0 in integers.
    std::vector<std::vector<std::vector<uint8_t>>> layers(18);
    for (auto& layer : layers)
        for (uint32_t side = 512; side >= 1; side /= 2) layer.push_back(std::vector<uint8_t>(size_t(side) * side, 128));
    EXPECT_TRUE(globe.upload_micro_atlas(queue, layers).value());
    ASSERT_TRUE(globe.update(queue, cam, ASPECT, sun(0.5), flat));
    EXPECT_EQ(globe.globals.written->win_p.y, 1.0f);
    globe.micro_weight = 0.0f;  // the suite's other cases start without an atlas
}

}  // namespace
}  // namespace vesk::globe

namespace vesk::globe {
namespace {

// A detail window around the focus: bands of colour, the biome in alpha, every level.
std::vector<std::vector<uint8_t>> window_levels() {
    std::vector<std::vector<uint8_t>> levels;
    for (uint32_t side = WINDOW_SIDE; side >= 1; side /= 2) {
        std::vector<uint8_t> px(size_t(side) * side * 4);
        for (uint32_t y = 0; y < side; ++y)
            for (uint32_t x = 0; x < side; ++x) {
                uint8_t* p = &px[(size_t(y) * side + x) * 4];
                // The values stay within a byte: red 120 to 179, green 80 to 119, blue 50 to 75.
                // Alpha takes 0, 127 or 254, changing every 16 texels in either direction.
                p[0] = uint8_t(120 + (x * 7 + y * 3) % 60);
                p[1] = uint8_t(80 + (x / 3 + y) % 40);
                p[2] = uint8_t(50 + (y * 5) % 30);
                p[3] = uint8_t(((x / 16 + y / 16) % 3) * 127);
            }
        levels.push_back(std::move(px));
    }
    return levels;
}

std::vector<std::vector<std::vector<uint8_t>>> micro_layers() {
    std::vector<std::vector<std::vector<uint8_t>>> layers(MICRO_LAYERS);
    for (uint32_t i = 0; i < MICRO_LAYERS; ++i)
        for (uint32_t side = MICRO_SIDE; side >= 1; side /= 2) {
            std::vector<uint8_t> px(size_t(side) * side);
            // The step i + 3 differs from layer to layer, so no two layers hold the same pattern;
            // values run from 60 to at most 199.
            for (size_t k = 0; k < px.size(); ++k) px[k] = uint8_t(60 + (k * (i + 3)) % 140);
            layers[i].push_back(std::move(px));
        }
    return layers;
}

// Each state of the uniform block drawn with the variant made for it and with the general
// shader: the same picture within one colour step.
TEST_F(GlobeGpu, ShaderVariantsDrawAsTheGeneralShader) {
    struct Case {
        const char* name;
        double distance;  // metres: closeness and metres per pixel follow
        float near_strength = 0.0f;
        float far_strength = 0.0f;
        float far_step = 0.0f;
        bool window = false;
        bool micro = false;
        bool no_bake = false;
        bool only_bump = false;
    } cases[] = {
        {"orbit: no detail, no shadows", 2'000'000.0},
        {"ground: near shadow with its taps", 50.0, 0.85f},
        {"shadow mask", 50.0, -0.85f},
        {"battle height: no shadows", 2'500.0},
        {"far layer, one sample", 600.0, 0.0f, 0.5f},
        {"both layers, far with taps", 600.0, 0.85f, 0.5f, 1.0f / 2048},
        {"detail window", 300.0, 0.85f, 0.0f, 0.0f, true},
        {"detail window with the micro atlas", 120.0, 0.85f, 0.0f, 0.0f, true, true},
        {"procedural fine octaves", 40.0, 0.85f, 0.0f, 0.0f, false, false, true},
        {"only the bump", 150.0, 0.0f, 0.0f, 0.0f, false, false, false, true},
    };
    const glm::vec3 sun_dir = sun(0.5);
    const DVec3 f = cam.focus;
    // The focus in equirectangular image coordinates: the angle round the y axis becomes u and the
    // angle from the +y pole becomes v. A focus along +z gives 0.5 and 0.5. The acos relies on the
    // focus being a unit vector.
    const float u = float(std::atan2(f.x, f.z) / (2.0 * M_PI) + 0.5), v = float(std::acos(f.y) / M_PI);
    const auto levels = window_levels();
    const auto layers = micro_layers();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cam.distance = cam.target_distance = c.distance;
        globe.caps = CapKeeper{};  // built in place for this height
        globe.no_bake = c.no_bake;
        if (c.window) {
            // Dividing by the radius turns the distance into an angle, and dividing by pi turns
            // that into a share of v, which spans half a turn. For 300 m this is about 0.000028.
            // Taking half of it off u and v puts the focus in the middle of the window.
            const float span = float(c.distance / 3'389'500.0 / M_PI);  // about two distances of ground
            ASSERT_TRUE(globe.upload_detail_window(queue, levels, u - span / 2, v - span / 2, span, span));
        }
        if (c.micro) {
            ASSERT_TRUE(globe.upload_micro_atlas(queue, layers).value());
        }
        // Held in an optional so that the variable is set for the one case that wants it and still
        // lasts to the end of the loop body. It is set before update so that the block written
        // there can reflect it.
        std::optional<env::Override> only_bump;
        if (c.only_bump) only_bump.emplace("VESK_ONLYBUMP", "1");
        ASSERT_TRUE(globe.update(queue, cam, ASPECT, sun_dir, flat));
        shadow_step(sun_dir, c.near_strength != 0.0f, c.near_strength, c.far_strength, c.far_step);
        // A state that needed all the switches would leave nothing to specialise, and the
        // comparison below would say nothing about variants.
        EXPECT_NE(shader_switches(*globe.globals.written), ALL_SWITCHES);
        Image variant = draw_globe();
        EXPECT_NE(globe.drawn, globe.pipeline);
        globe.general_shader = true;
        // Choosing again from the block already written leaves the uniforms as they were, so the
        // second picture differs from the first in its shader.
        globe.pick_shader(*globe.globals.written);
        Image general = draw_globe();
        EXPECT_EQ(globe.drawn, globe.pipeline);
        globe.general_shader = false;
        size_t off = 0, lit = 0;
        for (uint32_t y = 0; y < GLOBE_RENDERER_H; ++y)
            for (uint32_t x = 0; x < GLOBE_RENDERER_W; ++x) {
                off += !gpu::test::near(gpu::test::pixel(variant, x, y), gpu::test::pixel(general, x, y), 1);
                lit += gpu::test::pixel(general, x, y)[0] > 20;
            }
        EXPECT_EQ(off, 0u);
        EXPECT_GT(lit, size_t(GLOBE_RENDERER_W) * GLOBE_RENDERER_H / 2);  // the ground was drawn, not only the clear colour
        // The globe outlives the loop body, so window and atlas are switched off by weight and the
        // window rectangle returns to its default; otherwise the next case would inherit them.
        globe.win_weight = 0.0f;
        globe.micro_weight = 0.0f;
        globe.win = {0.0f, 0.0f, 1.0f, 1.0f};
    }
    globe.no_bake = false;
    cam = Camera{};
    cam.focus = glm::normalize(cam.focus);
    globe.caps = CapKeeper{};
}

}  // namespace
}  // namespace vesk::globe

namespace vesk::globe {
namespace {

// A frame's writers pass through two states (the update keeps last frame's shadows, the shadow
// step then switches the near layer on); only the state the draw uses is compiled, once.
TEST_F(GlobeGpu, AStateChangeCompilesOnlyTheDrawnVariantOnce) {
    // The handles are released before the list is cleared, since they could not be reached
    // afterwards. Starting from an empty list is what lets the test expect exactly one variant at
    // the end.
    for (const GlobeRenderer::Variant& v : globe.variants) {
        device.release(v.pipeline);
        device.release(v.shader);
    }
    globe.variants.clear();
    cam.distance = cam.target_distance = 80.0;
    globe.caps = CapKeeper{};
    const glm::vec3 sun_dir = sun(0.5);
    shadow_step(sun_dir, false, 0.0f);  // last frame: no shadows
    ASSERT_TRUE(globe.update(queue, cam, ASPECT, sun_dir, flat));
    // The state left by update is noted here but must not be compiled; if it were, the list would
    // hold a second variant at the end.
    const ShaderSwitches before = globe.wanted;
    shadow_step(sun_dir, true, 0.85f);
    // The step has to change the state, because with equal states the test could not tell one
    // compile from two.
    ASSERT_NE(globe.wanted, before);

    const uint64_t made = globe.variants_made;
    draw_globe();
    draw_globe();
    // The first draw compiles the variant and the second finds it ready, so two draws raise the
    // counter by one.
    EXPECT_EQ(globe.variants_made, made + 1);
    ASSERT_EQ(globe.variants.size(), 1u);
    // The single variant belongs to the block as the shadow step last wrote it, not to the state
    // update left behind.
    EXPECT_EQ(globe.variants[0].switches, shader_switches(*globe.globals.written));
    EXPECT_EQ(globe.drawn, globe.variants[0].pipeline);
    cam = Camera{};
    cam.focus = glm::normalize(cam.focus);
    globe.caps = CapKeeper{};
}

}  // namespace
}  // namespace vesk::globe
