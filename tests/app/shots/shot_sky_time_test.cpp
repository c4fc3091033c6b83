// A world shot's sky is the same however long the program ran before it: the stars twinkle with
// the sky's time, which in a shot is fixed, so a shot can be compared with a reference picture.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>

#include "app/app_fixture.h"
#include "app/shots/shot.h"
#include "app/shots/shot_target.h"
#include "gpu/headless.h"
#include "simulation/snapshot.h"

namespace vesk {
namespace {

class ShotSkyTime : public test::HiddenWindowState {
protected:
    ShotSkyTime() : HiddenWindowState("shot_sky_time") {}

    // One warm-up frame of a freshly staged shot, read back.
    static gpu::Image staged_picture(AppState& s) {
        const WorldSnapshot snap = app::stage_world_shot(s, 0);
        auto target = app::ShotTarget::create(s.gpu.device, "sky-test", s.gpu.config.width, s.gpu.config.height,
                                              s.gpu.config.format);
        EXPECT_TRUE(target.has_value());
        std::optional<uint64_t> far_cap_drawn;
        EXPECT_TRUE(app::shot_warmup_frame(s, snap, target->view, far_cap_drawn));
        gpu::Image picture = gpu::read_texture(s.gpu.device, s.gpu.queue, target->texture).value();
        target->release(s.gpu.device);
        return picture;
    }

    // From orbit the globe is a small disc in the middle and the rest is starry space.
    env::Override orbit{"VESK_ALT", "20000000"};
};

TEST_F(ShotSkyTime, TheStarsAreTheSameHoweverLongTheProgramRanBefore) {
    AppState& s = build(160, 100);
    const gpu::Image first = staged_picture(s);
    // As if the program had started 0.8 s earlier.
    s.started_at -= std::chrono::milliseconds(800);
    const gpu::Image later = staged_picture(s);
    ASSERT_EQ(first.bytes.size(), later.bytes.size());
    ASSERT_EQ(first.width, 160u);
    // The columns left and right of the disc: space only.
    int worst = 0, lit = 0;
    const uint32_t row = first.width * first.bytes_per_texel;
    for (uint32_t y = 0; y < first.height; ++y)
        for (uint32_t x = 0; x < first.width; ++x) {
            if (x >= 40 && x < 120) continue;
            for (uint32_t c = 0; c < 3; ++c) {
                const size_t at = y * row + x * first.bytes_per_texel + c;
                worst = std::max(worst, std::abs(int(first.bytes[at]) - int(later.bytes[at])));
                lit += int(first.bytes[at]) > 60 ? 1 : 0;
            }
        }
    EXPECT_GT(lit, 0) << "no star in the picture";
    EXPECT_LE(worst, 1);
}

}  // namespace
}  // namespace vesk
