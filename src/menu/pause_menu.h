#pragma once
// The pause menu (a world exists but the game is not running) and the connection-lost dialog
// drawn over a running network match. Both only draw and register buttons.

#include <cstdint>
#include <string_view>

#include "menu/ui_canvas.h"

namespace vesk::menu {

inline constexpr std::string_view QUIT_LABEL = "ВЫЙТИ В ГЛАВНОЕ МЕНЮ";
inline constexpr std::string_view QUIT_QUESTION = "ВЫ ДЕЙСТВИТЕЛЬНО ХОТИТЕ ВЫЙТИ В ГЛАВНОЕ МЕНЮ?";
inline constexpr std::string_view QUIT_WARNING = "ПРОГРЕСС ИГРЫ НЕ БУДЕТ СОХРАНЁН";

struct PauseMenuLayout {
    float W = 1.0f, H = 1.0f, m = 1.0f;
    float v = 0.0f;    // page margin
    float o = 0.0f;    // title pixel size
    float yt = 0.0f;   // title top
    float bt = 0.0f;   // band top
    float bb = 0.0f;   // band bottom
    float A = 0.0f;    // band height
    float h = 0.0f;    // button height
    float w = 0.0f;    // button width
    float x = 0.0f;    // button left
    float slot[5]{};   // tops of the five button slots
    float quit_p = 0.0f;  // pixel size of the quit label
};
PauseMenuLayout pause_menu_layout(uint32_t width, uint32_t height, float ui_scale);

// Opens the canvas and draws the page: five buttons, or the quit confirmation.
void draw_pause_menu(UiCanvas& c, uint32_t width, uint32_t height, float t, bool net_match, bool confirm_quit);
// Appends the dialog to what the frame has drawn; an empty detail draws no detail line.
void draw_connection_lost(UiCanvas& c, uint32_t width, uint32_t height, std::string_view detail);

}  // namespace vesk::menu
