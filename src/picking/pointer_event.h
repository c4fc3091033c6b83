#pragma once
// What a pointer gesture means once the input code has classified it. Points are NDC.

#include <variant>

#include <glm/vec2.hpp>

namespace vesk {

namespace pointer {
struct Rect {
    bool additive = false;
    glm::vec2 from{0.0f};
    glm::vec2 to{0.0f};
};
struct Click {
    glm::vec2 pos{0.0f};
};
struct RightClick {
    glm::vec2 pos{0.0f};
};
struct Tap {
    glm::vec2 pos{0.0f};
};
struct Press {
    glm::vec2 pos{0.0f};
};
}  // namespace pointer

using PointerEvent = std::variant<pointer::Rect, pointer::Click, pointer::RightClick, pointer::Tap, pointer::Press>;

}  // namespace vesk
