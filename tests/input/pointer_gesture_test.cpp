// The right-button gesture: tap or selection frame by the travel since the press.

#include "input/pointer_gesture.h"

#include <gtest/gtest.h>

namespace vesk::input {
namespace {

// Drives pointer_gesture and pointer_moved by hand on a PointerDrag, which carries the state from
// press to release. A press returns nothing, and the release decides between a tap, a selection
// frame and no action.
TEST(PointerGesture, ReleaseBelowTheTapTravelIsATapAtThePressPoint) {
    PointerDrag d;
    EXPECT_TRUE(std::holds_alternative<std::monostate>(pointer_gesture(d, 0.1f, 0.2f, true)));
    pointer_moved(d, {0.1f, 0.2f}, {0.105f, 0.2f});
    const PointerAction a = pointer_gesture(d, 0.105f, 0.2f, false);
    ASSERT_TRUE(std::holds_alternative<Tap>(a));
    EXPECT_EQ(std::get<Tap>(a).point, glm::vec2(0.1f, 0.2f));
    EXPECT_FALSE(d.pressed);
    EXPECT_FALSE(d.frame_pending);
}

TEST(PointerGesture, TravelOfExactlyTheTapTravelDragsAFrame) {
    PointerDrag d;
    pointer_gesture(d, 0.0f, 0.0f, true);
    // Travel is set directly, not through pointer_moved, so it equals the threshold without
    // rounding; equality already counts as a drag.
    d.travel = TAP_TRAVEL;
    d.frame_current = {0.5f, -0.5f};
    const PointerAction a = pointer_gesture(d, 0.5f, -0.5f, false);
    ASSERT_TRUE(std::holds_alternative<SelectionFrame>(a));
    EXPECT_EQ(std::get<SelectionFrame>(a).from, glm::vec2(0.0f));
    EXPECT_EQ(std::get<SelectionFrame>(a).to, glm::vec2(0.5f, -0.5f));
}

TEST(PointerGesture, LongReleaseWithoutAPendingFrameGivesNothing) {
    PointerDrag d;
    // Too much travel for a tap, but no press came before, so there is no frame to report.
    d.travel = 1.0f;
    EXPECT_TRUE(std::holds_alternative<std::monostate>(pointer_gesture(d, 0.0f, 0.0f, false)));
}

}  // namespace
}  // namespace vesk::input
