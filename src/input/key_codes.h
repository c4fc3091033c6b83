#pragma once
// Physical keys by their W3C UI Events `code` names, mapped from SDL scancodes, and the
// key events the window handler receives.

#include <cstdint>
#include <string>
#include <string_view>

#include <SDL2/SDL_keycode.h>
#include <SDL2/SDL_scancode.h>

namespace vesk {

#define VESK_KEY_CODES(X)                                                                                      \
    X(Unidentified) X(KeyA) X(KeyB) X(KeyC) X(KeyD) X(KeyE) X(KeyF) X(KeyG) X(KeyH) X(KeyI) X(KeyJ) X(KeyK)   \
    X(KeyL) X(KeyM) X(KeyN) X(KeyO) X(KeyP) X(KeyQ) X(KeyR) X(KeyS) X(KeyT) X(KeyU) X(KeyV) X(KeyW) X(KeyX)   \
    X(KeyY) X(KeyZ) X(Digit0) X(Digit1) X(Digit2) X(Digit3) X(Digit4) X(Digit5) X(Digit6) X(Digit7) X(Digit8) \
    X(Digit9) X(Enter) X(Escape) X(Backspace) X(Tab) X(Space) X(Minus) X(Equal) X(BracketLeft)                \
    X(BracketRight) X(Backslash) X(Semicolon) X(Quote) X(Backquote) X(Comma) X(Period) X(Slash)               \
    X(IntlBackslash) X(CapsLock) X(F1) X(F2) X(F3) X(F4) X(F5) X(F6) X(F7) X(F8) X(F9) X(F10) X(F11) X(F12)   \
    X(F13) X(F14) X(F15) X(F16) X(F17) X(F18) X(F19) X(F20) X(F21) X(F22) X(F23) X(F24) X(PrintScreen)        \
    X(ScrollLock) X(Pause) X(Insert) X(Home) X(PageUp) X(Delete) X(End) X(PageDown) X(ArrowRight)             \
    X(ArrowLeft) X(ArrowDown) X(ArrowUp) X(NumLock) X(NumpadDivide) X(NumpadMultiply) X(NumpadSubtract)       \
    X(NumpadAdd) X(NumpadEnter) X(Numpad0) X(Numpad1) X(Numpad2) X(Numpad3) X(Numpad4) X(Numpad5) X(Numpad6)  \
    X(Numpad7) X(Numpad8) X(Numpad9) X(NumpadDecimal) X(NumpadEqual) X(ContextMenu) X(ControlLeft)            \
    X(ShiftLeft) X(AltLeft) X(MetaLeft) X(ControlRight) X(ShiftRight) X(AltRight) X(MetaRight)

enum class KeyCode : uint8_t {
#define VESK_KEY_ENUM(name) name,
    VESK_KEY_CODES(VESK_KEY_ENUM)
#undef VESK_KEY_ENUM
};

// The W3C `code` name ("KeyA", "Numpad1", "PrintScreen").
std::string_view code_name(KeyCode code);
KeyCode key_code_from_scancode(SDL_Scancode scancode);

// The logical keys the editors react to by name; characters arrive as text.
enum class NamedKey : uint8_t { None, Space, Backspace, Enter, Escape, Tab };
NamedKey named_key_from_keycode(SDL_Keycode key);

// One key event: the physical key, a named logical key or character text, press or release
// (auto-repeat counts as a press).
struct KeyEvent {
    KeyCode code = KeyCode::Unidentified;
    NamedKey named = NamedKey::None;
    std::string text;
    bool pressed = true;
};

}  // namespace vesk
