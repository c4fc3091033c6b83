// The object renderers as the application makes them on the window's GPU context, and the
// frame state they are handed: building openings by index and the ghost only in build mode.

#include <gtest/gtest.h>

#include "app/state/object_renderers.h"
#include "app/offscreen.h"
#include "lights/night_lamps.h"

namespace vesk::app {
namespace {

TEST(ObjectRenderers, MadeOnTheSurfaceFormatAndReleasedWhole) {
    gpu::Gpu& gpu = test::offscreen_gpu();
    auto lamps = lights::NightLamps::create(gpu.device);
    ASSERT_TRUE(lamps) << lamps.error().to_string();
    const size_t live = gpu.device.live_objects();
    auto made = ObjectRenderers::create(gpu, lamps->layout);
    ASSERT_TRUE(made) << made.error().to_string();
    EXPECT_GT(gpu.device.live_objects(), live);
    made->release(gpu.device);
    EXPECT_EQ(gpu.device.live_objects(), live);
    lamps->release(gpu.device);
}

TEST(ObjectRenderers, OpeningsFollowTheFrameBuildingsByIndex) {
    std::vector<BuildingAnim> anims(2);
    anims[1].gate_open = 0.5f;
    anims[1].gate2_open = 0.25f;
    anims[1].load_port_open = {0.1f, 0.2f, 0.3f, 0.4f};
    anims[1].unload_port_open = {0.5f, 0.6f, 0.7f, 0.8f};
    const auto open = building_openings(anims);
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[0].gate_open, 0.0f);
    EXPECT_EQ(open[1].gate_open, 0.5f);
    EXPECT_EQ(open[1].gate2_open, 0.25f);
    EXPECT_EQ(open[1].load_port_open[3], 0.4f);
    EXPECT_EQ(open[1].unload_port_open[0], 0.5f);
}

TEST(ObjectRenderers, GhostOnlyInBuildMode) {
    const BuildGhost g = BuildGhost::at(BuildingKind::Reactor, {0.0, 1.0, 0.0}, true);
    EXPECT_FALSE(frame_ghost(false, g));
    EXPECT_FALSE(frame_ghost(true, std::nullopt));
    const auto shown = frame_ghost(true, g);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->allowed);
    EXPECT_EQ(shown->building.kind, BuildingKind::Reactor);
}

}  // namespace
}  // namespace vesk::app
