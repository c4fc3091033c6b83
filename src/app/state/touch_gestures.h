#pragma once
// Touch state machines: the first-person move stick and look pad, the strategic view's
// pan / pinch / long-press gesture, and a touch in build mode. Pure: they return the
// camera commands and pointer events a gesture means and push nothing themselves.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "command/command.h"
#include "core/clock.h"
#include "picking/pointer_event.h"

namespace vesk {

using TouchInstant = std::chrono::steady_clock::time_point;

// A stick drag beyond this many NDC units from its origin turns the axis fully on.
inline constexpr float STICK_DEAD_ZONE = 0.03f;
// Look-pad travel in NDC becomes this much look movement.
inline constexpr float LOOK_PAD_GAIN = 2.5f;
// A touch lifted sooner than this that stayed within the slop is a tap.
inline constexpr float TAP_MAX_S = 0.3f;

struct TouchPoint {
    uint64_t id = 0;
    glm::vec2 pos{0.0f};
};

struct PointerTrack {
    std::vector<TouchPoint> touches;       // strategic-view touches, in the order they began
    std::vector<TouchPoint> held_touches;  // touches holding cockpit buttons
    bool pinch_active = false;
    float pinch_distance = 0.0f;
    TouchInstant start_time{};
    glm::vec2 start_pos{0.0f};
    glm::vec2 hold_anchor{0.0f};
    bool rect_pending = false;
    glm::vec2 rect_from{0.0f};
    glm::vec2 rect_to{0.0f};
    float max_travel = 0.0f;
    float tap_slop = 0.02f;
    float long_press_s = 0.5f;
    bool hold_mode = false;

    void add(uint64_t id, glm::vec2 p);
    void remove(uint64_t id);
    std::optional<Command> begin(uint64_t id, glm::vec2 p, TouchInstant now);
    std::optional<Command> update(uint64_t id, glm::vec2 p);
    // The pointer event of the lift (a tap or a hold rectangle) and the command that ends the pan.
    std::pair<std::optional<PointerEvent>, std::optional<Command>> end(uint64_t id, TouchInstant now);
    // The long press, checked once per frame: true when the one still touch has just switched
    // to drawing a rectangle (the caller then ends the pan).
    bool long_press(TouchInstant now);
};

struct TouchSticks {
    std::optional<uint64_t> move_stick;
    std::optional<uint64_t> look_pad;
    std::optional<uint64_t> slider_touch;
    glm::vec2 stick_origin{0.0f};
    glm::vec2 stick_current{0.0f};
    glm::vec2 look_last{0.0f};
    glm::vec2 look_accum{0.0f};
    int8_t axis_forward = 0;
    int8_t axis_strafe = 0;
    PointerTrack track;

    void press(uint64_t id, glm::vec2 p);
    void drag(uint64_t id, glm::vec2 p);
    void release(uint64_t id);
    // Mode switches free every stick, the slider and the held buttons.
    void reset();
};

// A touch in build mode: a still lift places the ghost.
struct BuildTap {
    enum State : uint8_t { MOVED = 0, CANDIDATE = 1, NONE = 2 };
    uint64_t touch_id = 0;
    glm::vec2 start{0.0f};
    glm::vec2 last{0.0f};
    uint8_t state = NONE;
};

}  // namespace vesk
