/*
 * Turns raw mouse and touch events into bus commands, or into pointer events that pointer_click
 * interprets. Each handler first asks whether the strategic view is active; the other views have
 * their own, smaller handling. Interface buttons are tested before the playing flag, so menus work
 * outside a game. State between events lives in AppState: drag for the mouse, touch for fingers,
 * build_tap for placing by touch. Positions are converted with ndc before they are compared, so
 * distances here are not in pixels.
 */
#include "app/controls/pointer_input.h"

#include <algorithm>
#include <chrono>

#include <glm/geometric.hpp>

namespace vesk::app {
namespace {

using window_ev::MouseButton;
using window_ev::TouchPhase;

constexpr float CLICK_TRAVEL = input::TAP_TRAVEL;  // a left release that moved less is a click
// A build-mode touch that drifts further than this many tap slops is no placing tap.
constexpr float BUILD_TAP_DRIFT = 1.5f;

// These buttons act for as long as a finger rests on them, so mode_touch tracks the finger instead
// of sending one press.
bool is_held_button(UiButtonKind k) {
    return k == UiButtonKind::HopperRcsUp || k == UiButtonKind::HopperRcsDown || k == UiButtonKind::HopperRollLeft ||
           k == UiButtonKind::HopperRollRight;
}

// The transition into first person counts too, so a shot can be fired before the view has settled.
bool in_first_person(const AppState& s) {
    return s.view_mode == ViewMode::EnterFirstPerson || s.view_mode == ViewMode::FirstPerson;
}

void push_if(AppState& s, std::optional<Command> c) {
    if (c) s.bus.push(std::move(*c), CommandOrigin::mobile());
}

void strategic_mouse(AppState& s, const window_ev::MouseInput& e) {
    const glm::vec2 p = s.ndc(s.cursor_pos.x, s.cursor_pos.y);
    const CommandOrigin pc = CommandOrigin::pc();
    if (e.button == MouseButton::Left && e.pressed) {
        if (s.ui.hit_test(p.x, p.y) != UI_BUTTON_NONE) {
            s.pointer_click(pointer::Press{p}, pc);
            return;
        }
        if (!s.playing) return;
        if (s.build_mode) {
            s.bus.push(cmd::BuildConfirm{}, pc);
            return;
        }
        // A press cannot yet be told from a drag, so the pan starts at once and the release
        // decides whether it was a click.
        s.drag.pan_active = true;
        s.drag.pan_start = p;
        s.drag.pan_travel = 0.0f;
        s.bus.push(cmd::CameraPanBegin{p}, pc);
        return;
    }
    // Everything but a right press is swallowed while building, left releases included.
    if (s.build_mode) {
        if (e.button == MouseButton::Right && e.pressed) s.bus.push(cmd::BuildCancel{}, pc);
        return;
    }
    // Returning before pointer_gesture keeps the press that cancels the rally choice from also
    // starting a selection frame.
    if (e.button == MouseButton::Right && e.pressed && s.rally_pick) {
        s.rally_pick.reset();
        return;
    }
    if (!s.playing) return;
    if (e.button == MouseButton::Right) {
        const input::PointerAction a = input::pointer_gesture(s.drag, p.x, p.y, e.pressed);
        if (const auto* tap = std::get_if<input::Tap>(&a)) s.pointer_click(pointer::RightClick{tap->point}, pc);
        else if (const auto* frame = std::get_if<input::SelectionFrame>(&a))
            s.pointer_click(pointer::Rect{false, frame->from, frame->to}, pc);
        return;
    }
    // pan_active is set only by a press that missed the interface and build mode, so releases
    // after those make no click.
    if (e.button == MouseButton::Left && !e.pressed && s.drag.pan_active) {
        s.drag.pan_active = false;
        s.bus.push(cmd::CameraPanEnd{}, pc);
        // Travel is the length of the path, not the distance from the start: 0.05 out and 0.05
        // back counts as 0.1. A click is reported where the button went down.
        if (s.drag.pan_travel < CLICK_TRAVEL) s.pointer_click(pointer::Click{s.drag.pan_start}, pc);
    }
}

}  // namespace

void touch_list_scroll(AppState& s, window_ev::TouchPhase phase, glm::vec2 p) {
    switch (phase) {
        case TouchPhase::Started:
            s.list_touch_origin = p;
            s.list_touch_y = p.y;
            s.list_dragging = true;
            return;
        case TouchPhase::Moved:
            if (s.list_dragging) {
                const float dy = p.y - s.list_touch_y;
                s.list_touch_y = p.y;
                const float height = static_cast<float>(s.gpu.config.height);
                // With a height of 1000, a dy of 0.1 moves the list by 90, so a scroll of 100
                // becomes 10 and a second such step stops at 0. The inner max matters because
                // clamp is undefined when its upper bound is below the lower.
                s.list_scroll = std::clamp(s.list_scroll - 0.9f * dy * height, 0.0f, std::max(s.list_scroll_max, 0.0f));
            } else {
                // The list may open under a finger already down; the first move then only records
                // the height, so the list does not jump.
                s.list_touch_y = p.y;
                s.list_dragging = true;
            }
            return;
        case TouchPhase::Ended:
        case TouchPhase::Cancelled: {
            s.list_dragging = false;
            const glm::vec2 o = s.list_touch_origin;
            const auto b = s.ui.hit_button(o.x, o.y);
            // A tap on the help button closes the list.
            if (glm::distance(p, o) <= 0.02f && b && b->kind == UiButtonKind::HopperHelp)
                s.pointer_click(pointer::Press{o}, CommandOrigin::mobile());
            return;
        }
    }
}

namespace {

void mode_touch(AppState& s, const window_ev::Touch& e, glm::vec2 p) {
    TouchSticks& t = s.touch;
    if (s.help_list_open) {
        touch_list_scroll(s, e.phase, p);
        return;
    }
    switch (e.phase) {
        case TouchPhase::Ended:
        case TouchPhase::Cancelled:
            // The finger's role is not looked up: it is dropped from the slider, the held buttons
            // and the sticks alike.
            if (t.slider_touch == e.id) t.slider_touch.reset();
            t.track.remove(e.id);
            t.release(e.id);
            return;
        case TouchPhase::Started: {
            const std::optional<UiButton> b = s.ui.hit_button(p.x, p.y);
            if (!b) {
                t.press(e.id, p);
            } else if (b->kind == UiButtonKind::HopperThrottle) {
                if (s.cockpit) {
                    // The first finger on the throttle owns it until lifted; a second one there is
                    // ignored.
                    if (t.slider_touch && *t.slider_touch != e.id) return;
                    t.slider_touch = e.id;
                }
                s.pointer_click(pointer::Press{p}, CommandOrigin::mobile());
            } else if (is_held_button(b->kind)) {
                t.track.add(e.id, p);
            } else {
                s.pointer_click(pointer::Press{p}, CommandOrigin::mobile());
            }
            return;
        }
        case TouchPhase::Moved: {
            // The throttle follows the finger's height alone, so it may stray sideways off the
            // slider without letting go.
            if (t.slider_touch == e.id) {
                if (const auto v = s.ui.slider_fraction(UiButtonKind::HopperThrottle, p.y))
                    s.bus.push(cmd::UiValue{UiButtonKind::HopperThrottle, *v}, CommandOrigin::mobile());
                return;
            }
            for (TouchPoint& held : t.track.held_touches)
                if (held.id == e.id) {
                    held.pos = p;
                    return;
                }
            t.drag(e.id, p);
            return;
        }
    }
}

void strategic_touch(AppState& s, const window_ev::Touch& e, glm::vec2 p) {
    PointerTrack& track = s.touch.track;
    BuildTap& tap = s.build_tap;
    const auto now = std::chrono::steady_clock::now();
    if (e.phase == TouchPhase::Started && s.ui.hit_test(p.x, p.y) != UI_BUTTON_NONE) {
        s.pointer_click(pointer::Press{p}, CommandOrigin::mobile());
        return;
    }
    if (!s.playing) return;
    switch (e.phase) {
        case TouchPhase::Ended:
        case TouchPhase::Cancelled: {
            // The track must see the end of the touch in build mode too, or it would keep a lifted
            // finger. Its camera command is still sent, but its click event is dropped there.
            auto [event, command] = track.end(e.id, now);
            push_if(s, std::move(command));
            if (s.build_mode) {
                if (tap.state != BuildTap::NONE && tap.touch_id == e.id) {
                    const bool placing = tap.state == BuildTap::CANDIDATE && e.phase == TouchPhase::Ended;
                    tap.state = BuildTap::NONE;
                    if (placing) {
                        // The move goes first so that the confirm applies to the finger's last
                        // position. A cancelled touch places nothing.
                        s.bus.push(cmd::BuildMove{tap.last}, CommandOrigin::mobile());
                        s.bus.push(cmd::BuildConfirm{}, CommandOrigin::mobile());
                    }
                }
            } else if (event) {
                s.pointer_click(*event, CommandOrigin::mobile());
            }
            return;
        }
        case TouchPhase::Started:
            if (s.build_mode) {
                // A second finger spoils the placing tap, so a two-finger camera gesture does not
                // put down a building.
                if (tap.state == BuildTap::NONE) tap = BuildTap{e.id, p, p, BuildTap::CANDIDATE};
                else tap.state = BuildTap::MOVED;
            }
            push_if(s, track.begin(e.id, p, now));
            return;
        case TouchPhase::Moved:
            if (tap.state != BuildTap::NONE && tap.touch_id == e.id) {
                tap.last = p;
                // Drift is measured from the start: with a slop of 0.04 the limit is 0.06. Once
                // marked as moved, the touch stays so even if the finger returns.
                if (glm::distance(p, tap.start) > BUILD_TAP_DRIFT * track.tap_slop) tap.state = BuildTap::MOVED;
            }
            push_if(s, track.update(e.id, p));
            return;
    }
}

}  // namespace

void on_mouse_button(AppState& s, const window_ev::MouseInput& e) {
    if (s.strategic_view()) {
        strategic_mouse(s, e);
        return;
    }
    if (in_first_person(s) && e.button == MouseButton::Left && e.pressed)
        s.bus.push(cmd::AvatarFire{s.avatar}, CommandOrigin::pc());
}

void on_cursor_moved(AppState& s, const window_ev::CursorMoved& e) {
    // Stored before the early return because strategic_mouse takes the position of a button event
    // from here.
    s.cursor_pos = {e.x, e.y};
    if (!s.strategic_view() || !s.playing) return;
    const glm::vec2 p = s.ndc(e.x, e.y);
    if (s.build_mode) {
        s.bus.push(cmd::BuildMove{p}, CommandOrigin::pc());
        return;
    }
    // Measured before drag.last is overwritten below; afterwards the distance would be zero.
    const float d = glm::distance(p, s.drag.last);
    input::pointer_moved(s.drag, s.drag.last, p);
    if (s.drag.pan_active) {
        s.drag.pan_travel += d;
        s.bus.push(cmd::CameraPanDrag{p}, CommandOrigin::pc());
    }
    s.drag.last = p;
}

void on_touch(AppState& s, const window_ev::Touch& e) {
    const float width = static_cast<float>(std::max(s.gpu.config.width, 1u));
    // The slop is 24 scaled pixels as a fraction of the width: at scale 2 and width 1200 it is
    // 0.04. Recomputing it on each touch picks up a resized window.
    s.touch.track.tap_slop = 24.0f * s.platform.ui_scale() / width;
    s.touch.track.long_press_s = static_cast<float>(s.settings.longpress_ms) / 1000.0f;
    const glm::vec2 p = s.ndc(e.x, e.y);
    if (s.strategic_view()) strategic_touch(s, e, p);
    else mode_touch(s, e, p);
}

void check_long_press(AppState& s, TouchInstant now) {
    if (s.touch.track.long_press(now)) s.bus.push(cmd::CameraPanEnd{}, CommandOrigin::mobile());
}

}  // namespace vesk::app
