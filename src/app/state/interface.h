#pragma once
// The interface: audio and the loaded settings, the menus' and panels' state, the screenshot
// and autosave extras, and the canvas every screen draws on. One part of `AppState`.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/state/settings_screen_state.h"
#include "app/state/sound_cues.h"
#include "core/box.h"
#include "menu/ui_canvas.h"
#include "settings/settings.h"

namespace vesk {

// Boxed (std::filesystem); a file that uses it includes app/state/saves_menu_state.h.
struct SavesMenuState;

namespace audio {
// Boxed (its output's atomics and lock); a file that uses it includes audio/audio_system.h.
struct AudioSystem;
}

struct InterfaceState {
    // Out of line (app/state/interface.cpp), where the boxed types are known.
    InterfaceState();
    InterfaceState(InterfaceState&&) noexcept;
    InterfaceState& operator=(InterfaceState&&) noexcept;
    ~InterfaceState();

    // Audio and settings.
    Box<audio::AudioSystem> audio;  // always present once the state is built (silent until created)
    settings::Settings settings;  // as loaded; VESK_VSYNC acts on the GPU, not on this copy

    // Menu and panels.
    std::string save_name;
    std::string import_url;
    uint8_t save_menu_mode = 2;  // 0 open for loading, 1 open for saving, 2 closed
    bool url_screen_open = false;
    bool storage_question_open = false;
    std::string status_message;
    float status_timer = 0.0f;
    Box<SavesMenuState> saves_menu;  // always present once the state is built
    SettingsScreenState settings_screen;
    float menu_time = 0.0f;
    bool help_list_open = false;
    bool list_dragging = false;
    float list_scroll = 0.0f;
    float list_scroll_max = 0.0f;
    float list_touch_y = 0.0f;
    float list_touch_start = 0.0f;
    bool hopper_target_pick = false;
    std::optional<uint64_t> rally_pick;
    std::optional<uint64_t> selected_building;
    std::optional<uint64_t> selected_deposit;
    bool follow_mode = false;
    bool quit = false;
    int quit_code = 0;  // the program's exit code when a frame ended it (a finished network test's)
    bool screenshot_requested = false;
    std::vector<std::string> screenshot_paths;  // pending, in request order; the frame writes each at its end

    // Frame extras (app/frame/frame_notices.cpp, app/frame/ingame_shot.cpp, app/state/sound_cues.cpp): the
    // screenshot notice (forgotten when a game is left), the autosave clock, the two screenshot
    // switches' progress and the sound cues' memory, kept across games.
    std::string shot_text;
    float shot_left = 0.0f;
    float autosave_timer = 0.0f;
    bool f12test_done = false;
    uint32_t periodic_index = 0;
    app::SoundCueState sound_cue_state;

    // Interface (app/interface/ui_actions.cpp): the canvas every screen draws on and the flags the
    // dispatcher sets for the screens.
    UiCanvas ui;
    bool quit_confirm = false;
    bool modes_open = false;
    bool settings_open = false;
    bool lobby_open = false;
};

// Forgets the two timed messages (the alert and the screenshot notice) and the saves' notice:
// what a game showed must not greet the next one.
void forget_timed_messages(InterfaceState& s);

}  // namespace vesk
