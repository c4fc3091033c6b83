// The shadow map on the offscreen device: its pipelines build, a cleared layer reads back as
// empty, and a box caster in the near layer fills texels around the focus.

#include <gtest/gtest.h>

#include <cstring>

#include <glm/mat4x4.hpp>

#include "core/env.h"

#include "gpu/recording.h"
#include "gpu/support.h"
#include "shadow_map/globe_shadow.h"
#include "shadow_map/shadow_map.h"

namespace vesk::shadow_map {
namespace {

std::vector<float> layer_depths(const gpu::Device& device, const gpu::Queue& queue, const ShadowMap& m, uint32_t layer) {
    auto img = gpu::read_texture(device, queue, m.map, 0, layer);
    EXPECT_TRUE(img) << (img ? "" : img.error().to_string());
    std::vector<float> out(img->bytes.size() / 4);
    std::memcpy(out.data(), img->bytes.data(), out.size() * 4);
    return out;
}

TEST(ShadowDump, LineCountsFilledTexelsAndTheDepthRange) {
    std::vector<float> cleared(size_t(2048) * 2048, 1.0f);
    EXPECT_EQ(dump_line("ближний", cleared),
              "ТЕНИ-ДАМП ближний: текселей 4194304 · заполнено 0 (0.0 %) · глубина от 1.0000 до 1.0000\n");
    std::vector<float> some{0.5f, 1.0f, 0.25f, 0.9995f};
    EXPECT_EQ(dump_line("рельеф", some),
              "ТЕНИ-ДАМП рельеф: текселей 4 · заполнено 2 (50.0 %) · глубина от 0.2500 до 1.0000\n");
}

struct ShadowGpu : ::testing::Test {
    gpu::Device& device = gpu::test::headless().device;
    gpu::Queue& queue = gpu::test::headless().queue;
    ShadowMap map;

    void SetUp() override {
        auto made = ShadowMap::create(device);
        ASSERT_TRUE(made) << made.error().to_string();
        map = std::move(*made);
    }
    void TearDown() override { map.release(device); }

    void render(const std::optional<CapBuffers>& cap = std::nullopt) {
        auto enc = device.create_command_encoder("shadow-test");
        map.render(enc, cap);
        auto buf = enc.finish();
        ASSERT_TRUE(buf) << buf.error().to_string();
        auto done = queue.submit(*buf);
        ASSERT_TRUE(done) << done.error().to_string();
    }

