// What the playing frame's overlays are fed: the match-end line by the session's state and
// the avatar's health from the snapshot.

#include "app/overlay_screens.h"

#include <gtest/gtest.h>

#include "net_match/match_feed.h"

namespace vesk::app {
namespace {

TEST(MatchEndLine, ResultThenOpponentNoticeThenNothing) {
    net_match::NetSession net;
    EXPECT_FALSE(match_end_line(net));
    net.peer_down_shown = true;
    const auto notice = match_end_line(net);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text, "У СОПЕРНИКА ПРОПАЛА СВЯЗЬ, ПОДОЖДИТЕ…");
    EXPECT_TRUE(notice->positive);
    net.reconnecting = true;  // our own link is down: its dialog shows instead
    EXPECT_FALSE(match_end_line(net));

    net.match = std::make_unique<net_match::MatchFeed>(1, 0, net_match::Clock::now());
    net.result = std::pair<std::string, uint64_t>{"", 10};
    struct Case {
        const char* status;
        bool positive;
    };
    for (const Case& k : {Case{"ПОБЕДА: БАЗА СОПЕРНИКА РАЗРУШЕНА", true}, Case{"СОПЕРНИК СДАЛСЯ", true},
                          Case{"НИЧЬЯ", true}, Case{"ПОРАЖЕНИЕ", false}, Case{"", false}}) {
        net.status = k.status;
        const auto line = match_end_line(net);
        ASSERT_TRUE(line) << k.status;
        EXPECT_EQ(line->text, k.status);
        EXPECT_EQ(line->positive, k.positive) << k.status;
    }
}

TEST(AvatarHealth, FractionOrZeroOutsideTheList) {
    WorldSnapshot snap;
    snap.health = {100.0f, 50.0f};
    EXPECT_FLOAT_EQ(avatar_health(snap, 1), 0.5f);
    EXPECT_FLOAT_EQ(avatar_health(snap, 2), 0.0f);
}

}  // namespace
}  // namespace vesk::app
