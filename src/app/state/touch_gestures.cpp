/*
 * Turns touch points into camera commands and pointer events, and into the axes and look motion of
 * the on-screen sticks. In PointerTrack one finger pans, taps or, after a long hold, drags a
 * rectangle, while a second finger ends the pan and starts a pinch. begin stores the start time
 * and place, update records the farthest travel, and end judges the tap from them. long_press has
 * to be polled, because only it switches to the rectangle.
 */
#include "app/state/touch_gestures.h"

#include <algorithm>
#include <chrono>

#include <glm/geometric.hpp>

namespace vesk {
namespace {

void erase_id(std::vector<TouchPoint>& list, uint64_t id) {
    std::erase_if(list, [id](const TouchPoint& t) { return t.id == id; });
}

float seconds_since(TouchInstant from, TouchInstant now) {
    return std::chrono::duration<float>(now - from).count();
}

int8_t stick_axis(float d) {
    if (d > STICK_DEAD_ZONE) return 1;
    if (d < -STICK_DEAD_ZONE) return -1;
    return 0;
}

}  // namespace

void PointerTrack::add(uint64_t id, glm::vec2 p) {
    erase_id(held_touches, id);
    held_touches.push_back({id, p});
}

void PointerTrack::remove(uint64_t id) { erase_id(held_touches, id); }

std::optional<Command> PointerTrack::begin(uint64_t id, glm::vec2 p, TouchInstant now) {
    // A repeated id replaces its old point, so `n` counts only the other fingers.
    erase_id(touches, id);
    const size_t n = touches.size();
    touches.push_back({id, p});
    if (n == 0) {
        start_time = now;
        start_pos = p;
        max_travel = 0.0f;
        hold_mode = false;
        return cmd::CameraPanBegin{p};
    }
    if (n == 1) {
        pinch_active = true;
        pinch_distance = glm::distance(touches[0].pos, touches[1].pos);
        return cmd::CameraPanEnd{};
    }
    return std::nullopt;
}

std::optional<Command> PointerTrack::update(uint64_t id, glm::vec2 p) {
    if (touches.empty()) return std::nullopt;
    bool found = false;
    for (auto& t : touches)
        if (t.id == id) {
            t.pos = p;
            found = true;
        }
    // The farthest distance is kept, so a finger that wanders off and returns to its start is no
    // tap.
    if (found) max_travel = std::max(max_travel, glm::distance(p, start_pos));
    if (touches.size() == 1) {
        if (hold_mode) {
            rect_pending = true;
            rect_from = hold_anchor;
            rect_to = p;
            return std::nullopt;
        }
        return cmd::CameraPanDrag{p};
    }
    const float d = glm::distance(touches[0].pos, touches[1].pos);
    std::optional<Command> zoom;
    // Old distance over new: fingers spreading from 200 to 250 give 0.8. The distance is renewed
    // at each update, so every command carries only the latest change. The guards avoid dividing
    // by almost nothing.
    if (pinch_active && pinch_distance > 0.0001f && d > 0.0001f)
        zoom = cmd::CameraZoom{static_cast<double>(pinch_distance / d)};
    pinch_active = true;
    pinch_distance = d;
    return zoom;
}

std::pair<std::optional<PointerEvent>, std::optional<Command>> PointerTrack::end(uint64_t id, TouchInstant now) {
    erase_id(touches, id);
    if (touches.size() >= 2) return {};
    pinch_active = false;
    if (touches.size() == 1) return {};
    std::optional<PointerEvent> event;
    // Hold mode is tested first, so a rectangle never ends as a tap.
    if (hold_mode) {
        if (rect_pending) event = pointer::Rect{false, rect_from, rect_to};
        rect_pending = false;
        hold_mode = false;
    } else if (seconds_since(start_time, now) < TAP_MAX_S && max_travel < tap_slop) {
        event = pointer::Tap{start_pos};
    }
    return {event, cmd::CameraPanEnd{}};
}

bool PointerTrack::long_press(TouchInstant now) {
    if (touches.size() != 1 || hold_mode || max_travel >= tap_slop) return false;
    if (seconds_since(start_time, now) <= long_press_s) return false;
    hold_mode = true;
    hold_anchor = touches[0].pos;
    rect_from = rect_to = hold_anchor;
    // Set at once, so lifting the finger without moving still yields a rectangle, with both
    // corners at the anchor.
    rect_pending = true;
    return true;
}

void TouchSticks::press(uint64_t id, glm::vec2 p) {
    // Negative x belongs to the move stick, the rest to the look pad. Each keeps its first finger
    // and ignores others until that one is released.
    if (p.x < 0.0f) {
        if (move_stick) return;
        move_stick = id;
        stick_origin = stick_current = p;
        axis_forward = axis_strafe = 0;
        return;
    }
    if (look_pad) return;
    look_pad = id;
    look_last = p;
}

void TouchSticks::drag(uint64_t id, glm::vec2 p) {
    if (move_stick == id) {
        stick_current = p;
        // Measured from where the finger went down, so the stick has no fixed centre.
        axis_forward = stick_axis(p.y - stick_origin.y);
        axis_strafe = stick_axis(p.x - stick_origin.x);
        return;
    }
    if (look_pad == id) {
        // Adds up the steps between drags, so several drags before a read lose nothing.
        look_accum.x -= LOOK_PAD_GAIN * (p.x - look_last.x);
        look_accum.y += LOOK_PAD_GAIN * (p.y - look_last.y);
        look_last = p;
    }
}

void TouchSticks::release(uint64_t id) {
    if (move_stick == id) {
        move_stick.reset();
        axis_forward = axis_strafe = 0;
    }
    if (look_pad == id) look_pad.reset();
    if (slider_touch == id) slider_touch.reset();
}

void TouchSticks::reset() {
    move_stick.reset();
    look_pad.reset();
    slider_touch.reset();
    axis_forward = axis_strafe = 0;
    look_accum = {0.0f, 0.0f};
    track.held_touches.clear();
}

}  // namespace vesk
