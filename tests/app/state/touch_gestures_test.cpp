/*
 * Drives the touch state machines with made-up finger ids, positions and times, and checks the
 * commands and events they return. PointerTrack turns begin, update and end calls into camera
 * pans, pinch zooms, taps and long-press rectangles; TouchSticks turns press, drag and release
 * into movement axes and look motion. Both keep state between calls, so the order of calls within
 * a test is part of what it checks. No real clock is read, because every instant is passed in.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "app/state/touch_gestures.h"

namespace vesk {
namespace {

using namespace std::chrono_literals;

// Common origin for the instants; the tests use it only with offsets added, so its own value
// carries no meaning.
const TouchInstant T0{};

// An empty optional yields false, so a missing command fails the expectation instead of causing a
// bad access.
template <class T>
bool holds(const std::optional<Command>& c) {
    return c && std::holds_alternative<T>(*c);
}

TEST(PointerTrack, StillLiftIsATapAtTheDownPointOnlyBeforeThreeTenths) {
    struct Case {
        std::chrono::milliseconds held;
        bool tap;
    };
    // The time limit is exclusive: 290 ms is a tap and exactly 300 ms is not. The pan begins,
    // drags and ends in both cases, so a tap comes in addition to the pan commands.
    for (const Case c : {Case{290ms, true}, Case{300ms, false}}) {
        PointerTrack t;
        EXPECT_TRUE(holds<cmd::CameraPanBegin>(t.begin(1, {0.1f, 0.2f}, T0)));
        EXPECT_TRUE(holds<cmd::CameraPanDrag>(t.update(1, {0.105f, 0.2f})));  // within the slop
        auto [event, command] = t.end(1, T0 + c.held);
        EXPECT_TRUE(holds<cmd::CameraPanEnd>(command));
        ASSERT_EQ(event.has_value(), c.tap) << c.held.count();
        if (c.tap) {
            // The finger was last seen at x = 0.105, but the tap reports 0.1, where it went down.
            EXPECT_EQ(std::get<pointer::Tap>(*event).pos, glm::vec2(0.1f, 0.2f));
        }
    }
}

TEST(PointerTrack, MovedTouchIsNoTap) {
    PointerTrack t;
    // The slop is set explicitly so that the 0.03 step below exceeds it. The lift at 100 ms is
    // well within the time limit, which leaves travel as the only ground for refusing the tap.
    t.tap_slop = 0.02f;
    t.begin(1, {0.0f, 0.0f}, T0);
    t.update(1, {0.03f, 0.0f});
    t.update(1, {0.0f, 0.0f});  // back at the start: the farthest travel still counts
    EXPECT_FALSE(t.end(1, T0 + 100ms).first);
}

TEST(PointerTrack, SecondFingerEndsThePanAndSpreadingZoomsIn) {
    PointerTrack t;
    t.begin(1, {-0.1f, 0.0f}, T0);
    EXPECT_TRUE(holds<cmd::CameraPanEnd>(t.begin(2, {0.1f, 0.0f}, T0 + 10ms)));
    const auto zoom = t.update(2, {0.3f, 0.0f});  // 0.2 apart → 0.4 apart
    ASSERT_TRUE(holds<cmd::CameraZoom>(zoom));
    // The factor is the old distance over the new one, 0.2 / 0.4 = 0.5, so a value below 1 means
    // zooming in.
    EXPECT_DOUBLE_EQ(std::get<cmd::CameraZoom>(*zoom).factor, 0.5);
}

TEST(PointerTrack, LiftingOneOfTwoLeavesNoPanUntilAllAreUp) {
    PointerTrack t;
    t.begin(1, {-0.1f, 0.0f}, T0);
    t.begin(2, {0.1f, 0.0f}, T0);
    // The pan already ended when the second finger came down, so this lift has no command to send.
    auto [e1, c1] = t.end(2, T0 + 50ms);
    EXPECT_FALSE(e1);
    EXPECT_FALSE(c1);
    EXPECT_FALSE(t.pinch_active);
    // The finger left behind drags; only the last lift ends the pan, and it is no tap.
    t.update(1, {-0.2f, 0.0f});
    auto [e2, c2] = t.end(1, T0 + 60ms);
    EXPECT_FALSE(e2);
    EXPECT_TRUE(holds<cmd::CameraPanEnd>(c2));
}

TEST(PointerTrack, LongPressThenDragDrawsARectangleFromTheHoldPoint) {
    PointerTrack t;
    t.long_press_s = 0.5f;
    t.begin(7, {0.2f, 0.1f}, T0);
    // long_press is polled with the current time. With a limit of 0.5 s it is false at 400 ms,
    // true once at 600 ms, and false again at 700 ms although the finger is still down.
    EXPECT_FALSE(t.long_press(T0 + 400ms));
    EXPECT_TRUE(t.long_press(T0 + 600ms));
    EXPECT_FALSE(t.long_press(T0 + 700ms)) << "once per hold";
    EXPECT_FALSE(t.update(7, {0.5f, -0.3f})) << "no pan while holding";
    // end takes no position, so the far corner of the rectangle comes from the last update. The
    // pan opened by begin is still closed with a CameraPanEnd, and the hold flags are reset for
    // the next touch.
    auto [event, command] = t.end(7, T0 + 900ms);
    ASSERT_TRUE(event);
    const auto& rect = std::get<pointer::Rect>(*event);
    EXPECT_FALSE(rect.additive);
    EXPECT_EQ(rect.from, glm::vec2(0.2f, 0.1f));
    EXPECT_EQ(rect.to, glm::vec2(0.5f, -0.3f));
    EXPECT_TRUE(holds<cmd::CameraPanEnd>(command));
    EXPECT_FALSE(t.hold_mode);
    EXPECT_FALSE(t.rect_pending);
}

TEST(TouchSticks, StickAxisTurnsOnOnlyBeyondThreeHundredths) {
    struct Case {
        glm::vec2 to;
        int8_t forward, strafe;
    };
    // Offsets are measured from the press point at (-0.5, 0). Exactly 0.03 stays neutral and 0.031
    // switches the axis fully to 1; the sign follows the direction, up for forward and right for
    // positive strafe.
    const Case cases[] = {
        {{-0.5f, 0.03f}, 0, 0},  {{-0.5f, 0.031f}, 1, 0},  {{-0.5f, -0.03f}, 0, 0},
        {{-0.5f, -0.031f}, -1, 0}, {{-0.45f, 0.0f}, 0, 1}, {{-0.55f, 0.0f}, 0, -1},
    };
    for (const Case& c : cases) {
        TouchSticks s;
        s.press(3, {-0.5f, 0.0f});
        s.drag(3, c.to);
        EXPECT_EQ(s.axis_forward, c.forward) << c.to.x << "," << c.to.y;
        EXPECT_EQ(s.axis_strafe, c.strafe) << c.to.x << "," << c.to.y;
    }
}

TEST(TouchSticks, HalvesOwnStickAndPadAndReleaseFreesThem) {
    TouchSticks s;
    s.press(1, {-0.5f, 0.0f});
    s.press(2, {-0.2f, 0.0f});  // stick taken
    s.press(3, {0.5f, 0.0f});
    EXPECT_EQ(s.move_stick, 1u);
    EXPECT_EQ(s.look_pad, 3u);
    // A move of (0.1, 0.1) adds (-0.25, 0.25), so motion is scaled by 2.5 and the horizontal part
    // changes sign.
    s.drag(3, {0.6f, 0.1f});
    EXPECT_FLOAT_EQ(s.look_accum.x, -0.25f);
    EXPECT_FLOAT_EQ(s.look_accum.y, 0.25f);
    s.drag(1, {-0.5f, 0.2f});
    // Release must zero the axis that the drag had set, or movement would go on without a finger.
    // Finger 2 is still down but does not inherit the stick.
    s.release(1);
    EXPECT_FALSE(s.move_stick);
    EXPECT_EQ(s.axis_forward, 0);
    s.release(3);
    EXPECT_FALSE(s.look_pad);
}

TEST(PointerTrack, HeldTouchesListEachIdOnce) {
    PointerTrack t;
    t.add(4, {0.1f, 0.1f});
    t.add(5, {0.3f, 0.1f});
    // Adding a known id replaces its entry and puts it last, so the list becomes 5, 4 with the new
    // position for 4.
    t.add(4, {0.2f, 0.1f});
    ASSERT_EQ(t.held_touches.size(), 2u);
    EXPECT_EQ(t.held_touches[1].id, 4u);
    EXPECT_EQ(t.held_touches[1].pos, glm::vec2(0.2f, 0.1f));
    t.remove(4);
    ASSERT_EQ(t.held_touches.size(), 1u);
    EXPECT_EQ(t.held_touches[0].id, 5u);
}

}  // namespace
}  // namespace vesk
