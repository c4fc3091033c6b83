// The dust pass on the GPU: its instance buffer holds the pool, the billboard axes come from
// the view-projection's rows, and frames make no GPU object.

#include <gtest/gtest.h>

#include <glm/mat4x4.hpp>

#include "dust/dust_renderer.h"
#include "gpu/buffer_bytes.h"
#include "gpu/render_target.h"

namespace vesk::dust {
namespace {

using namespace gpu;

TEST(DustRenderer, PoolBufferAxesAndNoObjectPerFrame) {
    Device& device = gpu::test::headless().device;
    Queue& queue = gpu::test::headless().queue;
    auto made = DustRenderer::create(device, gpu::test::SmallTarget::FORMAT, 1);
    ASSERT_TRUE(made) << made.error().to_string();
    DustRenderer r = std::move(*made);
    EXPECT_EQ(gpu::test::buffer_bytes(device, r.instances), 16'384u);
    EXPECT_EQ(gpu::test::buffer_bytes(device, r.bindings.uniforms.buffer), 96u);
    WorldSnapshot snap;
    SnapshotHopper h;
    h.normal = {0.0, 1.0, 0.0};
    h.state = HopperState::AutoFlight;
    snap.hoppers = {h};
    const Terrain flat = Terrain::flat_terrain();
    Camera camera;
    camera.focus = {0.0, 1.0, 0.0};
    const uint64_t objects = device.objects_made();
    for (int frame = 0; frame < 3; ++frame) ASSERT_TRUE(r.update(queue, camera, 1.0f, snap, flat, 0.05f));
    EXPECT_EQ(r.count, 24u);  // round(160 · 0.05) a frame
    EXPECT_EQ(device.objects_made(), objects);
    r.release(device);

    glm::mat4 vp(0.0f);
    vp[0][0] = 2.0f;  // first row (2, 0, 0)
    vp[2][1] = 3.0f;  // second row (0, 0, 3)
    const DustUnif axes = billboard_block(vp);
    EXPECT_EQ(axes.right, glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(axes.up, glm::vec4(0.0f, 0.0f, 1.0f, 0.0f));
    const DustUnif fallback = billboard_block(glm::mat4(0.0f));
    EXPECT_EQ(fallback.right, glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(fallback.up, glm::vec4(0.0f, 1.0f, 0.0f, 0.0f));
}

}  // namespace
}  // namespace vesk::dust
