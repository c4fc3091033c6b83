// The rock pass on the GPU: its instance buffer holds 6,000 rocks, nothing is drawn beyond
// 1,200 m, and frames make no GPU object.

#include <gtest/gtest.h>

#include "gpu/buffer_bytes.h"
#include "gpu/render_target.h"
#include "lights/night_lamps.h"
#include "scatter/render/rock_renderer.h"

namespace vesk::scatter {
namespace {

using namespace gpu;

TEST(RockRenderer, DrawsNearTheGroundOnlyAndMakesNoObjectPerFrame) {
    Device& device = gpu::test::headless().device;
    Queue& queue = gpu::test::headless().queue;
    lights::NightLamps lamps = lights::NightLamps::create(device).value();
    auto made = RockRenderer::create(device, lamps.layout, gpu::test::SmallTarget::FORMAT, 1);
    ASSERT_TRUE(made) << made.error().to_string();
    RockRenderer rocks = std::move(*made);
    // Room for 6,000 rocks at 48 bytes each, which is three vectors of four floats. The size is
    // checked before the first prepare, so the buffer is full-sized from creation.
    EXPECT_EQ(gpu::test::buffer_bytes(device, rocks.instances), 288'000u);
    EXPECT_EQ(gpu::test::buffer_bytes(device, rocks.bindings.uniforms.buffer), 96u);
    const Terrain flat = Terrain::flat_terrain();
    Camera camera;
    camera.distance = 300.0;
    // Read after creation, so the pass's own buffers are not counted and only what the frames add
    // would show.
    const uint64_t objects = device.objects_made();
    for (int frame = 0; frame < 3; ++frame) {
        // Moves the camera on each pass, to 301, 302 and 303 m, so the frames are not identical.
        camera.distance += 1.0;
        ASSERT_TRUE(rocks.prepare(queue, camera, 1.0f, {0.0f, 1.0f, 0.0f}, flat, nullptr));
    }
    EXPECT_EQ(rocks.count, rocks.set.instances.size());
    EXPECT_GT(rocks.count, 0u);
    EXPECT_EQ(device.objects_made(), objects);
    // Half a metre past the limit. The count has to drop to 0 although the earlier frames left
    // rocks in the set.
    camera.distance = 1'200.5;
    ASSERT_TRUE(rocks.prepare(queue, camera, 1.0f, {0.0f, 1.0f, 0.0f}, flat, nullptr));
    EXPECT_EQ(rocks.count, 0u);
    // The rocks were created with the layout of the lamps, so they are released first.
    rocks.release(device);
    lamps.release(device);
}

}  // namespace
}  // namespace vesk::scatter
