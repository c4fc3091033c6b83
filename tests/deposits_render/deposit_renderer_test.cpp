// The deposit pass on the GPU: buffers at the worst case, a patch centre drawn at alpha 0.9
// with the shader's lighting, nothing above 80 km, and no object per frame.

#include <gtest/gtest.h>

#include <cmath>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

#include "deposits_render/deposit_renderer.h"
#include "gpu/buffer_bytes.h"
#include "gpu/render_target.h"

namespace vesk::deposits_render {
namespace {

using namespace gpu;

// The view is a square 3 m wide without perspective, so distance does not change a patch's size.
// The up vector is minus z, because the usual y axis would be parallel to the line of sight.
glm::mat4 looking_down() {
    return glm::orthoRH_ZO(-1.5f, 1.5f, -1.5f, 1.5f, 0.1f, 20.0f) *
           glm::lookAt(glm::vec3(0.0f), glm::vec3(0.0f, -1.0f, 0.0f), glm::vec3(0.0f, 0.0f, -1.0f));
}

// The device and queue are borrowed from the shared headless context, while each test makes its
// own renderer and releases it afterwards.
struct DepositDraw : ::testing::Test {
    Device& device = gpu::test::headless().device;
    Queue& queue = gpu::test::headless().queue;
    DepositRenderer r;
    gpu::test::SmallTarget target;

    void SetUp() override {
        auto made = DepositRenderer::create(device, gpu::test::SmallTarget::FORMAT, 1);
        ASSERT_TRUE(made) << made.error().to_string();
        r = std::move(*made);
    }
    void TearDown() override { r.release(device); }
};

TEST_F(DepositDraw, BuffersHoldTheWorstCase) {
    EXPECT_EQ(gpu::test::buffer_bytes(device, r.vertices), 7'028'736u);
    EXPECT_EQ(gpu::test::buffer_bytes(device, r.indices), 1'898'496u);
    // The 96 bytes are one 4x4 matrix of 64 and two vectors of 16.
    EXPECT_EQ(gpu::test::buffer_bytes(device, r.bindings.uniforms.buffer), 96u);
}

TEST_F(DepositDraw, PatchCentreAtAlphaNineTenths) {
    const glm::vec3 colour = deposit_colour(DepositKind::Regolith);
    const glm::vec4 up(0.0f, 1.0f, 0.0f, 0.0f);
    // A fan of 12 rim points 1.2 m around the centre, 3 m below the eye.
    r.geometry.vertices = {{{0.0f, -3.0f, 0.0f, 0.0f}, up, glm::vec4(colour, 0.5f)}};
    for (int k = 0; k < 12; ++k) {
        const float a = 6.2831855f * static_cast<float>(k) / 12.0f;
        r.geometry.vertices.push_back(
            {{1.2f * std::cos(a), -3.0f, 1.2f * std::sin(a), 0.0f}, glm::vec4(0.0f, 1.0f, 0.0f, 1.0f), glm::vec4(colour, 0.5f)});
    }
    r.geometry.indices.clear();
    // The remainder closes the fan: the last triangle is (0, 12, 1). Twelve triangles make the 36
    // indices expected below.
    for (uint32_t k = 0; k < 12; ++k) r.geometry.indices.insert(r.geometry.indices.end(), {0u, 1 + k, 1 + (k + 1) % 12});
    // The uniforms, vertices and indices must be written before the pass is recorded, since draw()
    // takes only the pass.
    ASSERT_TRUE(r.write_block(queue, {looking_down(), {0.0f, 1.0f, 0.0f, 0.0f}, glm::vec4(0.0f)}));
    ASSERT_TRUE(r.upload(queue));
    ASSERT_EQ(r.count, 36u);
    const Image img = target.render([&](RenderPass& pass) { r.draw(pass); });
    // Sun, view and normal all straight up: diffuse 1, specular 0.30 + 0.35.
    const glm::vec3 spec_colour = glm::mix(glm::vec3(1.0f), colour, 0.45f);
    const glm::vec3 lit = colour + spec_colour * 0.65f * 0.35f;
    // The expected value is just the lit colour times alpha, so the background must add nothing to
    // it.
    const glm::vec3 want = lit * 0.9f;
    const gpu::test::Rgba got = gpu::test::pixel(img, 32, 32);
    EXPECT_TRUE(gpu::test::near(got, gpu::test::srgb(want.r, want.g, want.b)))
        << got[0] << " " << got[1] << " " << got[2];
}

TEST_F(DepositDraw, FarCameraDrawsNothingAndFramesMakeNoObject) {
    std::vector<Deposit> list(3);
    // The deposits are 0.0001 rad apart, near enough to the focus for all three to be detailed,
    // hence 3 * 924 indices.
    for (size_t i = 0; i < list.size(); ++i) list[i].normal = normalize(DVec3(0.0001 * i, 1.0, 0.0));
    for (Deposit& d : list) d.radius_m = 10.0;
    const Terrain flat = Terrain::flat_terrain();
    Camera camera;
    camera.focus = {0.0, 1.0, 0.0};
    // Counted after creation, so later frames have to reuse the buffers and bindings already made.
    const uint64_t objects = device.objects_made();
    for (int frame = 0; frame < 3; ++frame)
        ASSERT_TRUE(r.update(queue, camera, 1.0f, {0.0f, 1.0f, 0.0f}, 1.0f, list, flat));
    EXPECT_EQ(r.count, 3u * 924u);
    EXPECT_EQ(device.objects_made(), objects);
    camera.distance = 80'000.1;
    ASSERT_TRUE(r.update(queue, camera, 1.0f, {0.0f, 1.0f, 0.0f}, 1.0f, list, flat));
    // The count must drop to 0, or draw() would repeat the indices left from the previous frame.
    EXPECT_EQ(r.count, 0u);
}

}  // namespace
}  // namespace vesk::deposits_render