    // A 12 m box on the ground below a camera 300 m up, lit from the side and drawn into the
    // near layer; gives the sun it was lit by.
    glm::vec3 draw_a_box_in_the_near_layer(Camera& cam) {
        cam.focus = glm::normalize(cam.focus);
        cam.distance = 300;
        const DVec3 tangent = glm::normalize(glm::cross(cam.focus, DVec3{0, 1, 0}));
        const glm::vec3 sun(0.8 * cam.focus + 0.6 * tangent);
        EXPECT_TRUE(map.update_cascades(cam, {.sun_dir = sun, .full = true}));
        map.push_box(glm::vec3(-300.0 * cam.focus), glm::vec3(cam.focus), glm::vec3(tangent), 20.0f, 6.0f);
        EXPECT_TRUE(map.upload(queue));
        render();
        return sun;
    }
};

size_t filled(const std::vector<float>& depths) {
    size_t n = 0;
    for (float d : depths) n += d < 0.999f;
    return n;
}

TEST_F(ShadowGpu, StartsWithTheDefaults) {
    EXPECT_EQ(map.casters.cap, 4096u);
    EXPECT_EQ(map.box_index_count, 84u);
    EXPECT_GT(map.unit_index_count, 0u);
    EXPECT_TRUE(map.cascades.far_redraw);
    EXPECT_EQ(map.cascades.far_age_frames, UINT32_MAX);
    EXPECT_EQ(map.cascades.near_view_proj, glm::mat4(1.0f));
    auto desc = device.texture_desc(map.map).value();
    EXPECT_EQ(desc.size.width, 2048u);
    EXPECT_EQ(desc.size.depth_or_array_layers, 2u);
}

TEST_F(ShadowGpu, ReadsTheCapFromTheSwitch) {
    env::Override cap("VESK_SHADOWCAP", "+100");
    auto other = ShadowMap::create(device).value();
    EXPECT_EQ(other.casters.cap, 100u);
    other.release(device);
}

TEST_F(ShadowGpu, NoCasterLeavesBothLayersCleared) {
    Camera cam;
    cam.focus = glm::normalize(cam.focus);
    const DVec3 tangent = glm::normalize(glm::cross(cam.focus, DVec3{0, 1, 0}));
    // Both layers on; the far one is due but has no cap to draw, so it is only cleared.
    map.update_cascades(cam, {.sun_dir = glm::vec3(0.3 * cam.focus + 0.9539392 * tangent), .full = true});
    ASSERT_TRUE(map.cascades.near_active && map.cascades.far_active && map.cascades.far_redraw);
    ASSERT_TRUE(map.upload(queue));
    ASSERT_TRUE(map.set_terrain_cap(queue, glm::vec3(0.0f), 0));
    render();
    EXPECT_EQ(dump_line("ближний", layer_depths(device, queue, map, 0)),
              "ТЕНИ-ДАМП ближний: текселей 4194304 · заполнено 0 (0.0 %) · глубина от 1.0000 до 1.0000\n");
    EXPECT_EQ(filled(layer_depths(device, queue, map, 1)), 0u);
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(map.read_back_layer(device, queue, 0, "ближний"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "ТЕНИ-ДАМП ближний: текселей 4194304 · заполнено 0 (0.0 %) · глубина от 1.0000 до 1.0000\n");
}

TEST_F(ShadowGpu, BoxAndUnitCastersFillTheNearLayer) {
    Camera cam;
    cam.focus = glm::normalize(cam.focus);
    cam.distance = 300;
    const DVec3 tangent = glm::normalize(glm::cross(cam.focus, DVec3{0, 1, 0}));
    glm::vec3 sun(0.8 * cam.focus + 0.6 * tangent);
    ASSERT_TRUE(map.update_cascades(cam, {.sun_dir = sun, .full = true}));
    const glm::vec3 focus_rel(-300.0 * cam.focus);
    const glm::vec3 up(cam.focus);
    map.push_box(focus_rel, up, glm::vec3(tangent), 20.0f, 6.0f);
    ASSERT_TRUE(map.upload(queue));
    ASSERT_TRUE(map.set_terrain_cap(queue, glm::vec3(0.0f), 0));
    render();
    size_t box_only = filled(layer_depths(device, queue, map, 0));
    // A 12 m wide box on a 260 m window of 2048 texels covers thousands of texels.
    EXPECT_GT(box_only, 2000u);

    map.update_cascades(cam, {.sun_dir = sun, .full = true});
    map.push_box(focus_rel, up, glm::vec3(tangent), 20.0f, 6.0f);
    map.push_unit(focus_rel + 40.0f * glm::vec3(tangent), up, glm::vec3(tangent), 3.0f);
    ASSERT_TRUE(map.upload(queue));
    EXPECT_EQ(map.units_drawn, 1u);
    EXPECT_EQ(map.boxes_drawn, 1u);
    render();
    EXPECT_GT(filled(layer_depths(device, queue, map, 0)), box_only);
}

// Off, the near layer is not read (the globe's near strength is 0): its pass is not recorded,
// and the layer keeps what it last held instead of being cleared every frame.
TEST_F(ShadowGpu, AnOffNearLayerIsNeitherClearedNorDrawn) {
    Camera cam;
    const glm::vec3 sun = draw_a_box_in_the_near_layer(cam);
    const size_t box = filled(layer_depths(device, queue, map, 0));
    ASSERT_GT(box, 2000u);

    map.update_cascades(cam, {.sun_dir = sun, .full = false});
    ASSERT_FALSE(map.cascades.near_active);
    ASSERT_TRUE(map.upload(queue));
    auto enc = device.create_command_encoder("shadow-test");
    map.render(enc, std::nullopt);
    auto buf = enc.finish();
    ASSERT_TRUE(buf);
    const gpu::RecordingStorage& rec = *(*buf)->storage;
    for (uint32_t i = 0; i < rec.pass_count; ++i) EXPECT_NE(rec.passes[i].label, "shadow-pass-near");
    ASSERT_TRUE(queue.submit(*buf));
    EXPECT_EQ(filled(layer_depths(device, queue, map, 0)), box);
}

// Shown as the coverage mask or read back by the shot's dump, an off near layer is read: it is
// cleared, so neither shows depths of an earlier frame (nor the texture's first contents).
TEST_F(ShadowGpu, AnOffNearLayerThatIsReadIsCleared) {
    struct Case {
        const char* what;
        bool mask_shown;
        bool read_back;
    };
    for (const Case c : {Case{"shown as the mask", true, false}, Case{"read back by the dump", false, true}}) {
        Camera cam;
        const glm::vec3 sun = draw_a_box_in_the_near_layer(cam);
        ASSERT_GT(filled(layer_depths(device, queue, map, 0)), 2000u) << c.what;

        map.update_cascades(cam, {.sun_dir = sun, .full = false});
        ASSERT_FALSE(map.cascades.near_active);
        if (c.mask_shown) {
            EXPECT_LT(near_shading(map.cascades, true).strength, 0.0f) << "the globe reads the layer";
        }
        map.mask_shown = c.mask_shown;
        map.near_read_back = c.read_back;
        ASSERT_TRUE(map.upload(queue));
        render();
        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(map.read_back_layer(device, queue, 0, "ближний"));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "ТЕНИ-ДАМП ближний: текселей 4194304 · заполнено 0 (0.0 %) · глубина от 1.0000 до 1.0000\n")
            << c.what;
        map.mask_shown = map.near_read_back = false;
    }
}

}  // namespace
}  // namespace vesk::shadow_map
