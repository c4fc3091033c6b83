/*
 * Lays out and draws the main menu and the modes page. For each page a layout function turns
 * window size and interface scale into positions, and the draw function begins the canvas, asks
 * for that layout and registers every button over the box it draws. The pages share the screen
 * frame, the colours and the pulse that animates them; time enters only through that pulse. Sizes
 * follow the shorter window side, and the button column shrinks when the height runs short.
 */
#include "menu/main_menu.h"

#include <algorithm>
#include <cmath>

#include "menu/button.h"
#include "menu/font.h"
#include "menu/shapes.h"

namespace vesk::menu {

namespace {

constexpr Rgba PRIMARY_BOX{0.35f, 0.85f, 1.0f, 1.0f};
constexpr Rgba PRIMARY_TEXT{0.85f, 0.97f, 1.0f, 1.0f};
constexpr Rgba BACK_BOX{1.0f, 0.58f, 0.22f, 1.0f};
constexpr Rgba BACK_TEXT{1.0f, 0.9f, 0.82f, 1.0f};
constexpr Rgba MAIN_MENU_FRAME{0.22f, 0.55f, 0.75f, 0.85f};
constexpr Rgba MAIN_MENU_TITLE{0.35f, 0.85f, 1.0f, 1.0f};

// Window sides as floats, their minimum m, and the interface scale k, capped at 1.2 so that a
// large setting cannot push the menu out of its frame.
struct Size {
    float W, H, m, k;
};

Size size_of(uint32_t width, uint32_t height, float ui_scale) {
    // A zero side becomes 1, which keeps the divisions in the layouts away from zero.
    const float W = static_cast<float>(std::max<uint32_t>(width, 1));
    const float H = static_cast<float>(std::max<uint32_t>(height, 1));
    return {W, H, std::min(W, H), std::min(ui_scale, 1.2f)};
}

// The PLAY and EXIT buttons: an icon cell and a four-letter label as one centred group.
float icon_group_start(float W, float bh, float p) { return W / 2.0f - (0.82f * bh + 23.0f * p) / 2.0f; }

}  // namespace

// Swings between 0.7 and 1.0 and repeats after about 2.86 units of t. It is used as an alpha, so
// pulsing parts dim but never vanish.
float menu_pulse(float t) { return 0.7f + 0.3f * (0.5f + 0.5f * std::sin(2.2f * t)); }

void draw_screen_frame(UiCanvas& c, float W, float H) {
    // The layouts compute this same margin themselves; all of them have to change together.
    const float e = 0.045f * H;
    draw_corner_marks(c, e, e, W - 2.0f * e, H - 2.0f * e, 0.07f * H, std::max(0.006f * H, 2.0f), MAIN_MENU_FRAME);
}

MainMenuLayout main_menu_layout(uint32_t width, uint32_t height, float ui_scale) {
    const Size s = size_of(width, height, ui_scale);
    MainMenuLayout l;
    const float e = 0.045f * s.H;
    l.g = std::max(s.m / 77.0f * s.k, 3.0f);
    l.a = 0.18f * s.H;
    const float top = l.a + 9.0f * l.g + 0.03f * s.m;
    // The height left between title and frame, never under a fifth of the shorter side, so the
    // buttons keep a positive height in a very flat window.
    const float avail = std::max(s.H - e - 0.02f * s.m - top, 0.2f * s.m);
    l.bh = 0.088f * s.m * s.k;
    // 7.75 is six buttons plus five gaps of 0.35 button heights. At 1920x1080 and scale 1 the
    // wanted 95 pixels would need 737, but only 657 are available, so the height drops to 84.7 and
    // the column fills the space exactly.
    if (7.75f * l.bh > avail) l.bh = avail / 7.75f;
    l.gap = 0.35f * l.bh;
    l.y0 = top + (avail - (6.0f * l.bh + 5.0f * l.gap)) / 2.0f;
    // The lower bound leaves room for the icon group of PLAY and EXIT, which is 0.82 + 23/14,
    // about 2.46 button heights wide.
    l.bw = std::max(std::min(0.72f * s.m * s.k, s.W - 2.0f * e - 0.1f * s.m), 2.9f * l.bh);
    l.bx = (s.W - l.bw) / 2.0f;
    l.p = l.bh / 14.0f;
    return l;
}

void draw_main_menu(UiCanvas& c, uint32_t width, uint32_t height, float t) {
    c.begin(width, height);
    const Size s = size_of(width, height, c.ui_scale);
    const float W = s.W;
    const float H = s.H;
    const float e = 0.045f * H;
    const float pulse = menu_pulse(t);
    const MainMenuLayout l = main_menu_layout(width, height, c.ui_scale);

    // The tag keeps its corner margin; on a narrow screen it shrinks to fit between the margins.
    const float q = fit_pixel(BUILD_TAG.size(), std::max(0.0042f * H, 2.0f), std::max(W - 0.04f * H, 1.0f));
    // Right-aligned by subtracting its own width from the right margin.
    draw_text(c, BUILD_TAG, W - 0.02f * H - text_width(BUILD_TAG.size(), q), H - 8.0f * q - 0.012f * H, q,
              {0.3f, 1.0f, 0.45f, 0.85f});
    draw_screen_frame(c, W, H);
    const float line = std::max(0.0035f * H, 1.0f);
    // The edge lines start 0.08H in from the frame's corners, just past the 0.07H given to the
    // corner marks.
    c.rect(e + 0.08f * H, e, W - e - 0.08f * H, e + line, MAIN_MENU_FRAME);
    c.rect(e + 0.08f * H, H - e - line, W - e - 0.08f * H, H - e, MAIN_MENU_FRAME);

    const float g = l.g;
    const float a = l.a;
    // Eight letters of 6 pixels less the last gap are 47 pixels, so 23.5g is half the title. The
    // plate behind it adds 2.5g at the sides and one g above and below the 7-pixel letters.
    const float x = W / 2.0f - 23.5f * g;
    c.rect(x - 2.5f * g, a - g, x + 49.5f * g, a + 8.0f * g, {0.01f, 0.05f, 0.09f, 0.55f});
    draw_shadowed_text(c, "TESSARIN", x, a, g, MAIN_MENU_TITLE, TEXT_SHADOW);
    const float under = 0.85f * 47.0f * g;
    c.rect(W / 2.0f - under / 2.0f, a + 9.0f * g, W / 2.0f + under / 2.0f, a + 9.0f * g + std::max(0.004f * H, 2.0f),
           {0.35f, 0.85f, 1.0f, pulse});
    c.rect(W / 2.0f - 0.012f * H, a + 9.0f * g - 0.005f * H, W / 2.0f + 0.012f * H, a + 9.0f * g + 0.009f * H, MAIN_MENU_TITLE);

    const float bh = l.bh;
    const float p = l.p;
    const auto y_of = [&](int i) { return l.y0 + static_cast<float>(i) * (bh + l.gap); };
    // One start serves both PLAY and EXIT, because both labels have four letters, and so their
    // icons line up.
    const float sx = icon_group_start(W, bh, p);

    // PLAY with a play triangle.
    {
        const float y = y_of(0);
        const float cy = y + bh / 2.0f;
        draw_button(c, l.bx, y, l.bw, bh, PRIMARY_BOX, pulse);
        // The triangle is 16 upright strips whose half height falls from 0.21bh towards zero:
        // strip 8 has 0.105bh. Each strip is a pixel wider than its step, which hides seams
        // between neighbours.
        const float strip = 0.42f * bh / 16.0f;
        for (int r = 0; r < 16; ++r) {
            const float hr = 0.21f * bh * (1.0f - static_cast<float>(r) / 16.0f);
            const float x0 = sx + 0.082f * bh + r * strip;
            c.rect(x0, cy - hr, x0 + strip + 1.0f, cy + hr, {0.9f, 1.0f, 1.0f, 1.0f});
        }
        draw_text(c, "PLAY", sx + 0.82f * bh, cy - 3.5f * p, p, PRIMARY_TEXT);
        register_button(c, l.bx, y, l.bw, bh, UiButton::MenuPlay, PRIMARY_HIGHLIGHT);
    }
    struct Row {
        std::string_view label;
        UiButton id;
        Rgba box;
        Rgba text;
    };
    const Row rows[] = {
        {"ЗАГРУЗИТЬ ИГРУ", UiButton::LoadMenuOpen, PRIMARY_BOX, PRIMARY_TEXT},
        {"СЕТЕВАЯ ИГРА", UiButton::MenuNet, PRIMARY_BOX, PRIMARY_TEXT},
        {"РЕЖИМЫ", UiButton::MenuModes, PRIMARY_BOX, PRIMARY_TEXT},
        {"НАСТРОЙКИ", UiButton::MenuSettings, MAIN_MENU_FRAME, {0.8f, 0.95f, 1.0f, 1.0f}},
    };
    // Slot 0 belongs to PLAY and slot 5 to EXIT, so these rows take slots 1 to 4. Another row
    // would need the 7.75 and the column height in main_menu_layout changed too.
    for (int i = 0; i < 4; ++i)
        draw_standard_button(c, {.x = l.bx, .y = y_of(i + 1), .w = l.bw, .h = bh, .label = rows[i].label, .p = p,
                                 .box = rows[i].box, .alpha = pulse, .text = rows[i].text, .id = rows[i].id});
    // EXIT with a cross.
    {
        const float y = y_of(5);
        draw_button(c, l.bx, y, l.bw, bh, BACK_BOX, pulse);
        draw_cross(c, sx, y, 0.5f * bh, bh, {1.0f, 0.95f, 0.9f, 1.0f});
        draw_text(c, "EXIT", sx + 0.82f * bh, y + bh / 2.0f - 3.5f * p, p, BACK_TEXT);
        register_button(c, l.bx, y, l.bw, bh, UiButton::MenuExit, BACK_HIGHLIGHT);
    }
}

ModesLayout modes_layout(uint32_t width, uint32_t height, float ui_scale) {
    const Size s = size_of(width, height, ui_scale);
    const float e = 0.045f * s.H;
    ModesLayout l;
    l.g = std::max(s.m / 90.0f * s.k, 3.0f);
    const float u = std::max(0.016f * s.m * s.k, 6.0f);
    l.gap = 2.0f * u;
    l.bw = std::min(0.92f * s.m * s.k, s.W - 2.0f * e - l.gap);
    l.bh = std::min(0.105f * s.m * s.k, 0.14f * s.H);
    l.v = 0.12f * s.H + 9.0f * l.g + 3.5f * u;
    const float column = 5.0f * l.bh + 4.0f * l.gap;
    // The second value is a minimum that holds when the title leaves almost no height.
    const float avail = std::max(s.H - e - l.gap - l.v, std::max(0.085f * s.m * s.k, 34.0f));
    if (avail < column) {
        // Scaling buttons and gaps by one factor makes the column fit exactly. At 1920x1080 and
        // scale 1 it needs 705 pixels and has 699, so f is 0.99. Below a quarter the shrinking
        // stops and the column may be taller than the space.
        const float f = std::clamp(avail / column, 0.25f, 1.0f);
        l.bh *= f;
        l.gap *= f;
    }
    l.bx = (s.W - l.bw) / 2.0f;
    // Starts at 5 for the back button's label, "НАЗАД", which is not in MODE_LABELS.
    size_t n = 5;
    for (std::string_view label : MODE_LABELS) n = std::max(n, char_count(label));
    // One text size for all five buttons: the longest label must fit into 92% of the width and the
    // 7-pixel letters into 42% of the height. The floor of 2 overrides these limits.
    l.p = std::max(std::min({0.92f * l.bw / (6.0f * static_cast<float>(n)), s.m / 64.0f * s.k, 0.42f * l.bh / 7.0f}),
                   2.0f);
    return l;
}

void draw_modes(UiCanvas& c, uint32_t width, uint32_t height, float t) {
    c.begin(width, height);
    const Size s = size_of(width, height, c.ui_scale);
    const float pulse = menu_pulse(t);
    const ModesLayout l = modes_layout(width, height, c.ui_scale);
    draw_screen_frame(c, s.W, s.H);
    // Six letters are 35 pixels wide, so 17.5g is half of the title.
    draw_shadowed_text(c, "РЕЖИМЫ", s.W / 2.0f - 17.5f * l.g, 0.12f * s.H, l.g, MAIN_MENU_TITLE, TEXT_SHADOW);
    const float pitch = l.bh + l.gap;
    // Paired with MODE_LABELS by index, so both orders must change together.
    const UiButton ids[4] = {UiButton::ModeAiVsAi, UiButton::ModeLlmVsAi, UiButton::ModePlayerVsLlm,
                             UiButton::ModeLlmVsLlm};
    for (int i = 0; i < 4; ++i)
        draw_standard_button(c, {.x = l.bx, .y = l.v + i * pitch, .w = l.bw, .h = l.bh, .label = MODE_LABELS[i],
                                 .p = l.p, .box = PRIMARY_BOX, .alpha = pulse, .text = PRIMARY_TEXT, .id = ids[i]});
    draw_standard_button(c, {.x = l.bx, .y = l.v + 4 * pitch, .w = l.bw, .h = l.bh, .label = "НАЗАД", .p = l.p,
                             .box = BACK_BOX, .alpha = pulse, .text = BACK_TEXT, .highlight = BACK_HIGHLIGHT,
                             .id = UiButton::ModesBack});
}

}  // namespace vesk::menu
