#include "app/controls/keyboard.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/controls/front_screen.h"
#include "app/controls/text_editors.h"

namespace vesk::app {
namespace {

void push(AppState& s, Command c) { s.bus.push(std::move(c), CommandOrigin::pc()); }

void save_name_editor(AppState& s, const KeyEvent& e) {
    if (!e.text.empty()) save_name_type(s.save_name, e.text);
    if (e.named == NamedKey::Space) save_name_space(s.save_name);
    if (e.named == NamedKey::Backspace) pop_char(s.save_name);
}

void url_editor(AppState& s, const KeyEvent& e) {
    if (!e.text.empty()) import_url_type(s.import_url, e.text);
    // The space bar arrives as a named key, never as text; an address takes it like any character.
    if (e.named == NamedKey::Space) import_url_type(s.import_url, " ");
    if (e.named == NamedKey::Backspace) pop_char(s.import_url);
}

std::string& llm_field(AppState& s) {
    switch (s.llm_focus) {
        case 1: return s.llm_base_url;
        case 2: return s.llm_search;
        default: return s.llm_key;
    }
}

// Works on a copy: the field itself changes when the executor applies the LlmInput.
void llm_editor(AppState& s, const KeyEvent& e) {
    const std::string& field = llm_field(s);
    std::string copy = field;
    if (!e.text.empty()) {
        llm_field_type(copy, s.llm_focus, e.text);
        if (copy != field) push(s, cmd::LlmInput{s.llm_focus, std::move(copy)});
    } else if (e.named == NamedKey::Backspace) {
        pop_char(copy);
        push(s, cmd::LlmInput{s.llm_focus, std::move(copy)});
    } else if (e.named == NamedKey::Enter && s.llm_focus == 1) {
        // Enter in the address field asks for the model list again.
        push(s, cmd::LlmInput{1, std::move(copy)});
    }
}

// Screens may lie over one another (the save-by-link page over the save page): only the one
// in front takes the keys.
void front_editor(AppState& s, const KeyEvent& e) {
    switch (menu_screen(s)) {
        case MenuScreen::SaveLoad:
            if (s.save_menu_mode == 1) save_name_editor(s, e);
            break;
        case MenuScreen::SaveUrl: url_editor(s, e); break;
        case MenuScreen::Picker: llm_editor(s, e); break;
        default: break;
    }
}

bool* held_flag(HeldKeys& k, KeyCode code, bool in_cockpit) {
    switch (code) {
        case KeyCode::KeyW:
        case KeyCode::ArrowUp: return &k.w;
        case KeyCode::KeyA:
        case KeyCode::ArrowLeft: return &k.a;
        case KeyCode::KeyS:
        case KeyCode::ArrowDown: return &k.s;
        case KeyCode::KeyD:
        case KeyCode::ArrowRight: return &k.d;
        default: break;
    }
    if (!in_cockpit) return nullptr;
    switch (code) {
        case KeyCode::Space: return &k.space;
        case KeyCode::ShiftLeft:
        case KeyCode::ShiftRight: return &k.shift;
        case KeyCode::ControlLeft:
        case KeyCode::ControlRight: return &k.ctrl;
        case KeyCode::KeyQ: return &k.q;
        case KeyCode::KeyE: return &k.e;
        case KeyCode::KeyR: return &k.r;
        case KeyCode::KeyF: return &k.f;
        default: return nullptr;
    }
}

std::optional<UiButton> cockpit_button(KeyCode code) {
    switch (code) {
        case KeyCode::Digit1:
        case KeyCode::Numpad1: return UiButton::HopperCamNose;
        case KeyCode::Digit2:
        case KeyCode::Numpad2: return UiButton::HopperCamRight;
        case KeyCode::Digit3:
        case KeyCode::Numpad3: return UiButton::HopperCamRear;
        case KeyCode::Digit4:
        case KeyCode::Numpad4: return UiButton::HopperCamLeft;
        case KeyCode::Digit5:
        case KeyCode::Numpad5: return UiButton::HopperCamDown;
        case KeyCode::KeyH: return UiButton::HopperHelp;
        case KeyCode::KeyT: return UiButton::HopperAutoTrim;
        case KeyCode::KeyL: return UiButton::HopperAutoLand;
        default: return std::nullopt;
    }
}

// Only outside the plain strategic view; only physical key codes count.
void mode_keys(AppState& s, const KeyEvent& e) {
    if (s.strategic_view() || e.code == KeyCode::Unidentified) return;
    const bool in_cockpit = s.cockpit.has_value();
    if (e.pressed) {
        if (in_cockpit) {
            if (auto b = cockpit_button(e.code)) {
                push(s, cmd::UiPress{*b});
                return;
            }
        }
    }
    if (bool* flag = held_flag(s.held_keys, e.code, in_cockpit)) *flag = e.pressed;
}

// Escape presses the control a player would reach for: the ☰ button in the strategic view, the
// way out of first person and the cockpit, the pause menu's resume (its НЕТ while it asks about
// quitting), the back control of the screen in front. The main menu, the lobby and the storage
// question have no way back, so nothing.
std::optional<UiButton> escape_button(const AppState& s) {
    if (s.playing) return s.strategic_view() ? UiButton::MenuOpen : UiButton::FpExit;
    switch (menu_screen(s)) {
        case MenuScreen::Pause: return s.quit_confirm ? UiButton::GameQuitNo : UiButton::GameResume;
        case MenuScreen::SaveLoad: return UiButton::SaveLoadBack;
        case MenuScreen::SaveUrl:
        case MenuScreen::ImportBrowser: return UiButton::BrowseCancel;
        case MenuScreen::Settings: return UiButton::SettingsBack;
        case MenuScreen::Picker: return UiButton::LlmBack;
        case MenuScreen::Modes: return UiButton::ModesBack;
        default: return std::nullopt;
    }
}

}  // namespace

void on_key(AppState& s, const KeyEvent& e) {
    if (e.pressed) {
        if (e.code == KeyCode::PrintScreen || e.code == KeyCode::F2 || e.code == KeyCode::F12)
            s.screenshot_requested = true;
        if (!s.playing) front_editor(s, e);
        if (e.code == KeyCode::Escape) {
            if (auto b = escape_button(s)) push(s, cmd::UiPress{*b});
            return;
        }
    }
    mode_keys(s, e);
}

void on_wheel(AppState& s, float lines) {
    if (s.cockpit && s.help_list_open) {
        float h = static_cast<float>(s.gpu.config.height);
        s.list_scroll = std::clamp(s.list_scroll - 0.1f * h * lines, 0.0f, std::max(s.list_scroll_max, 0.0f));
        return;
    }
    if (s.playing && s.strategic_view()) push(s, cmd::CameraZoom{std::exp(-0.22 * static_cast<double>(lines))});
}

}  // namespace vesk::app
