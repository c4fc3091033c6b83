// The blob pass on the GPU: buffer sizes, the spot's core against the shader's rule at noon and
// at night (alpha 0.72 and 0.16 times the strength, clamped to 1), and no object per frame.

#include <gtest/gtest.h>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

#include "core/env.h"
#include "gpu/buffer_bytes.h"
#include "gpu/render_target.h"
#include "shadow_blobs/blob_shadows.h"

namespace vesk::shadow_blobs {
namespace {

using namespace gpu;
using gpu::test::Rgba;

constexpr glm::vec3 SPOT_COLOUR{0.035f, 0.020f, 0.014f};

// Straight down onto the plane y = −3 below the eye; the screen's centre is the origin's column.
glm::mat4 blob_shadows_looking_down() {
    // The view looks along -Y, so the up vector has to be another axis; -Z is used. The plane 3
    // below the eye lies well inside the depth range of 0.1 to 20, and the projection maps depth
    // to 0..1 instead of -1..1.
    return glm::orthoRH_ZO(-1.5f, 1.5f, -1.5f, 1.5f, 0.1f, 20.0f) *
           glm::lookAt(glm::vec3(0.0f), glm::vec3(0.0f, -1.0f, 0.0f), glm::vec3(0.0f, 0.0f, -1.0f));
}

struct BlobDraw : ::testing::Test {
    Device& device = gpu::test::headless().device;
    Queue& queue = gpu::test::headless().queue;
    BlobShadows blobs;
    gpu::test::SmallTarget target;

    void SetUp() override {
        // If creation fails, the fatal assertion ends SetUp and googletest skips the test body,
        // but TearDown still runs and calls release on the default-constructed member.
        auto made = BlobShadows::create(device, gpu::test::SmallTarget::FORMAT, 1);
        ASSERT_TRUE(made) << made.error().to_string();
        blobs = std::move(*made);
    }
    void TearDown() override { blobs.release(device); }

    // One spot of radius 1 m and height 1 m under the screen's centre, over white.
    Rgba centre(const glm::vec3& sun, float strength) {
        blobs.list.clear();
        // Written straight into the list, past the push functions, to fix the spot's position
        // exactly. The zero last vector is what a sun spot carries.
        blobs.list.instances.push_back({{0.0f, -3.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, glm::vec4(0.0f)});
        // Upload has to come before the draw: it hands over this list, the matrix, the sun and the
        // strength.
        EXPECT_TRUE(blobs.upload(queue, blob_shadows_looking_down(), sun, strength));
        const Image img = target.render([&](RenderPass& pass) { blobs.draw(pass); }, {1.0, 1.0, 1.0, 1.0});
        return gpu::test::pixel(img, 32, 32);
    }
};

Rgba over_white(float a) {
    // Ordinary alpha blending over white, done in linear light before the sRGB conversion. At
    // alpha 0.72 red is 0.035 * 0.72 + 0.28, about 0.305.
    const glm::vec3 c = SPOT_COLOUR * a + glm::vec3(1.0f - a);
    return gpu::test::srgb(c.r, c.g, c.b, 1.0);
}

TEST_F(BlobDraw, BuffersHaveTheirSizes) {
    // 786432 bytes is 16384 spots of 48 bytes, each made of three four-float vectors.
    EXPECT_EQ(gpu::test::buffer_bytes(device, blobs.vertices), 786'432u);
    EXPECT_EQ(gpu::test::buffer_bytes(device, blobs.set.uniforms.buffer), 96u);
    EXPECT_EQ(blobs.list.instance_cap, BLOB_CAP_MAX);
}

TEST_F(BlobDraw, CapIsReadFromTheSwitchAtCreation) {
    // The variable must be set before create. The fixture's own object was made earlier in SetUp,
    // so a second one is needed here, with its own release.
    env::Override cap("VESK_SHADOWCAP", "+100");
    auto made = BlobShadows::create(device, gpu::test::SmallTarget::FORMAT, 1);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->list.instance_cap, 100u);
    made->release(device);
}

TEST_F(BlobDraw, SpotCoreAtNoonAndAtNight) {
    // The strength is clamped before it multiplies the alpha: 1.25 gives 0.72, not 0.9, while 0.85
    // gives 0.612. A sun below the horizon selects the night alpha of 0.16.
    const struct {
        const char* what;
        glm::vec3 sun;
        float strength;
        float alpha;
    } cases[] = {{"noon", {0.0f, 1.0f, 0.0f}, 1.0f, 0.72f},
                 {"noon, weaker", {0.0f, 1.0f, 0.0f}, 0.85f, 0.72f * 0.85f},
                 {"noon, strength 1.25 clamped", {0.0f, 1.0f, 0.0f}, 1.25f, 0.72f},
                 {"night", {0.0f, -1.0f, 0.0f}, 1.0f, 0.16f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Rgba got = centre(c.sun, c.strength);
        EXPECT_TRUE(gpu::test::near(got, over_white(c.alpha)))
            << got[0] << " " << got[1] << " " << got[2] << " " << got[3];
    }
}

TEST_F(BlobDraw, NothingDrawnWithoutSpotsAndNoObjectPerFrame) {
    // Read after SetUp has created everything, so any growth would come from the uploads
    // themselves.
    const uint64_t made = device.objects_made();
    for (int frame = 0; frame < 3; ++frame) {
        blobs.list.clear();
        blobs.list.push_sun_shadow(Camera{}, {0.0, 1.0, 0.0}, 0.0, 1.0f, 1.0f);
        ASSERT_TRUE(blobs.upload(queue, Camera{}, 1.0f, {0.0f, 1.0f, 0.0f}, 1.0f));
    }
    // The count is that of the latest upload, not a sum over the three frames.
    EXPECT_EQ(blobs.drawn, 1u);
    EXPECT_EQ(device.objects_made(), made);
    blobs.list.clear();
    // An empty list must still be uploaded: it replaces the count of one from the last frame,
    // which would otherwise let the draw use the old spot.
    ASSERT_TRUE(blobs.upload(queue, blob_shadows_looking_down(), {0.0f, 1.0f, 0.0f}, 1.0f));
    const Image img = target.render([&](RenderPass& pass) { blobs.draw(pass); }, {1.0, 1.0, 1.0, 1.0});
    EXPECT_TRUE(gpu::test::near(gpu::test::pixel(img, 32, 32), {255, 255, 255, 255}));
}

}  // namespace
}  // namespace vesk::shadow_blobs
