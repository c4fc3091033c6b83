#pragma once
// The right-button gesture: a press and a release that barely moved is a tap at the press
// point; one that travelled drags a selection frame between its two corners.

#include <optional>
#include <variant>

#include <glm/vec2.hpp>

namespace vesk::input {

// Pointer travel (NDC units) below which a release is a tap.
inline constexpr float TAP_TRAVEL = 0.012f;

struct PointerDrag {
    bool frame_pending = false;
    glm::vec2 frame_start{0.0f};
    glm::vec2 frame_current{0.0f};
    glm::vec2 press_point{0.0f};
    float travel = 0.0f;  // sum of the straight steps since the press
    bool pressed = false;
    // The left-button camera pan and the last cursor point.
    glm::vec2 last{0.0f};
    glm::vec2 pan_start{0.0f};
    float pan_travel = 0.0f;
    bool pan_active = false;
};

struct Tap {
    glm::vec2 point{0.0f};
};
struct SelectionFrame {
    glm::vec2 from{0.0f};
    glm::vec2 to{0.0f};
};
using PointerAction = std::variant<std::monostate, Tap, SelectionFrame>;

// A press starts the gesture (nothing yet); a release ends it.
PointerAction pointer_gesture(PointerDrag& drag, float x_ndc, float y_ndc, bool pressed);
// A move while pressed: the frame's current corner and the travel follow the pointer.
void pointer_moved(PointerDrag& drag, glm::vec2 from, glm::vec2 to);

}  // namespace vesk::input
