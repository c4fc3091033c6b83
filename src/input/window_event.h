#pragma once
// The window events the game reacts to, already translated from SDL's, and the loop's requests.

#include <cstdint>
#include <variant>

#include "input/key_codes.h"

namespace vesk {

namespace window_ev {
struct Resized {
    uint32_t width = 0;  // physical pixels
    uint32_t height = 0;
};
struct CloseRequested {};
struct ScaleFactorChanged {
    double scale = 1.0;
};
struct RedrawRequested {};
struct Wheel {
    float lines = 0.0f;  // vertical step, up positive
};
struct CursorMoved {
    double x = 0.0;  // physical pixels
    double y = 0.0;
};
enum class MouseButton : uint8_t { Left, Right, Middle, Back, Forward, Other };
struct MouseInput {
    MouseButton button = MouseButton::Left;
    bool pressed = true;
};
enum class TouchPhase : uint8_t { Started, Moved, Ended, Cancelled };
struct Touch {
    uint64_t id = 0;
    TouchPhase phase = TouchPhase::Started;
    double x = 0.0;  // physical pixels
    double y = 0.0;
};
}  // namespace window_ev

using WindowEvent = std::variant<window_ev::Resized, window_ev::CloseRequested, window_ev::ScaleFactorChanged,
                                 window_ev::RedrawRequested, KeyEvent, window_ev::Wheel, window_ev::CursorMoved,
                                 window_ev::MouseInput, window_ev::Touch>;

// What handlers ask of the running loop.
struct EventLoop {
    bool exit_requested = false;
    bool redraw_requested = false;
    void exit() { exit_requested = true; }
    void request_redraw() { redraw_requested = true; }
};

}  // namespace vesk
