#pragma once
// The main menu (six buttons under the title) and the modes screen (four game modes and back).
// Both open the frame's interface: they size and empty the canvas, then draw and register.

#include <cstdint>
#include <string_view>

#include "menu/ui_canvas.h"

namespace vesk::menu {

// The build label in the main menu's bottom-right corner: 70 characters of the 5×7 font.
inline constexpr std::string_view BUILD_TAG = "VESK-TESSARIN-PLANETARY-COLONY-2026-12-16-B00025-R7F3A1C9E 16-12 13:30";
static_assert(BUILD_TAG.size() == 70);

struct MainMenuLayout {
    float g = 0.0f;   // title pixel size
    float a = 0.0f;   // title top
    float y0 = 0.0f;  // top of the first button
    float bh = 0.0f;  // button height
    float gap = 0.0f;
    float bw = 0.0f;
    float bx = 0.0f;
    float p = 0.0f;   // label pixel size
};
MainMenuLayout main_menu_layout(uint32_t width, uint32_t height, float ui_scale);

struct ModesLayout {
    float g = 0.0f;  // title pixel size
    float v = 0.0f;  // column top
    float bw = 0.0f;
    float bh = 0.0f;
    float gap = 0.0f;
    float bx = 0.0f;
    float p = 0.0f;  // one label size for all five buttons
};
ModesLayout modes_layout(uint32_t width, uint32_t height, float ui_scale);

inline constexpr std::string_view MODE_LABELS[4] = {
    "КОМАНДИР ИИ ПРОТИВ КОМАНДИРА ИИ",
    "OPENAI-МОДЕЛЬ ПРОТИВ КОМАНДИРА ИИ",
    "ИГРОК ПРОТИВ OPENAI-МОДЕЛИ",
    "OPENAI ПРОТИВ OPENAI - БЕНЧ ИИ",
};

// t: the menu clock in seconds (the borders pulse with it).
void draw_main_menu(UiCanvas& c, uint32_t width, uint32_t height, float t);
void draw_modes(UiCanvas& c, uint32_t width, uint32_t height, float t);

// The pulse of framed buttons' borders: 0.7..1.0 with the menu clock.
float menu_pulse(float t);
// The page frame of the menu screens: corner marks inside a margin of 0.045·H.
void draw_screen_frame(UiCanvas& c, float W, float H);

}  // namespace vesk::menu
