#pragma once
// The question where saved games are kept: an ordinary folder of the device or the game's own
// storage. While it is open the menu frame draws nothing else.

#include <array>
#include <cstdint>
#include <string_view>

#include "menu/ui_canvas.h"

namespace vesk::menu {

inline constexpr std::array<std::string_view, 6> STORAGE_LINES = {
    "ИГРА МОЖЕТ СОХРАНЯТЬ ПАРТИИ В ОБЫЧНУЮ ПАПКУ",
    "ТЕЛЕФОНА TESSARIN. ТОГДА ВЫ ВИДИТЕ СВОИ ПАРТИИ",
    "В ФАЙЛАХ: ИХ МОЖНО СКОПИРОВАТЬ НА ДРУГОЙ",
    "ТЕЛЕФОН И НЕ ПОТЕРЯТЬ ПРИ ПЕРЕУСТАНОВКЕ ИГРЫ.",
    "ДЛЯ ЭТОГО ТЕЛЕФОН СПРОСИТ ДОСТУП К ФАЙЛАМ.",
    "ОТКАЖЕТЕ - ИГРА БУДЕТ ХРАНИТЬ ПАРТИИ ВНУТРИ СЕБЯ.",
};

struct StorageQuestionLayout {
    float W = 1.0f, H = 1.0f, m = 1.0f;
    float v = 0.0f;   // page margin
    float p = 0.0f;   // body pixel size
    float U = 0.0f;   // panel width: underline and buttons
    float q = 0.0f;   // title pixel size
    float h = 0.0f;   // button height
    float w = 0.0f;   // button width
    float yb = 0.0f;  // button top
    float y1 = 0.0f;  // first line top
};
StorageQuestionLayout storage_question_layout(uint32_t width, uint32_t height, float ui_scale);

// Opens the canvas and draws the question with its two answers.
void draw_storage_question(UiCanvas& c, uint32_t width, uint32_t height, float t);

}  // namespace vesk::menu
