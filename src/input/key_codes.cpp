/*
 * Translates SDL keyboard input into the program's own key enums and gives each key code a
 * printable name. Scancodes name a physical key position, so key_code_from_scancode does not
 * depend on the keyboard layout, while named_key_from_keycode works on SDL's layout-dependent
 * keycodes and knows just a few editing keys. Runs of keys are mapped by offset and the rest one
 * by one, so the order of the enumerators matters here.
 */
#include "input/key_codes.h"

#include <array>

namespace vesk {
namespace {

// The names are generated from the key list macro by turning each entry into text. code_name
// indexes this table with the enum's value, so the enumerators must count up from 0 in the same
// order as the list.
constexpr std::array KEY_NAMES = {
#define VESK_KEY_NAME(name) std::string_view{#name},
    VESK_KEY_CODES(VESK_KEY_NAME)
#undef VESK_KEY_NAME
};

}  // namespace

std::string_view code_name(KeyCode code) {
    auto i = static_cast<size_t>(code);
    // A value beyond the table, for example from a cast integer, falls back to the first name
    // instead of reading past the end.
    return i < KEY_NAMES.size() ? KEY_NAMES[i] : KEY_NAMES[0];
}

KeyCode key_code_from_scancode(SDL_Scancode sc) {
    using K = KeyCode;
    // Offset mapping needs KeyA to KeyZ to be consecutive in the enum, as they are in SDL: C is 2
    // after A and becomes KeyA + 2. The digit, function key and numpad ranges below rest on the
    // same rule.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return static_cast<K>(static_cast<int>(K::KeyA) + (sc - SDL_SCANCODE_A));
    // SDL orders the digit row 1..9, 0.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return static_cast<K>(static_cast<int>(K::Digit1) + (sc - SDL_SCANCODE_1));
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
        return static_cast<K>(static_cast<int>(K::F1) + (sc - SDL_SCANCODE_F1));
    // F13 to F24 need their own range because SDL's scancodes place other keys between F12 and
    // F13.
    if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24)
        return static_cast<K>(static_cast<int>(K::F13) + (sc - SDL_SCANCODE_F13));
    // SDL orders the numpad digits 1 to 9 and then 0 as well, so the numpad zero is left to the
    // switch.
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9)
        return static_cast<K>(static_cast<int>(K::Numpad1) + (sc - SDL_SCANCODE_KP_1));
    switch (sc) {
        // Zero is mapped alone: as offset 9 from Digit1 it would land on whatever follows Digit9
        // in the enum.
        case SDL_SCANCODE_0: return K::Digit0;
        case SDL_SCANCODE_RETURN: return K::Enter;
        case SDL_SCANCODE_ESCAPE: return K::Escape;
        case SDL_SCANCODE_BACKSPACE: return K::Backspace;
        case SDL_SCANCODE_TAB: return K::Tab;
        case SDL_SCANCODE_SPACE: return K::Space;
        case SDL_SCANCODE_MINUS: return K::Minus;
        case SDL_SCANCODE_EQUALS: return K::Equal;
        case SDL_SCANCODE_LEFTBRACKET: return K::BracketLeft;
        case SDL_SCANCODE_RIGHTBRACKET: return K::BracketRight;
        case SDL_SCANCODE_BACKSLASH: return K::Backslash;
        // SDL has separate scancodes for this key on ISO and US keyboards. Both give Backslash, so
        // a binding works on either, but the scancode cannot be recovered from the code.
        case SDL_SCANCODE_NONUSHASH: return K::Backslash;
        case SDL_SCANCODE_SEMICOLON: return K::Semicolon;
        case SDL_SCANCODE_APOSTROPHE: return K::Quote;
        case SDL_SCANCODE_GRAVE: return K::Backquote;
        case SDL_SCANCODE_COMMA: return K::Comma;
        case SDL_SCANCODE_PERIOD: return K::Period;
        case SDL_SCANCODE_SLASH: return K::Slash;
        // This is the extra ISO key beside the left Shift, kept distinct from Backslash.
        case SDL_SCANCODE_NONUSBACKSLASH: return K::IntlBackslash;
        case SDL_SCANCODE_CAPSLOCK: return K::CapsLock;
        case SDL_SCANCODE_PRINTSCREEN: return K::PrintScreen;
        case SDL_SCANCODE_SCROLLLOCK: return K::ScrollLock;
        case SDL_SCANCODE_PAUSE: return K::Pause;
        case SDL_SCANCODE_INSERT: return K::Insert;
        case SDL_SCANCODE_HOME: return K::Home;
        case SDL_SCANCODE_PAGEUP: return K::PageUp;
        case SDL_SCANCODE_DELETE: return K::Delete;
        case SDL_SCANCODE_END: return K::End;
        case SDL_SCANCODE_PAGEDOWN: return K::PageDown;
        case SDL_SCANCODE_RIGHT: return K::ArrowRight;
        case SDL_SCANCODE_LEFT: return K::ArrowLeft;
        case SDL_SCANCODE_DOWN: return K::ArrowDown;
        case SDL_SCANCODE_UP: return K::ArrowUp;
        case SDL_SCANCODE_NUMLOCKCLEAR: return K::NumLock;
        case SDL_SCANCODE_KP_DIVIDE: return K::NumpadDivide;
        case SDL_SCANCODE_KP_MULTIPLY: return K::NumpadMultiply;
        case SDL_SCANCODE_KP_MINUS: return K::NumpadSubtract;
        case SDL_SCANCODE_KP_PLUS: return K::NumpadAdd;
        case SDL_SCANCODE_KP_ENTER: return K::NumpadEnter;
        case SDL_SCANCODE_KP_0: return K::Numpad0;
        case SDL_SCANCODE_KP_PERIOD: return K::NumpadDecimal;
        case SDL_SCANCODE_KP_EQUALS: return K::NumpadEqual;
        case SDL_SCANCODE_APPLICATION: return K::ContextMenu;
        case SDL_SCANCODE_LCTRL: return K::ControlLeft;
        case SDL_SCANCODE_LSHIFT: return K::ShiftLeft;
        case SDL_SCANCODE_LALT: return K::AltLeft;
        case SDL_SCANCODE_LGUI: return K::MetaLeft;
        case SDL_SCANCODE_RCTRL: return K::ControlRight;
        case SDL_SCANCODE_RSHIFT: return K::ShiftRight;
        case SDL_SCANCODE_RALT: return K::AltRight;
        case SDL_SCANCODE_RGUI: return K::MetaRight;
        // Many SDL keys, such as the media keys, end here and share one value, so Unidentified
        // does not tell one key from another.
        default: return K::Unidentified;
    }
}

NamedKey named_key_from_keycode(SDL_Keycode key) {
    switch (key) {
        case SDLK_SPACE: return NamedKey::Space;
        case SDLK_BACKSPACE: return NamedKey::Backspace;
        // All the Enter variants are merged here, whereas key_code_from_scancode keeps NumpadEnter
        // apart from Enter.
        case SDLK_RETURN:
        case SDLK_RETURN2:
        case SDLK_KP_ENTER: return NamedKey::Enter;
        case SDLK_ESCAPE: return NamedKey::Escape;
        case SDLK_TAB: return NamedKey::Tab;
        // Letters, digits and other keys that are not listed give None, which is an ordinary
        // result and not an error.
        default: return NamedKey::None;
    }
}

}  // namespace vesk
