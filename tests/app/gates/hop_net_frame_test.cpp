/*
 * Checks when a match takes its live pictures, what they are called and how they join the frame's
 * pending screenshots. The due test works from the tick of the last picture and the current tick,
 * and the name comes from the tick alone. The step function is run on a whole AppState to show
 * that it appends to the list.
 */
#include "app/gates/hop_net_frame.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/app_state.h"
#include "core/env.h"
#include "simulation/snapshot.h"

namespace vesk::app {
namespace {

TEST(MatchLiveShots, FirstFromTick30ThenEvery600Ticks) {
    struct Case {
        std::optional<uint64_t> last;
        uint64_t tick;
        bool due;
    };
    // The 600 ticks count from the last picture, not from a fixed grid: after one at 33 the next
    // is due at 633, not at 630.
    const Case cases[] = {
        {std::nullopt, 0, false}, {std::nullopt, 29, false}, {std::nullopt, 30, true}, {std::nullopt, 31, true},
        {30, 31, false},          {30, 629, false},          {30, 630, true},          {33, 632, false},
        {33, 633, true},          {633, 5000, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(match_live_shot_due(c.last, c.tick), c.due) << (c.last ? *c.last : 0) << " → " << c.tick;
}

TEST(MatchLiveShots, NamesCarryTheTickInSixDigits) {
    // Six digits is a minimum width: shorter ticks get leading zeros and longer ones keep all
    // their digits.
    EXPECT_EQ(match_live_shot_name(30), "t000030.png");
    EXPECT_EQ(match_live_shot_name(630), "t000630.png");
    EXPECT_EQ(match_live_shot_name(1234567), "t1234567.png");
}

// A gate's picture asked for earlier in the same frame stays: the frame writes both.
TEST(MatchLiveShots, ALivePictureGoesBesideAnotherPendingOne) {
    const auto before = std::filesystem::current_path();
    const auto dir = std::filesystem::path(::testing::TempDir()) / "match_live_beside";
    std::filesystem::create_directories(dir);
    // The picture's path is relative, so the test moves to a temporary folder and returns at the
    // end.
    std::filesystem::current_path(dir);
    env::Override no_gate("VESK_HOPNETTEST", std::nullopt);
    AppState s;
    s.match_flag = true;
    s.screenshot_paths = {"works/screenshots/isrutest/isru_node.png"};
    s.screenshot_requested = true;
    WorldSnapshot snap;
    snap.tick = 30;
    match_live_shots_step(s, snap);
    EXPECT_EQ(s.screenshot_paths,
              (std::vector<std::string>{"works/screenshots/isrutest/isru_node.png", "works/screenshots/match_live/t000030.png"}));
    EXPECT_TRUE(s.screenshot_requested);
    std::filesystem::current_path(before);
}

}  // namespace
}  // namespace vesk::app
