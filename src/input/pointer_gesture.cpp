/*
 * Turns right-button presses, moves and releases into a tap or a selection frame, with all state
 * held in the caller's PointerDrag.
 */
#include "input/pointer_gesture.h"

#include <glm/geometric.hpp>

namespace vesk::input {

PointerAction pointer_gesture(PointerDrag& drag, float x, float y, bool pressed) {
    if (pressed) {
        drag.pressed = true;
        drag.press_point = {x, y};
        drag.travel = 0.0f;
        drag.frame_pending = true;
        drag.frame_start = drag.frame_current = {x, y};
        return std::monostate{};
    }
    drag.pressed = false;
    const bool pending = drag.frame_pending;
    drag.frame_pending = false;
    // The tap test comes first, so a short press drops its pending frame.
    if (drag.travel < TAP_TRAVEL) return Tap{drag.press_point};
    if (pending) return SelectionFrame{drag.frame_start, drag.frame_current};
    return std::monostate{};
}

void pointer_moved(PointerDrag& drag, glm::vec2 from, glm::vec2 to) {
    if (!drag.pressed) return;
    // Path length, not displacement: circling back to the press point still counts as a drag.
    drag.travel += glm::length(to - from);
    drag.frame_current = to;
}

}  // namespace vesk::input
