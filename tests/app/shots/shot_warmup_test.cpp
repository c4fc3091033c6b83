// The shot's warm-up frames: the far shadow layer, whose inputs stand still through the
// warm-up, is drawn once per globe cap and not in every frame, and the picture stays the same.

#include <gtest/gtest.h>

#include <optional>

#include "app/app_fixture.h"
#include "app/shots/shot.h"
#include "app/shots/shot_target.h"
#include "globe/globe_renderer.h"
#include "gpu/headless.h"
#include "shadow_map/shadow_map.h"
#include "simulation/snapshot.h"

namespace vesk {
namespace {

class ShotWarmup : public test::HiddenWindowState {
protected:
    ShotWarmup() : HiddenWindowState("shot_warmup") {}

    // Far-layer passes among the passes just run.
    static int far_passes(const gpu::Device& device) {
        int n = 0;
        for (const gpu::PassTime& t : device.take_pass_times()) n += t.pass == "shadow-pass-far" ? 1 : 0;
        return n;
    }

    // The far layer is used from high up with the sun low: 2,500 m, in the morning.
    env::Override altitude{"VESK_ALT", "2500"};
    env::Override morning{"VESK_TOD", "0.32"};
};

TEST_F(ShotWarmup, TheFarShadowLayerIsDrawnOncePerCapAndThePictureStays) {
    AppState& s = build(160, 100);
    const WorldSnapshot snap = app::stage_world_shot(s, 0);
    ASSERT_TRUE(s.shadows && s.globe);
    auto target = app::ShotTarget::create(s.gpu.device, "warm-test", s.gpu.config.width, s.gpu.config.height,
                                          s.gpu.config.format);
    ASSERT_TRUE(target.has_value());
    s.gpu.device.set_pass_timing(gpu::PassTiming::Passes);

    std::optional<uint64_t> far_cap_drawn;
    const uint64_t caps_before = s.globe->caps.installs();
    int drawn = 0;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(app::shot_warmup_frame(s, snap, target->view, far_cap_drawn));
        drawn += far_passes(s.gpu.device);
    }
    ASSERT_TRUE(s.shadows->cascades.far_active) << "the scene must use the far layer";
    // Once at first, once more for each cap the worker handed over meanwhile.
    EXPECT_EQ(drawn, 1 + int(s.globe->caps.installs() - caps_before));
    EXPECT_EQ(far_cap_drawn, s.globe->caps.installs());
    const gpu::Image kept = gpu::read_texture(s.gpu.device, s.gpu.queue, target->texture).value();

    // The same frame with the layer drawn again, as every warm-up frame did before.
    s.shadows->cascades.far_redraw = true;
    far_cap_drawn.reset();
    ASSERT_TRUE(app::shot_warmup_frame(s, snap, target->view, far_cap_drawn));
    EXPECT_EQ(far_passes(s.gpu.device), 1);
    const gpu::Image redrawn = gpu::read_texture(s.gpu.device, s.gpu.queue, target->texture).value();
    ASSERT_EQ(kept.bytes.size(), redrawn.bytes.size());
    int worst = 0;
    for (size_t i = 0; i < kept.bytes.size(); ++i)
        worst = std::max(worst, std::abs(int(kept.bytes[i]) - int(redrawn.bytes[i])));
    EXPECT_LE(worst, 1);

    s.gpu.device.set_pass_timing(gpu::PassTiming::Off);
    target->release(s.gpu.device);
}

}  // namespace
}  // namespace vesk
