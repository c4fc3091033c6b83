// The footprint pass on the GPU: the ring's buffer size, a print 5,250 s old drawn at half the
// alpha of a fresh one, the switch that turns tracks off, and no object per frame.

#include <gtest/gtest.h>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

#include "core/env.h"
#include "gpu/buffer_bytes.h"
#include "gpu/render_target.h"
#include "tracks/track_renderer.h"

namespace vesk::tracks {
namespace {

using namespace gpu;

// The eye is at the origin and looks along -y with -z at the top of the screen. The view is 3
// units wide and high, and depth runs from 0 to 1.
glm::mat4 track_renderer_looking_down() {
    return glm::orthoRH_ZO(-1.5f, 1.5f, -1.5f, 1.5f, 0.1f, 20.0f) *
           glm::lookAt(glm::vec3(0.0f), glm::vec3(0.0f, -1.0f, 0.0f), glm::vec3(0.0f, 0.0f, -1.0f));
}

// The device and queue are shared with other tests, while the renderer is made anew for each one.
// It has to be released by hand in `TearDown`, which needs the device.
struct TrackDraw : ::testing::Test {
    Device& device = gpu::test::headless().device;
    Queue& queue = gpu::test::headless().queue;
    TrackRenderer r;
    gpu::test::SmallTarget target;

    void SetUp() override {
        // Cleared while the renderer is made, so a value in the shell cannot leave these tests
        // without tracks.
        env::Override on("VESK_NOTRACKS", std::nullopt);
        auto made = TrackRenderer::create(device, gpu::test::SmallTarget::FORMAT, 1);
        ASSERT_TRUE(made) << made.error().to_string();
        r = std::move(*made);
    }
    void TearDown() override { r.release(device); }

    // One print born at 0 under the screen's centre, drawn at `time` over white.
    gpu::test::Rgba centre_at(float time) {
        EXPECT_TRUE(r.write_block(queue, {track_renderer_looking_down(), {time, PRINT_LIFE_S, 0.0f, 0.0f}}));
        // The records are filled by hand, past the ring. The w of the position is the birth time,
        // so the print's age equals `time`. The upload has to come before the draw that reads it.
        r.records = {{{0.0f, -3.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}}};
        EXPECT_TRUE(r.upload(queue));
        const Image img = target.render([&](RenderPass& pass) { r.draw(pass); }, {1.0, 1.0, 1.0, 1.0});
        return gpu::test::pixel(img, 32, 32);
    }
};

gpu::test::Rgba track_renderer_over_white(double a) {
    // Mixes the print's dark brown with white in linear light and encodes to sRGB afterwards. For
    // a = 0.234, red is 0.05 * 0.234 + 0.766 = 0.778.
    const double r = 0.05 * a + (1.0 - a), g = 0.03 * a + (1.0 - a), b = 0.02 * a + (1.0 - a);
    return gpu::test::srgb(r, g, b);
}

TEST_F(TrackDraw, BufferHoldsTheRing) {
    // 49,152 slots of 48 bytes, three vec4 each.
    EXPECT_EQ(gpu::test::buffer_bytes(device, r.instances), 2'359'296u);
    // A 4 × 4 matrix of 64 bytes and one vec4 of 16.
    EXPECT_EQ(gpu::test::buffer_bytes(device, r.bindings.uniforms.buffer), 80u);
}

TEST_F(TrackDraw, OldPrintFadesToHalf) {
    // The print's centre: inside the boot, on a lighter tread band (0.78).
    const double fresh = 0.30 * 0.78;
    // The times fit a straight fade over the last 1,500 s of a 6,000 s life: at 4,500 s the alpha
    // is still full, and at 5,250 s it is (6,000 - 5,250) / 1,500 = 0.5 of that.
    const struct {
        float time;
        double alpha;
    } cases[] = {{10.0f, fresh}, {4'500.0f, fresh}, {5'250.0f, fresh * 0.5}};
    for (const auto& c : cases) {
        const gpu::test::Rgba got = centre_at(c.time);
        EXPECT_TRUE(gpu::test::near(got, track_renderer_over_white(c.alpha))) << c.time << ": " << got[0] << " " << got[1] << " " << got[2];
    }
    EXPECT_TRUE(gpu::test::near(centre_at(6'000.0f), {255, 255, 255, 255}));
}

TEST_F(TrackDraw, SwitchOffDrawsNothingAndFramesMakeNoObject) {
    WorldSnapshot snap;
    snap.terrain = std::make_shared<const Terrain>(Terrain::flat_terrain());
    Camera camera;
    camera.focus = {0.0, 1.0, 0.0};
    // Positions, facings and the snapshot's lists run in parallel, one entry per unit; here a
    // single unit walks at full amount.
    const std::vector<DVec3> positions{{0.0, 1.0, 0.0}};
    const std::vector<DVec3> facings{{0.0, 0.0, 1.0}};
    snap.normal = positions;
    snap.state = {0};
    snap.anim_phase = {0.0f};
    snap.anim_speed = {1.0f};
    // Read after the renderer exists, so only objects made by `update` would raise it.
    const uint64_t objects = device.objects_made();
    // Thirty frames cover about half a second, long enough for the walker to leave prints; without
    // them the unchanged object count would prove little.
    for (int frame = 0; frame < 30; ++frame)
        ASSERT_TRUE(r.update(queue, camera, 1.0f, snap, positions, facings, *snap.terrain, 1.0f,
                             1.0f + static_cast<float>(frame) / 60.0f));
    EXPECT_GT(r.count, 0u);
    EXPECT_EQ(device.objects_made(), objects);
    // Set before the second renderer is made and kept for the rest of the test. Creation and
    // updates must still succeed with tracks off.
    env::Override off("VESK_NOTRACKS", "1");
    auto disabled = TrackRenderer::create(device, gpu::test::SmallTarget::FORMAT, 1);
    ASSERT_TRUE(disabled);
    for (int frame = 0; frame < 30; ++frame)
        ASSERT_TRUE(disabled->update(queue, camera, 1.0f, snap, positions, facings, *snap.terrain, 1.0f,
                                     1.0f + static_cast<float>(frame) / 60.0f));
    EXPECT_EQ(disabled->count, 0u);
    EXPECT_TRUE(disabled->ring.prints.empty());
    // The fixture releases only `r`.
    disabled->release(device);
}

}  // namespace
}  // namespace vesk::tracks
