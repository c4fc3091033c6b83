#pragma once
// First-person state of the main view and the keys held for avatar and hopper control.

#include <cstdint>

namespace vesk {

enum class ViewMode : uint8_t { EnterFirstPerson = 0, FirstPerson = 1, LeaveFirstPerson = 2, Strategic = 3 };

// W/Up, A/Left, S/Down, D/Right, Space, Shift, Ctrl, Q, E, R, F.
struct HeldKeys {
    bool w = false, a = false, s = false, d = false;
    bool space = false, shift = false, ctrl = false;
    bool q = false, e = false, r = false, f = false;
    bool operator==(const HeldKeys&) const = default;
};

}  // namespace vesk
