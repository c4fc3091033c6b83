/*
 * Checks how the command queue hands over its work: pushed commands wait in records with their
 * origin until take gives the whole batch to the caller. Whatever is pushed while a batch is being
 * worked through lands in the next one. The pushed count runs on across takes, so it can't serve
 * as the queue's length.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bus/bus_queue.h"
#include "command/command.h"
#include "command/origin.h"

using namespace vesk;

namespace {

TEST(BusQueue, TakeYieldsPushOrderAndKeepsTheCount) {
    BusQueue bus;
    EXPECT_EQ(bus.pushed, 0u);
    bus.push(cmd::Move{{0, 0, 1}}, CommandOrigin::pc());
    bus.push(cmd::UiPress{UiButton::MenuPlay}, CommandOrigin::remote(2));
    EXPECT_EQ(bus.pushed, 2u);

    std::vector<BusRecord> taken = bus.take();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(debug_text(taken[0].command), "Move { target: [0, 0, 1] }");
    EXPECT_EQ(taken[0].origin, CommandOrigin::pc());
    EXPECT_EQ(debug_text(taken[1].command), "UiPress { id: MenuPlay }");
    EXPECT_EQ(taken[1].origin, CommandOrigin::remote(2));
    EXPECT_TRUE(bus.records.empty());
    EXPECT_EQ(bus.pushed, 2u);
}

TEST(BusQueue, PushWhileProcessingWaitsForTheNextTake) {
    BusQueue bus;
    bus.push(cmd::BuildConfirm{}, CommandOrigin::pc());
    std::vector<std::string> run1;
    // The loop holds the taken batch as a temporary, so the push inside it fills bus.records and
    // can't grow or invalidate the list being walked.
    for (auto& rec : bus.take()) {
        run1.push_back(debug_text(rec.command));
        // A derived command, as the executor pushes while it works through its list.
        bus.push(cmd::PlaceBuilding{0, BuildingKind::Reactor, {0, 1, 0}, {0, 0, 1}}, CommandOrigin::system());
    }
    EXPECT_EQ(run1, std::vector<std::string>{"BuildConfirm"});

    auto run2 = bus.take();
    ASSERT_EQ(run2.size(), 1u);
    EXPECT_EQ(command_tag(run2[0].command), command_tag_of<cmd::PlaceBuilding>);
    EXPECT_EQ(run2[0].origin, CommandOrigin::system());
    EXPECT_EQ(bus.pushed, 2u);
    EXPECT_TRUE(bus.take().empty());
}

TEST(BusQueue, PushMovesListsIn) {
    BusQueue bus;
    std::vector<uint32_t> ids(1000, 7);
    // Moving a vector hands over its heap block, so an unchanged address proves that the 1000 ids
    // were not copied.
    const uint32_t* data = ids.data();
    bus.push(cmd::Select{std::move(ids), false}, CommandOrigin::pc());
    const auto& sel = std::get<cmd::Select>(bus.records.at(0).command);
    EXPECT_EQ(sel.ids.data(), data);  // no copy on the way into the queue
}

}  // namespace
