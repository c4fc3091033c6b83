/*
 * Checks that a schedule releases commands once their tick is reached, ordered by tick and then by
 * arrival, with command and origin intact.
 */
#include <gtest/gtest.h>

#include "sim_thread/schedule.h"

namespace vesk::sim_thread {
namespace {

// The peer number serves as the label by which peers() shows the order.
TimedCommand zoom_at(uint64_t tick, uint32_t peer) {
    // Application commands never reach a schedule in play; here they are just labelled values.
    return TimedCommand{cmd::CameraZoom{static_cast<double>(peer)}, tick, CommandOrigin::remote(peer)};
}

std::vector<uint32_t> peers(const std::vector<OriginCommand>& due) {
    std::vector<uint32_t> out;
    for (const auto& [c, o] : due) out.push_back(o.value);
    return out;
}

TEST(Schedule, DueCommandsComeInTickOrderThenArrivalOrder) {
    Schedule s;
    s.add({zoom_at(7, 1), zoom_at(5, 2)});
    s.add({zoom_at(7, 3), zoom_at(9, 4), zoom_at(2, 5)});
    // Ticks 2, 5, 7, 7 are due, and peer 1 precedes peer 3 because its batch came first. Tick 9
    // stays queued.
    EXPECT_EQ(peers(s.take_due(7)), (std::vector<uint32_t>{5, 2, 1, 3}));
    EXPECT_FALSE(s.empty());
    EXPECT_TRUE(s.take_due(8).empty());
    EXPECT_EQ(peers(s.take_due(100)), (std::vector<uint32_t>{4}));
    EXPECT_TRUE(s.empty());
}

TEST(Schedule, KeepsTheOriginAndTheCommand) {
    Schedule s;
    s.add({TimedCommand{cmd::Select{{4, 2}, true}, 0, CommandOrigin::ai(1)}});
    // The bound is inclusive: tick 0 is due at 0.
    auto due = s.take_due(0);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].second, CommandOrigin::ai(1));
    EXPECT_EQ(debug_text(due[0].first), debug_text(Command{cmd::Select{{4, 2}, true}}));
}

}  // namespace
}  // namespace vesk::sim_thread
