/*
 * Feeds key and wheel events straight into app::on_key and app::on_wheel on a bare AppState, with
 * no window or loop, and looks at the two places where they land: fields of the state, such as
 * typed text, held keys and scroll, and records on the command bus. Plain flags of the state
 * decide which page is in front, so a test sets flags, sends keys in order and then reads both
 * places. The bus is never executed here: records pile up until a test clears them, and what a
 * command would later change in the state does not show. The last test covers the step before,
 * from SDL codes to the names the events carry.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "app/controls/keyboard.h"
#include "app/state/saves_menu_state.h"

using namespace vesk;

namespace {

// Only the text is set; the physical code and the named key keep their defaults, so just the
// typing path can react.
KeyEvent text(const char* t) {
    KeyEvent e;
    e.text = t;
    return e;
}
// Carries no text, so a space typed through this event has to come from the named key itself.
KeyEvent named(NamedKey k, KeyCode code) {
    KeyEvent e;
    e.named = k;
    e.code = code;
    return e;
}
// Neither text nor a named key is set: bindings that answer to this event go by the physical code
// alone. Passing false makes it a release.
KeyEvent key(KeyCode code, bool pressed = true) {
    KeyEvent e;
    e.code = code;
    e.pressed = pressed;
    return e;
}

// Fails if the key sent more than the one expected command, and std::get throws if it is of
// another type. The reference points into the bus records, so it must be read before they are
// cleared or added to.
template <class T>
const T& only_command(const AppState& s) {
    EXPECT_EQ(s.bus.records.size(), 1u);
    EXPECT_EQ(s.bus.records.back().origin, CommandOrigin::pc());
    return std::get<T>(s.bus.records.back().command);
}

}  // namespace

TEST(Keyboard, SaveNameEditorTypesUpperCaseFromKeysAndText) {
    AppState s;
    s.save_menu_mode = 1;
    // Letters are stored in upper case while the digit and the signs - . _ pass unchanged: these
    // eight events give AB-1.C_D.
    for (const char* t : {"a", "b", "-", "1", ".", "c", "_", "d"}) app::on_key(s, text(t));
    app::on_key(s, named(NamedKey::Space, KeyCode::Space));
    // Upper case has to work beyond ASCII too, and the exclamation mark is refused without
    // disturbing what is already typed.
    for (const char* t : {"ё", "ж", "!"}) app::on_key(s, text(t));
    app::on_key(s, named(NamedKey::Enter, KeyCode::Enter));
    EXPECT_EQ(s.save_name, "AB-1.C_D ЁЖ");
    // Removes a whole character, not a byte: Ж takes two bytes in UTF-8, and dropping one would
    // leave a broken string.
    app::on_key(s, named(NamedKey::Backspace, KeyCode::Backspace));
    EXPECT_EQ(s.save_name, "AB-1.C_D Ё");

    // Closed screen or a running game: nothing is typed.
    s.save_menu_mode = 2;
    app::on_key(s, text("x"));
    s.save_menu_mode = 1;
    // The save page is open again here, so it is the running game alone that blocks the typing.
    s.playing = true;
    app::on_key(s, text("y"));
    EXPECT_EQ(s.save_name, "AB-1.C_D Ё");
    EXPECT_TRUE(s.bus.records.empty());
}

TEST(Keyboard, UrlEditorTakesTheSpaceKeyBelow200CharactersAndIgnoresEnter) {
    struct Case {
        const char* what;
        std::string before;
        std::string after;  // after Space, Enter
    };
    // The limit is 200 characters: a field of 199 still takes the space and becomes 200, a field
    // of 200 stays as it is.
    const std::string full(200, 'x');
    const Case cases[] = {
        {"a space after the address", "http://a", "http://a "},
        {"199 characters: one more", std::string(199, 'x'), std::string(199, 'x') + " "},
        {"200 characters: full", full, full},
    };
    for (const Case& c : cases) {
        AppState s;
        s.url_screen_open = true;
        // The whole address arrives as one text event, so a single event may fill the field up to
        // the limit.
        app::on_key(s, text(c.before.c_str()));
        app::on_key(s, named(NamedKey::Space, KeyCode::Space));
        // Enter comes after the space so that a line break added by it would show in the
        // comparison.
        app::on_key(s, named(NamedKey::Enter, KeyCode::Enter));
        EXPECT_EQ(s.import_url, c.after) << c.what;
    }
    AppState s;
    s.url_screen_open = true;
    app::on_key(s, text("http://a"));
    app::on_key(s, named(NamedKey::Space, KeyCode::Space));
    app::on_key(s, text("b"));
    // Only the b goes; the space before it stays, as nothing trims the field while it is being
    // edited.
    app::on_key(s, named(NamedKey::Backspace, KeyCode::Backspace));
    EXPECT_EQ(s.import_url, "http://a ");
}

// Pages open over one another (the save-by-link page is opened from the save page): only the
// page in front takes the keys, never a field hidden behind it.
TEST(Keyboard, OnlyThePageInFrontTakesTheKeys) {
    struct Case {
        const char* name;
        bool storage_question;
        bool picker;
        bool url_screen;
        const char* save_name;
        const char* url;
        // Records expected on the bus; zero for the save name and the URL, which are edited in the
        // state directly.
        size_t picker_inputs;
    };
    // a, Space, b, Backspace, b: the save name and the URL take all five, the picker drops the
    // space and sends each change of its field (its field itself is the executor's).
    for (const Case& c : {Case{"save page", false, false, false, "A B", "", 0},
                          Case{"save-by-link over the save page", false, false, true, "", "a b", 0},
                          Case{"picker over both", false, true, true, "", "", 4},
                          Case{"storage question over the save page", true, false, false, "", "", 0}}) {
        AppState s;
        // The save page is open in every case, so the flags below only lay other pages over it and
        // its name field must stay empty whenever one of them is set.
        s.save_menu_mode = 1;
        s.storage_question_open = c.storage_question;
        s.llm_picker_open = c.picker;
        s.url_screen_open = c.url_screen;
        app::on_key(s, text("a"));
        app::on_key(s, named(NamedKey::Space, KeyCode::Space));
        app::on_key(s, text("b"));
        app::on_key(s, named(NamedKey::Backspace, KeyCode::Backspace));
        app::on_key(s, text("b"));
        // Both fields are compared in every case, the hidden one against an empty string, so a key
        // that reaches two pages at once fails here.
        EXPECT_EQ(s.save_name, c.save_name) << c.name;
        EXPECT_EQ(s.import_url, c.url) << c.name;
        EXPECT_EQ(s.bus.records.size(), c.picker_inputs) << c.name;
    }
}

TEST(Keyboard, LlmPickerSendsItsFieldThroughTheBus) {
    AppState s;
    s.llm_picker_open = true;
    // The number of the focused field travels in the command as its field.
    s.llm_focus = 2;
    app::on_key(s, text("GPT"));
    const auto& typed = only_command<cmd::LlmInput>(s);
    EXPECT_EQ(typed.field, 2);
    // Unlike the save name, picker text is put in lower case.
    EXPECT_EQ(typed.text, "gpt");
    EXPECT_TRUE(s.llm_search.empty());  // the executor writes the field

    // The previous record has to go first, as only_command accepts exactly one.
    s.bus.records.clear();
    app::on_key(s, text(" "));  // nothing taken, nothing sent
    EXPECT_TRUE(s.bus.records.empty());
    // The bus was not executed, so the earlier "gpt" never reached llm_search and Backspace works
    // on an empty field. The command carries the field's whole new text, here an empty string.
    app::on_key(s, named(NamedKey::Backspace, KeyCode::Backspace));  // empty field: still sent
    EXPECT_EQ(only_command<cmd::LlmInput>(s).text, "");

    s.bus.records.clear();
    s.llm_focus = 1;
    s.llm_base_url = "http://h/api/v1";
    // Enter sends the text of field 1 again unchanged, so a command goes out although nothing was
    // edited.
    app::on_key(s, named(NamedKey::Enter, KeyCode::Enter));
    const auto& refetch = only_command<cmd::LlmInput>(s);
    EXPECT_EQ(refetch.field, 1);
    EXPECT_EQ(refetch.text, "http://h/api/v1");
}

TEST(Keyboard, ScreenshotKeysWorkEverywhere) {
    for (KeyCode k : {KeyCode::PrintScreen, KeyCode::F2, KeyCode::F12}) {
        // A fresh state for each key: the flag stays set once raised, and a shared state would let
        // the first key hide a failure of the others.
        AppState s;
        app::on_key(s, key(k));
        EXPECT_TRUE(s.screenshot_requested) << code_name(k);
    }
    AppState s;
    // F3 lies next to F2, so a binding that took in a range of function keys would be caught.
    app::on_key(s, key(KeyCode::F3));
    EXPECT_FALSE(s.screenshot_requested);
}

TEST(Keyboard, ModeKeysOnlyOutsideTheStrategicView) {
    AppState s;
    s.playing = true;
    // In the strategic view W is neither sent nor remembered as held.
    app::on_key(s, key(KeyCode::KeyW));
    EXPECT_TRUE(s.bus.records.empty());
    EXPECT_EQ(s.held_keys, HeldKeys{});

    s.view_mode = ViewMode::FirstPerson;
    app::on_key(s, key(KeyCode::Escape));
    EXPECT_EQ(only_command<cmd::UiPress>(s).id, UiButton(UiButton::FpExit));
    // ArrowUp raises the same flag as W, so the arrows and the letters are two names for one
    // control.
    app::on_key(s, key(KeyCode::ArrowUp));
    app::on_key(s, key(KeyCode::Space));  // cockpit only
    app::on_key(s, key(KeyCode::Digit1));  // cockpit only
    EXPECT_TRUE(s.held_keys.w);
    EXPECT_FALSE(s.held_keys.space);
    // The one record is still the one from Escape: movement keys change held_keys and send
    // nothing.
    EXPECT_EQ(s.bus.records.size(), 1u);
    // The flag was raised by ArrowUp and is dropped by releasing W: the state keeps one flag for
    // the pair and does not count which key holds it.
    app::on_key(s, key(KeyCode::KeyW, false));
    EXPECT_FALSE(s.held_keys.w);
}

// Escape presses what the player would press by hand: the ☰ button, the pause menu's resume, the
// back control of the screen in front, the way out of first person.
TEST(Keyboard, EscapePressesTheControlInFront) {
    // The cockpit is not a ViewMode value but is told by s.cockpit being set, so the table needs
    // its own list of views.
    enum View : uint8_t { Strategic, FirstPerson, Cockpit };
    struct Case {
        const char* name;
        bool playing;
        // Whether a terrain is loaded. With playing false, this is what separates the pause menu,
        // where Escape resumes, from the main menu, where it does nothing.
        bool world;
        View view;
        // Opens the page of the case on top of the base state; lambdas without captures convert to
        // this plain function pointer.
        void (*open)(AppState&);
        // Empty where Escape must send nothing: the main menu, the lobby and the storage question.
        std::optional<UiButtonKind> pressed;
    };
    const auto none = [](AppState&) {};
    const Case cases[] = {
        {"strategic view, no menu", true, true, Strategic, none, UiButton::MenuOpen},
        {"strategic view in build mode", true, true, Strategic, [](AppState& s) { s.build_mode = true; },
         UiButton::MenuOpen},
        {"pause menu", false, true, Strategic, none, UiButton::GameResume},
        {"pause menu asking about quitting", false, true, Strategic, [](AppState& s) { s.quit_confirm = true; },
         UiButton::GameQuitNo},
        {"save screen", false, true, Strategic, [](AppState& s) { s.save_menu_mode = 1; }, UiButton::SaveLoadBack},
        {"load screen", false, true, Strategic, [](AppState& s) { s.save_menu_mode = 0; }, UiButton::SaveLoadBack},
        {"save by link over the save screen", false, true, Strategic,
         [](AppState& s) {
             // Two pages are open at once, and the back control must be that of the upper one:
             // BrowseCancel, not SaveLoadBack.
             s.save_menu_mode = 1;
             s.url_screen_open = true;
         },
         UiButton::BrowseCancel},
        {"import browser", false, true, Strategic,
         [](AppState& s) {
             s.save_menu_mode = 0;
             s.saves_menu->place = BrowsePlace::StartPlaces;
         },
         UiButton::BrowseCancel},
        {"settings", false, true, Strategic, [](AppState& s) { s.settings_open = true; }, UiButton::SettingsBack},
        {"picker", false, true, Strategic, [](AppState& s) { s.llm_picker_open = true; }, UiButton::LlmBack},
        {"main menu", false, false, Strategic, none, std::nullopt},
        {"modes screen", false, false, Strategic, [](AppState& s) { s.modes_open = true; }, UiButton::ModesBack},
        {"load screen from the main menu", false, false, Strategic, [](AppState& s) { s.save_menu_mode = 0; },
         UiButton::SaveLoadBack},
        {"lobby", false, true, Strategic, [](AppState& s) { s.lobby_open = true; }, std::nullopt},
        {"lobby from the main menu", false, false, Strategic, [](AppState& s) { s.lobby_open = true; },
         std::nullopt},
        {"storage question", false, false, Strategic, [](AppState& s) { s.storage_question_open = true; },
         std::nullopt},
        {"storage question over the save screen", false, true, Strategic,
         [](AppState& s) {
             // The question covers the save page and has no Escape action, so the key must stop
             // there and not fall through to SaveLoadBack.
             s.save_menu_mode = 1;
             s.storage_question_open = true;
         },
         std::nullopt},
        {"first person", true, true, FirstPerson, none, UiButton::FpExit},
        {"cockpit", true, true, Cockpit, none, UiButton::FpExit},
        {"first person, pause menu", false, true, FirstPerson, none, UiButton::GameResume},
        {"cockpit, pause menu", false, true, Cockpit, none, UiButton::GameResume},
        {"first person, settings over the pause menu", false, true, FirstPerson,
         [](AppState& s) { s.settings_open = true; }, UiButton::SettingsBack},
    };
    for (const Case& c : cases) {
        AppState s;
        s.playing = c.playing;
        if (c.world) s.terrain = std::make_shared<const Terrain>(Terrain::flat_terrain());
        if (c.view == FirstPerson) s.view_mode = ViewMode::FirstPerson;
        // view_mode keeps its default here, so the cockpit must be recognised from this field
        // alone.
        if (c.view == Cockpit) s.cockpit = CommandOrigin::pc();
        c.open(s);
        app::on_key(s, key(KeyCode::Escape));
        if (c.pressed) {
            EXPECT_EQ(only_command<cmd::UiPress>(s).id, UiButton(*c.pressed)) << c.name;
        } else {
            EXPECT_TRUE(s.bus.records.empty()) << c.name;
        }
        // Emptied so that the release below is judged by itself; otherwise the press's own record
        // would still be there.
        s.bus.records.clear();
        app::on_key(s, key(KeyCode::Escape, false));  // releases send nothing
        EXPECT_TRUE(s.bus.records.empty()) << c.name;
        EXPECT_EQ(s.held_keys, HeldKeys{}) << c.name;
    }
}

TEST(Keyboard, CockpitKeyTable) {
    AppState s;
    s.cockpit = CommandOrigin::pc();
    struct Press {
        KeyCode code;
        UiButtonKind button;
    };
    // Digits 1 to 5 come by turns from the top row and the numpad, so five entries touch both
    // sets. Each key presses the same kind of button a click on the panel would.
    for (Press p : {Press{KeyCode::Digit1, UiButton::HopperCamNose}, Press{KeyCode::Numpad2, UiButton::HopperCamRight},
                    Press{KeyCode::Digit3, UiButton::HopperCamRear}, Press{KeyCode::Numpad4, UiButton::HopperCamLeft},
                    Press{KeyCode::Digit5, UiButton::HopperCamDown}, Press{KeyCode::KeyH, UiButton::HopperHelp},
                    Press{KeyCode::KeyT, UiButton::HopperAutoTrim}, Press{KeyCode::KeyL, UiButton::HopperAutoLand}}) {
        s.bus.records.clear();
        app::on_key(s, key(p.code));
        EXPECT_EQ(only_command<cmd::UiPress>(s).id, UiButton(p.button)) << code_name(p.code);
        app::on_key(s, key(p.code, false));  // releases send nothing
        // Still one: the record of the press, with nothing added by the release.
        EXPECT_EQ(s.bus.records.size(), 1u);
    }
    for (KeyCode k : {KeyCode::KeyA, KeyCode::ArrowDown, KeyCode::KeyD, KeyCode::Space, KeyCode::ShiftRight,
                      KeyCode::ControlLeft, KeyCode::KeyQ, KeyCode::KeyE, KeyCode::KeyR, KeyCode::KeyF})
        app::on_key(s, key(k));
    // Filled by position, so it depends on the field order of HeldKeys. Ten keys raise ten flags;
    // w alone stays false, as neither W nor ArrowUp was pressed.
    HeldKeys all{false, true, true, true, true, true, true, true, true, true, true};
    EXPECT_EQ(s.held_keys, all);
    // Where a control has two keys, the one released here is the other of the pair: A was pressed
    // and ArrowLeft is released. Ending with nothing held proves that both keys share a flag.
    for (KeyCode k : {KeyCode::ArrowLeft, KeyCode::KeyS, KeyCode::ArrowRight, KeyCode::Space, KeyCode::ShiftLeft,
                      KeyCode::ControlRight, KeyCode::KeyQ, KeyCode::KeyE, KeyCode::KeyR, KeyCode::KeyF})
        app::on_key(s, key(k, false));
    EXPECT_EQ(s.held_keys, HeldKeys{});
}

TEST(Keyboard, WheelZoomsOnlyInTheStrategicGameAndScrollsTheHelpList) {
    AppState s;
    app::on_wheel(s, 1.0f);  // menus: nothing
    EXPECT_TRUE(s.bus.records.empty());
    s.playing = true;
    app::on_wheel(s, 1.0f);
    // One notch forward gives a factor below one, about 0.80, and the sign of the notch sits in
    // the exponent.
    EXPECT_DOUBLE_EQ(only_command<cmd::CameraZoom>(s).factor, std::exp(-0.22));
    EXPECT_NEAR(std::exp(-0.22), 0.8025, 1e-4);

    s.bus.records.clear();
    s.cockpit = CommandOrigin::pc();
    s.help_list_open = true;
    // At this height a notch moves the list by 100: two notches back take it from 50 to 250.
    s.gpu.config.height = 1000;
    s.list_scroll = 50.0f;
    s.list_scroll_max = 400.0f;
    app::on_wheel(s, -2.0f);
    EXPECT_FLOAT_EQ(s.list_scroll, 250.0f);
    // Ten notches would lead to 1250, so the scroll stops at list_scroll_max.
    app::on_wheel(s, -10.0f);
    EXPECT_FLOAT_EQ(s.list_scroll, 400.0f);
    // From 400 ten notches forward would give -600; the lower bound is zero.
    app::on_wheel(s, 10.0f);
    EXPECT_FLOAT_EQ(s.list_scroll, 0.0f);
    // The game is still playing, yet the wheel over the open help list must not zoom as well.
    EXPECT_TRUE(s.bus.records.empty());
}

TEST(KeyCodes, W3cNamesFromScancodes) {
    struct Case {
        SDL_Scancode sc;
        const char* name;
    };
    // SDL orders digits 1 to 9 and then 0, on the top row and the keypad alike, and F13 does not
    // follow F12. Conversion by offset has to treat these separately, hence both ends of each
    // range.
    for (Case c : {Case{SDL_SCANCODE_A, "KeyA"}, Case{SDL_SCANCODE_Z, "KeyZ"}, Case{SDL_SCANCODE_1, "Digit1"},
                   Case{SDL_SCANCODE_0, "Digit0"}, Case{SDL_SCANCODE_KP_1, "Numpad1"}, Case{SDL_SCANCODE_KP_0, "Numpad0"},
                   Case{SDL_SCANCODE_F2, "F2"}, Case{SDL_SCANCODE_F12, "F12"}, Case{SDL_SCANCODE_F13, "F13"},
                   Case{SDL_SCANCODE_PRINTSCREEN, "PrintScreen"}, Case{SDL_SCANCODE_UP, "ArrowUp"},
                   Case{SDL_SCANCODE_LSHIFT, "ShiftLeft"}, Case{SDL_SCANCODE_RCTRL, "ControlRight"},
                   Case{SDL_SCANCODE_MINUS, "Minus"}, Case{SDL_SCANCODE_PERIOD, "Period"},
                   Case{SDL_SCANCODE_SPACE, "Space"}, Case{SDL_SCANCODE_ESCAPE, "Escape"},
                   Case{SDL_SCANCODE_UNKNOWN, "Unidentified"}})
        EXPECT_EQ(code_name(key_code_from_scancode(c.sc)), c.name);
    // Named keys come from the keycode, which follows the keyboard layout, while the names above
    // come from the physical position. Both Enter keys give one name, and a letter gives None.
    EXPECT_EQ(named_key_from_keycode(SDLK_SPACE), NamedKey::Space);
    EXPECT_EQ(named_key_from_keycode(SDLK_KP_ENTER), NamedKey::Enter);
    EXPECT_EQ(named_key_from_keycode(SDLK_a), NamedKey::None);
}
