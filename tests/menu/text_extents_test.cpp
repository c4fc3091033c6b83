// Every text of the menu screens and the cockpit inside its box (within the box's border) and
// clear of the others and of every box not its own, from the smallest window the game supports
// to 1080p: the canvas records each line it draws and each box drawn for texts.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "canvas_probe.h"
#include "menu/cockpit.h"
#include "menu/main_menu.h"
#include "menu/save_load.h"
#include "menu/settings_screen.h"

namespace vesk::menu {
namespace {

struct Size {
    uint32_t w, h;
};
constexpr Size SIZES[] = {{640, 400}, {1280, 800}, {1920, 1080}};

struct Screen {
    const char* name;
    std::function<void(UiCanvas&, uint32_t, uint32_t)> draw;
};

// Where the menus' described layout puts a text on another box (docs/disagreements.md): the
// main menu's build tag on the lower corner marks of the screen frame, whose bottom edge is
// 0.045·H over the window's.
bool described_overlap(const UiCanvas& c, const TextExtent& t, const UiRect& box) {
    return t.text == BUILD_TAG && std::fabs(box.y1 - 0.955f * c.height) < 0.01f;
}

void expect_texts_in_place(const Screen& screen, std::span<const Size> sizes = SIZES) {
    for (Size z : sizes) {
        UiCanvas c = UiCanvas::cpu_only();
        c.record_texts = true;
        screen.draw(c, z.w, z.h);
        EXPECT_FALSE(c.texts.empty()) << screen.name;
        const std::vector<std::string> faults = probe::text_faults(c, described_overlap);
        EXPECT_TRUE(faults.empty()) << screen.name << " at " << z.w << "x" << z.h << ":" << probe::joined(faults);
    }
}

const std::array<std::optional<SlotLabel>, 10> SLOTS = {
    SlotLabel{"ЗАСТАВА", 54000}, std::nullopt, SlotLabel{"AB-1.C_D", 1799}, std::nullopt, std::nullopt,
    std::nullopt,                std::nullopt, std::nullopt,                std::nullopt, SlotLabel{"АВТО", 3600}};
constexpr std::string_view FOLDER = "СОХРАНЕНИЯ: /home/player/.local/share/tessarin/saves";

SaveLoadView save_view(uint8_t mode, std::string_view name) {
    return {.mode = mode, .slots = SLOTS, .name = name, .folder_line = FOLDER, .shared_folder = true};
}

TEST(TextExtents, MenuScreens) {
    const Screen screens[] = {
        {"main menu", [](UiCanvas& c, uint32_t w, uint32_t h) { draw_main_menu(c, w, h, 0.0f); }},
        {"modes", [](UiCanvas& c, uint32_t w, uint32_t h) { draw_modes(c, w, h, 0.0f); }},
        {"settings, general", [](UiCanvas& c, uint32_t w, uint32_t h) { draw_settings(c, w, h, 0.0f, {.tab = 0}); }},
        {"settings, audio", [](UiCanvas& c, uint32_t w, uint32_t h) { draw_settings(c, w, h, 0.0f, {.tab = 1}); }},
        {"settings, controls", [](UiCanvas& c, uint32_t w, uint32_t h) { draw_settings(c, w, h, 0.0f, {.tab = 2}); }},
        {"settings, experimental",
         [](UiCanvas& c, uint32_t w, uint32_t h) { draw_settings(c, w, h, 0.0f, {.tab = 3}); }},
        {"save screen, no name typed",
         [](UiCanvas& c, uint32_t w, uint32_t h) { draw_save_load(c, w, h, 0.0f, save_view(1, "")); }},
        {"save screen, a full name typed",
         [](UiCanvas& c, uint32_t w, uint32_t h) {
             draw_save_load(c, w, h, 0.0f, save_view(1, "ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ"));
         }},
        {"load screen", [](UiCanvas& c, uint32_t w, uint32_t h) { draw_save_load(c, w, h, 0.0f, save_view(0, "")); }},
    };
    for (const Screen& s : screens) expect_texts_in_place(s);
}

// At a large interface scale the name box grows taller, not wider: the typed name still fits.
TEST(TextExtents, SaveScreenAtTheLargestInterfaceScale) {
    for (Size z : SIZES) {
        UiCanvas c = UiCanvas::cpu_only();
        c.record_texts = true;
        c.ui_scale = 1.2f;
        draw_save_load(c, z.w, z.h, 0.0f, save_view(1, "ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ"));
        const std::vector<std::string> faults = probe::text_faults(c, described_overlap);
        EXPECT_TRUE(faults.empty()) << z.w << "x" << z.h << ":" << probe::joined(faults);
    }
}

// At 640×400 the header's title and link status stack, the camera tabs move clear of the camera
// label, the panels' labels shrink and a low-fuel warning takes the line under the RCS state.
TEST(TextExtents, Cockpit) {
    constexpr Size sizes[] = {{640, 400}, {800, 600}, {1280, 800}, {1920, 1080}};
    struct Case {
        const char* name;
        float fuel, rcs;
        uint8_t view;
    };
    for (const Case& k : {Case{"cockpit, holding", 0.62f, 0.0f, 0}, Case{"cockpit, RCS up on low fuel", 0.1f, 0.5f, 2},
                          Case{"cockpit, RCS down", 0.5f, -0.5f, 4}}) {
        expect_texts_in_place({k.name,
                               [&k](UiCanvas& c, uint32_t w, uint32_t h) {
                                   CockpitInputs in;
                                   in.altitude = 1234.5f;
                                   in.speed = 54.2f;
                                   in.climb = -3.5f;
                                   in.heading = 271.0f;
                                   in.fuel = k.fuel;
                                   in.rcs = k.rcs;
                                   in.view = k.view;
                                   in.throttle = 0.4f;
                                   in.pad = PadFix{35.0f, 1830.0};
                                   draw_hopper_cockpit(c, w, h, in);
                               }},
                              sizes);
    }
}

}  // namespace
}  // namespace vesk::menu
