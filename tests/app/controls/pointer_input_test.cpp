// Mouse and touch events of the window turned into commands: build-mode taps, the left-button
// pan and its click, and the sticks and held buttons of the first-person and cockpit modes.

#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/controls/pointer_input.h"

namespace vesk {
namespace {

using window_ev::Touch;
using window_ev::TouchPhase;

// Playing state with a 1000 by 500 pixel window, which fixes the numbers below: the centre is
// pixel (500, 250), one pixel across is 1/500 = 0.002 NDC and one pixel down is 1/250 = 0.004. No
// command is executed in these tests, so the bus shows what the handlers pushed.
AppState playing_app() {
    AppState s;
    s.gpu.config.width = 1000;
    s.gpu.config.height = 500;
    s.playing = true;
    s.ui.begin(1000, 500);
    return s;
}

// Reads the records without taking them, so it can sit in a failure message and leave the bus as
// it was.
std::vector<std::string> pushed(const AppState& s) {
    std::vector<std::string> out;
    for (const BusRecord& r : s.bus.records) out.push_back(std::string(debug_text(r.command)));
    return out;
}

template <class T>
size_t count_of(const AppState& s) {
    size_t n = 0;
    // holds_alternative gives a bool, which adds 1 for a record of type T and 0 for any other.
    for (const BusRecord& r : s.bus.records) n += std::holds_alternative<T>(r.command);
    return n;
}

TEST(PointerInput, BuildModeStillLiftPlacesADriftDoesNot) {
    AppState s = playing_app();
    s.build_mode = true;
    app::on_touch(s, Touch{5, TouchPhase::Started, 500.0, 250.0});
    // Read after the press, because the limit is checked as part of the running touch. At a UI
    // scale of 1 it is 24 / 1000 = 0.024 NDC, or 12 pixels across.
    const float slop = s.touch.track.tap_slop;
    ASSERT_GT(slop, 0.0f);
    EXPECT_FLOAT_EQ(slop, 24.0f * s.platform.ui_scale() / 1000.0f);
    app::on_touch(s, Touch{5, TouchPhase::Moved, 501.0, 250.0});
    app::on_touch(s, Touch{5, TouchPhase::Ended, 501.0, 250.0});
    ASSERT_EQ(count_of<cmd::BuildConfirm>(s), 1u) << testing::PrintToString(pushed(s));
    const auto& records = s.bus.records;
    // The record before the last must be the move to the lift point, not the press point: (501 -
    // 500) / 500 = 0.002.
    const auto& move = std::get<cmd::BuildMove>(records[records.size() - 2].command);
    EXPECT_FLOAT_EQ(move.ndc.x, 0.002f);
    EXPECT_EQ(records.back().origin, CommandOrigin::mobile());
    EXPECT_EQ(s.build_tap.state, BuildTap::NONE);

    // Beyond 1.5 slops (in NDC: pixels / 500) the lift places nothing.
    s.bus.take();
    // At a UI scale of 1 this is 1.5 * 0.024 * 500 + 1 = 19 pixels. The extra pixel puts the drift
    // past the limit instead of on it.
    const double drift_px = 1.5 * slop * 500.0 + 1.0;
    app::on_touch(s, Touch{6, TouchPhase::Started, 500.0, 250.0});
    app::on_touch(s, Touch{6, TouchPhase::Moved, 500.0 + drift_px, 250.0});
    app::on_touch(s, Touch{6, TouchPhase::Ended, 500.0 + drift_px, 250.0});
    EXPECT_EQ(count_of<cmd::BuildConfirm>(s), 0u);
    // A drifted touch must not move the building preview either, so both counts stay at zero after
    // the lift.
    EXPECT_EQ(count_of<cmd::BuildMove>(s), 0u);
}

TEST(PointerInput, SecondFingerInBuildModeSpoilsTheTap) {
    AppState s = playing_app();
    s.build_mode = true;
    app::on_touch(s, Touch{1, TouchPhase::Started, 500.0, 250.0});
    // Finger 1 never moves, so by itself it would be a valid tap. The second finger alone has to
    // spoil it, and the spoiling must outlast that finger's own lift.
    app::on_touch(s, Touch{2, TouchPhase::Started, 600.0, 250.0});
    app::on_touch(s, Touch{2, TouchPhase::Ended, 600.0, 250.0});
    app::on_touch(s, Touch{1, TouchPhase::Ended, 500.0, 250.0});
    EXPECT_EQ(count_of<cmd::BuildConfirm>(s), 0u);
}

TEST(PointerInput, StrategicTouchPansAndLongPressEndsThePan) {
    AppState s = playing_app();
    // Set before the press, since the press copies the limit into the track in seconds: 400 ms
    // becomes 0.4.
    s.settings.longpress_ms = 400;
    app::on_touch(s, Touch{1, TouchPhase::Started, 500.0, 250.0});
    EXPECT_FLOAT_EQ(s.touch.track.long_press_s, 0.4f);
    EXPECT_EQ(count_of<cmd::CameraPanBegin>(s), 1u);
    // The time is passed in, so the test needs no waiting. 300 ms is below the limit of 400 and
    // keeps the pan, 500 ms is above it and ends the pan.
    app::check_long_press(s, s.touch.track.start_time + std::chrono::milliseconds(300));
    EXPECT_EQ(count_of<cmd::CameraPanEnd>(s), 0u);
    app::check_long_press(s, s.touch.track.start_time + std::chrono::milliseconds(500));
    EXPECT_EQ(count_of<cmd::CameraPanEnd>(s), 1u);
    EXPECT_EQ(s.bus.records.back().origin, CommandOrigin::mobile());
    EXPECT_TRUE(s.touch.track.hold_mode);
}

TEST(PointerInput, LeftPressPansAndAShortReleaseClicksAtThePressPoint) {
    AppState s = playing_app();
    // A button event carries no position, so the cursor has to be placed first; the press then
    // counts from this point.
    app::on_cursor_moved(s, {500.0, 250.0});
    app::on_mouse_button(s, {window_ev::MouseButton::Left, true});
    ASSERT_EQ(count_of<cmd::CameraPanBegin>(s), 1u);
    app::on_cursor_moved(s, {502.0, 250.0});  // 0.004 NDC
    EXPECT_EQ(count_of<cmd::CameraPanDrag>(s), 1u);
    // Gives the click something to clear. With no building selected beforehand, a click on empty
    // ground would have no selection to drop.
    s.selected_building = 2;
    app::on_mouse_button(s, {window_ev::MouseButton::Left, false});
    EXPECT_EQ(count_of<cmd::CameraPanEnd>(s), 1u);
    // The click found nothing and clears the building selection.
    EXPECT_EQ(count_of<cmd::SelectBuilding>(s), 1u) << testing::PrintToString(pushed(s));

    s.bus.take();
    app::on_mouse_button(s, {window_ev::MouseButton::Left, true});
    // The second press began at pixel 502, where the cursor had stayed, so the way is 7 pixels: 7
    // / 500 = 0.014. The click limit therefore lies between 0.004 and 0.014 NDC.
    app::on_cursor_moved(s, {509.0, 250.0});  // 0.014 NDC
    app::on_mouse_button(s, {window_ev::MouseButton::Left, false});
    EXPECT_EQ(count_of<cmd::SelectBuilding>(s), 0u) << "a pan is no click";
}

TEST(PointerInput, RightPressCancelsBuildModeAndTheRallyChoice) {
    AppState s = playing_app();
    s.build_mode = true;
    app::on_mouse_button(s, {window_ev::MouseButton::Right, true});
    EXPECT_EQ(count_of<cmd::BuildCancel>(s), 1u);
    // The first press only has to push BuildCancel, and nothing executes the bus here, so the mode
    // is switched off by hand before the rally case.
    s.build_mode = false;
    s.rally_pick = 1;
    app::on_mouse_button(s, {window_ev::MouseButton::Right, true});
    // The rally choice is cleared in the state by the handler itself, without a pass of the bus.
    EXPECT_FALSE(s.rally_pick);
}

TEST(PointerInput, ModeTouchesDriveTheSticksAndHoldButtons) {
    AppState s = playing_app();
    s.view_mode = ViewMode::FirstPerson;
    // The button covers pixels 900 to 1000 across and 0 to 100 down, so the second touch at (950,
    // 50) lands on it while the first one keeps the stick.
    s.ui.add_button(900.0f, 0.0f, 1000.0f, 100.0f, UiButtonKind::HopperRcsUp);
    app::on_touch(s, Touch{1, TouchPhase::Started, 100.0, 250.0});  // left half: the stick
    app::on_touch(s, Touch{1, TouchPhase::Moved, 100.0, 200.0});    // up by 0.2 NDC
    EXPECT_EQ(s.touch.axis_forward, 1);
    app::on_touch(s, Touch{2, TouchPhase::Started, 950.0, 50.0});  // on the held button
    ASSERT_EQ(s.touch.track.held_touches.size(), 1u);
    app::on_touch(s, Touch{2, TouchPhase::Moved, 960.0, 50.0});
    // A held touch follows its finger in NDC: (960 - 500) / 500 = 0.92. The entry is updated in
    // place and goes away when the finger lifts.
    EXPECT_FLOAT_EQ(s.touch.track.held_touches[0].pos.x, 0.92f);
    app::on_touch(s, Touch{2, TouchPhase::Ended, 960.0, 50.0});
    EXPECT_TRUE(s.touch.track.held_touches.empty());
    app::on_touch(s, Touch{1, TouchPhase::Ended, 100.0, 200.0});
    EXPECT_EQ(s.touch.axis_forward, 0);
    // Sticks and held buttons change only the touch state here. Turning them into commands is left
    // to the frame code, so the bus must stay empty.
    EXPECT_TRUE(s.bus.records.empty());
}

}  // namespace
}  // namespace vesk
