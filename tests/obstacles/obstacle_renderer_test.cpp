// The cylinder pass on the GPU: a world without obstacles still gets room for one and draws
// nothing; from above with the sun overhead a cylinder shows its lid colour × 1.3; frames make
// no GPU object.

#include <gtest/gtest.h>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

#include "gpu/buffer_bytes.h"
#include "gpu/render_target.h"
#include "obstacles/obstacle_renderer.h"

namespace vesk::obstacles {
namespace {

using namespace gpu;

// The eye sits at the origin and looks along -Y. The up vector is -Z because lookAt needs one that
// is not parallel to the view direction. The box is 3 units wide and reaches from 0.1 to 20 below
// the eye, so a cylinder at y = -3 lies within it.
glm::mat4 obstacle_renderer_looking_down() {
    return glm::orthoRH_ZO(-1.5f, 1.5f, -1.5f, 1.5f, 0.1f, 20.0f) *
           glm::lookAt(glm::vec3(0.0f), glm::vec3(0.0f, -1.0f, 0.0f), glm::vec3(0.0f, 0.0f, -1.0f));
}

struct ObstacleDraw : ::testing::Test {
    Device& device = gpu::test::headless().device;
    Queue& queue = gpu::test::headless().queue;
    gpu::test::SmallTarget target;
};

TEST_F(ObstacleDraw, NoObstaclesStillHaveRoomForOne) {
    auto made = ObstacleRenderer::create(device, 0, gpu::test::SmallTarget::FORMAT, 1);
    ASSERT_TRUE(made) << made.error().to_string();
    EXPECT_EQ(made->capacity, 1u);
    // A record, as filled in by the next test, is two groups of four floats: 8 × 4 = 32 bytes, the
    // room for one instance.
    EXPECT_EQ(gpu::test::buffer_bytes(device, made->instances), 32u);
    Camera camera;
    ASSERT_TRUE(made->update(queue, camera, 1.0f, {0.0f, 1.0f, 0.0f}, {}, Terrain::flat_terrain()));
    EXPECT_EQ(made->count, 0u);
    made->release(device);
}

TEST_F(ObstacleDraw, SeenFromAboveTheLidShowsItsColour) {
    auto made = ObstacleRenderer::create(device, 4, gpu::test::SmallTarget::FORMAT, 1);
    ASSERT_TRUE(made);
    ObstacleRenderer r = std::move(*made);
    // The block and the records are set by hand instead of through update, so the picture depends
    // on no camera or terrain.
    ASSERT_TRUE(r.write_block(queue, {obstacle_renderer_looking_down(), {0.0f, 1.0f, 0.0f, 0.0f}, glm::vec4(0.0f)}));
    r.records = {{{0.0f, -3.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f}}};
    ASSERT_TRUE(r.upload(queue));
    const Image img = target.render([&](RenderPass& pass) { r.draw(pass); });
    // The products are 0.715, 0.702 and 0.78, all below 1, so no channel is clipped.
    const gpu::test::Rgba want = gpu::test::srgb(0.55 * 1.3, 0.54 * 1.3, 0.6 * 1.3);
    const gpu::test::Rgba got = gpu::test::pixel(img, 32, 32);
    EXPECT_TRUE(gpu::test::near(got, want)) << got[0] << " " << got[1] << " " << got[2];
    r.release(device);
}

TEST_F(ObstacleDraw, FramesMakeNoObjectAndKeepToTheCapacity) {
    auto made = ObstacleRenderer::create(device, 40, gpu::test::SmallTarget::FORMAT, 1);
    ASSERT_TRUE(made);
    ObstacleRenderer r = std::move(*made);
    std::vector<Circle> circles;
    // 45 circles compete for 40 places. The directions differ by about 0.0001 radian, so even the
    // last is only 0.0044 radian from the first.
    for (int i = 0; i < 45; ++i) circles.push_back({normalize(DVec3(0.0001 * i, 1.0, 0.0)), 1.0 / R});
    const Terrain flat = Terrain::flat_terrain();
    // Read after create, so the objects made there do not count; the three updates must leave the
    // number as it is.
    const uint64_t objects = device.objects_made();
    for (int frame = 0; frame < 3; ++frame)
        ASSERT_TRUE(r.update(queue, Camera{}, 1.0f, {0.0f, 1.0f, 0.0f}, circles, flat));
    EXPECT_EQ(r.count, 40u);
    EXPECT_EQ(device.objects_made(), objects);
    r.release(device);
}

}  // namespace
}  // namespace vesk::obstacles
