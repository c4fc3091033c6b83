// The renderer updates' sky step in a running game: a network match's peers share one sky,
// whatever time of day or time scale either of them set.

#include <gtest/gtest.h>

#include <memory>

#include "app/app_fixture.h"
#include "app/app_state.h"
#include "app/render/sky_ground.h"
#include "core/env.h"
#include "net_match/driver.h"
#include "net_match/match_feed.h"

namespace vesk {
namespace {

class SkyInTheFrame : public test::HiddenWindowState {
protected:
    SkyInTheFrame() : HiddenWindowState("renderer_updates_test") {}
};

TEST_F(SkyInTheFrame, ANetworkMatchIgnoresTheLocalTimeOfDayAndScale) {
    env::Override no_alt("VESK_ALT", std::nullopt);
    env::Override no_seed("VESK_SEED", std::nullopt);
    AppState& s = build(96, 64);
    s.start_world(false);
    s.playing = true;
    ASSERT_TRUE(s.terrain);
    s.time_of_day = 0.25;  // a fixed evening on this machine
    s.time_scale = 5.0;
    s.frame();
    EXPECT_DOUBLE_EQ(s.sky_time, (0.25 - 0.5) * 88'775.0);

    // Joined to a match: the sky runs from the tick alone, a game minute an hour of the day.
    s.net->match = std::make_unique<net_match::MatchFeed>(9, 1, net_match::Clock::now());
    for (int i = 0; i < 2; ++i) {
        s.frame();
        EXPECT_EQ(s.sky_time, static_cast<double>(s.last_snapshot_tick) / 30.0 * 60.0) << i;
        EXPECT_EQ(s.sun, app::sun_direction(s.sky_time, s.start_longitude)) << i;
    }
    s.return_to_main_menu();
}

}  // namespace
}  // namespace vesk
