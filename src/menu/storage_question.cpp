/*
 * Lays out and paints a full-screen question with two answers. storage_question_layout computes
 * the sizes and the main positions from the window and the interface scale without touching a
 * canvas; draw_storage_question clears the canvas, asks for that layout and paints frame, title,
 * body and buttons in that order. Title and underline positions are worked out in both functions
 * and have to agree.
 */
#include "menu/storage_question.h"

#include <algorithm>

#include "menu/button.h"
#include "menu/font.h"
#include "menu/main_menu.h"

namespace vesk::menu {

namespace {

constexpr Rgba STORAGE_QUESTION_BODY{0.86f, 0.94f, 1.0f, 1.0f};
// Indexed together with STORAGE_LINES, so a line added there needs a colour here.
constexpr Rgba LINE_COLORS[6] = {STORAGE_QUESTION_BODY, STORAGE_QUESTION_BODY, STORAGE_QUESTION_BODY, STORAGE_QUESTION_BODY, {1.0f, 0.88f, 0.62f, 1.0f}, {0.72f, 0.8f, 0.9f, 1.0f}};
constexpr Rgba STORAGE_QUESTION_TITLE{0.35f, 0.85f, 1.0f, 1.0f};
constexpr std::string_view TITLE_TEXT = "ГДЕ ХРАНИТЬ СОХРАНЕНИЯ?";

}  // namespace

StorageQuestionLayout storage_question_layout(uint32_t width, uint32_t height, float ui_scale) {
    StorageQuestionLayout l;
    l.W = static_cast<float>(std::max<uint32_t>(width, 1));
    l.H = static_cast<float>(std::max<uint32_t>(height, 1));
    l.m = std::min(l.W, l.H);
    const float s = std::min(ui_scale, 1.2f);
    l.v = 0.045f * l.H;
    // The tightest of three limits on the text width; at 1920 by 1080 it is 1.15 m = 1242.
    const float T = std::min({0.66f * l.W, 1.15f * l.m, l.W - 2.0f * l.v - 0.12f * l.m});
    size_t longest = 0;
    for (std::string_view line : STORAGE_LINES) longest = std::max(longest, char_count(line));
    // A line of n characters spans 6n - 1 glyph pixels, five per glyph and one between. With 49
    // characters in the longest line, 1242 / 293 gives about 4.24 at scale 1. The scale is applied
    // after the floor of 1.5, so a scale below 1 can go under it.
    l.p = std::max(T / (6.0f * static_cast<float>(longest) - 1.0f), 1.5f) * std::min(ui_scale, 1.05f);
    l.U = std::min(1.06f * text_width(STORAGE_LINES[3], l.p), l.W - 2.0f * l.v - 0.06f * l.m);
    l.q = std::max(std::min(2.0f * l.p, l.m / 110.0f * s), 2.5f);
    l.h = std::max(0.13f * l.m * s, 38.0f);
    // Two buttons and a gap of 0.04 m fill U, unless the minimum of three heights makes the pair
    // wider than U.
    l.w = std::max((l.U - 0.04f * l.m) / 2.0f, 3.0f * l.h);
    l.yb = l.H - l.v - 0.05f * l.m - l.h;
    // Repeats the title top 0.13 H and the underline offset 9 q of draw_storage_question; change
    // them together or the body drifts from the underline.
    const float y0 = 0.13f * l.H + 9.0f * l.q + 0.05f * l.m;
    // The six lines take 60 p at a pitch of 10 p. 35 % of the spare height goes above them; with
    // none to spare they start at y0.
    l.y1 = y0 + 0.35f * std::max(l.yb - 0.05f * l.m - y0 - 60.0f * l.p, 0.0f);
    return l;
}

void draw_storage_question(UiCanvas& c, uint32_t width, uint32_t height, float t) {
    c.begin(width, height);
    const StorageQuestionLayout l = storage_question_layout(width, height, c.ui_scale);
    const float pulse = menu_pulse(t);
    draw_screen_frame(c, l.W, l.H);

    const float yt = 0.13f * l.H;
    const float tx = l.W / 2.0f - text_width(TITLE_TEXT, l.q) / 2.0f;
    c.rect(tx - 2.5f * l.q, yt - l.q, tx + text_width(TITLE_TEXT, l.q) + 2.5f * l.q, yt + 8.0f * l.q,
           {0.01f, 0.05f, 0.09f, 0.55f});
    draw_shadowed_text(c, TITLE_TEXT, tx, yt, l.q, STORAGE_QUESTION_TITLE, TEXT_SHADOW);
    c.rect(l.W / 2.0f - l.U / 2.0f, yt + 9.0f * l.q, l.W / 2.0f + l.U / 2.0f,
           yt + 9.0f * l.q + std::max(0.004f * l.H, 2.0f), {STORAGE_QUESTION_TITLE[0], STORAGE_QUESTION_TITLE[1], STORAGE_QUESTION_TITLE[2], pulse});

    for (size_t i = 0; i < STORAGE_LINES.size(); ++i)
        draw_shadowed_text(c, STORAGE_LINES[i], l.W / 2.0f - text_width(STORAGE_LINES[i], l.p) / 2.0f,
                           l.y1 + 10.0f * l.p * static_cast<float>(i), l.p, LINE_COLORS[i], TEXT_SHADOW);

    struct Answer {
        std::string_view label;
        UiButton id;
        Rgba box;
    };
    const Answer answers[2] = {{"РАЗРЕШИТЬ", UiButton::FilesAllowYes, {0.35f, 0.95f, 0.62f, 1.0f}},
                               {"НЕ НАДО", UiButton::FilesAllowNo, {0.22f, 0.55f, 0.75f, 0.85f}}};
    // Starts half a gap plus one width left of the middle, so the pair is centred however wide w
    // is.
    float x = l.W / 2.0f - l.w - 0.02f * l.m;
    for (const Answer& a : answers) {
        float r = std::max(0.34f * l.h / 7.0f, 1.5f);
        // A label wider than 85 % of its button is scaled down by the ratio of allowed to measured
        // width.
        if (text_width(a.label, r) > 0.85f * l.w) r = 0.85f * l.w * r / text_width(a.label, r);
        draw_standard_button(c, {.x = x, .y = l.yb, .w = l.w, .h = l.h, .label = a.label, .p = r, .box = a.box,
                                 .alpha = pulse, .text = {0.95f, 1.0f, 1.0f, 1.0f}, .highlight = {1.0f, 1.0f, 1.0f},
                                 .id = a.id});
        x += l.w + 0.04f * l.m;
    }
}

}  // namespace vesk::menu
