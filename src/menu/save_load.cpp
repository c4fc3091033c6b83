/*
 * Lays out and draws the save/load page and the file browser used for importing a save. For each
 * page a layout function turns the canvas size and the current texts into positions, and the draw
 * function opens the canvas, calls that layout with the same inputs and draws from its result.
 * Optional lines change the space left for the rows, so a layout holds just for the texts it was
 * computed with. Rows are registered by index, which ties a press to the order of the list passed
 * in.
 */
#include "menu/save_load.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "menu/button.h"
#include "menu/font.h"
#include "menu/main_menu.h"
#include "menu/shapes.h"

namespace vesk::menu {

namespace {

constexpr Rgba SAVE_LOAD_FRAME{0.22f, 0.55f, 0.75f, 0.85f};
constexpr Rgba SAVE_LOAD_TITLE{0.35f, 0.85f, 1.0f, 1.0f};
constexpr Rgba FILE_VIOLET{0.72f, 0.55f, 1.0f, 1.0f};
// The row height in save_load_layout is worked out for ten rows and nine gaps with literal
// numbers, so this limit and that formula have to change together.
constexpr size_t SLOTS_SHOWN = 10;

// Sizes shared by both pages. D is the width left inside the side margins and a little padding,
// 1779.6 at 1920×1080, and AH is the height of the action buttons. Zero dimensions count as 1.
struct Metrics {
    float W, H, m, s, D, AH;
};

Metrics metrics(uint32_t width, uint32_t height, float ui_scale) {
    const float W = static_cast<float>(std::max<uint32_t>(width, 1));
    const float H = static_cast<float>(std::max<uint32_t>(height, 1));
    const float m = std::min(W, H);
    return {W, H, m, std::min(ui_scale, 1.2f), W - 0.09f * H - 0.04f * m, 0.05f * m};
}

void centred_line(UiCanvas& c, std::string_view text, float cx, float y, float p, const Rgba& color) {
    draw_shadowed_text(c, text, cx - text_width(text, p) / 2.0f, y, p, color, TEXT_SHADOW);
}

// A button whose label shrinks to a share of its width.
void fitted_button(UiCanvas& c, float x, float y, float w, float h, std::string_view label, float p, float share,
                   const Rgba& box, float alpha, const Rgba& text, std::array<float, 3> flash, UiButton id) {
    draw_standard_button(c, {.x = x, .y = y, .w = w, .h = h, .label = label, .p = fit_pixel(char_count(label), p, share * w),
                             .box = box, .alpha = alpha, .text = text, .highlight = flash, .id = id});
}

}  // namespace

// Works from both ends: the title and name field are stacked from the top, the buttons and text
// lines from the bottom, and the slots get what remains between LT and LB. Each bottom position is
// derived from the one below it, so the statements cannot be reordered freely.
SaveLoadLayout save_load_layout(uint32_t width, uint32_t height, float ui_scale, const SaveLoadView& v) {
    const Metrics k = metrics(width, height, ui_scale);
    SaveLoadLayout l;
    l.W = k.W;
    l.H = k.H;
    l.m = k.m;
    l.D = k.D;
    l.AH = k.AH;
    l.tp = std::max(k.s * k.m / 110.0f, 2.0f);
    l.ty = 0.045f * k.H + 0.02f * k.m;
    l.NW = std::min(0.9f * k.m, k.D);
    l.NH = std::max(0.052f * k.m * k.s, 22.0f);
    l.name_y = l.ty + 10.0f * l.tp;
    const float q = l.NH / 14.0f;
    const float room = l.NW - 6.0f * q;
    l.nq = fit_label_pixel(char_count(name_line(v.name)), q, room);
    float below = 0.0f;
    // An untouched name field shows the placeholder and the hint on one line. If that would need
    // letters below LABEL_FLOOR_P, the hint moves under the field and the list starts lower by the
    // height it takes. A positive hint_q later tells draw_save_load that this split happened.
    if (v.name.empty() && fit_pixel(char_count(name_line(v.name)), q, room) < LABEL_FLOOR_P) {
        l.nq = fit_label_pixel(char_count(NAME_PLACEHOLDER), q, room);
        l.hint_q = fit_label_pixel(char_count(NAME_HINT), q, room);
        l.hint_y = l.name_y + l.NH + 0.01f * k.m;
        below = l.hint_y + 7.0f * l.hint_q - (l.name_y + l.NH);
    }
    l.LT = v.mode == 1 ? l.name_y + l.NH + below + 0.014f * k.m : l.ty + 10.0f * l.tp;
    l.B0 = k.H - 0.045f * k.H - 0.058f * k.m;
    l.Yg = l.B0 - k.AH - 0.022f * k.m;
    // Without the access button its row is given up and the action row drops into its place: at
    // 1920×1080 Ya is 891 without it and 813 with it.
    l.Ya = (v.grant_access ? l.Yg : l.B0) - k.AH - 0.022f * k.m;
    l.qi = std::max(0.021f * k.m / 7.0f, 1.15f);
    l.Yi = l.Ya - 9.0f * l.qi;
    l.qs = std::max(0.022f * k.m / 7.0f, 1.2f);
    l.Ys = (v.status_line.empty() ? l.Ya : l.Yi) - 11.0f * l.qs;
    l.LB = l.Ys - 0.012f * k.m;
    const float gap = 0.008f * k.m;
    // Divides the free height into ten rows and nine gaps, within a lower limit of 16 and an upper
    // one tied to the scale. At 1920×1080 and scale 1 in save mode, with no status line, access
    // button or separate hint, about 601 is free; less 77.8 for gaps, that gives rows of 52.3.
    l.SH = std::max(std::min((l.LB - l.LT - 9.0f * gap) / 10.0f, 0.062f * k.m * k.s), 16.0f);
    l.pitch = l.SH + gap;
    l.SW = std::min(1.1f * k.m, k.D);
    l.aw = (l.SW - 2.0f * 0.012f * k.m) / 3.0f;
    return l;
}

// Slots are numbered from 0 in code and from 1 on screen. The tick count is turned into minutes at
// 1800 ticks each, so 5400 ticks read as 3.
std::string slot_label(int slot, const std::optional<SlotLabel>& entry) {
    if (!entry) return fmt::format("{} · ПУСТОЙ СЛОТ", slot + 1);
    return fmt::format("{} · {}  ({} МИН ИГРЫ)", slot + 1, entry->name, entry->tick / 1800);
}

// The layout measures this same string, so a change to its wording also changes the size chosen
// for the name field. The trailing underscore stands in for a text cursor.
std::string name_line(std::string_view typed) {
    if (typed.empty()) return fmt::format("{}  {}", NAME_PLACEHOLDER, NAME_HINT);
    return fmt::format("ИМЯ: {}_", typed);
}

void draw_save_load(UiCanvas& c, uint32_t width, uint32_t height, float t, const SaveLoadView& v) {
    c.begin(width, height);
    const SaveLoadLayout l = save_load_layout(width, height, c.ui_scale, v);
    const float pulse = menu_pulse(t);
    const float cx = l.W / 2.0f;
    draw_screen_frame(c, l.W, l.H);

    const std::string_view title = v.mode == 1 ? "СОХРАНИТЬ ИГРУ" : "ЗАГРУЗИТЬ ИГРУ";
    centred_line(c, title, cx, l.ty, l.tp, SAVE_LOAD_TITLE);

    if (v.mode == 1) {
        const float x = cx - l.NW / 2.0f;
        const float y = l.name_y;
        c.box(x, y, l.NW, l.NH, {0.03f, 0.09f, 0.14f, 0.85f});
        c.rect(x, y, x + l.NW, y + 2.0f, SAVE_LOAD_FRAME);
        c.rect(x, y + l.NH - 2.0f, x + l.NW, y + l.NH, SAVE_LOAD_FRAME);
        c.rect(x, y, x + 2.0f, y + l.NH, SAVE_LOAD_FRAME);
        c.rect(x + l.NW - 2.0f, y, x + l.NW, y + l.NH, SAVE_LOAD_FRAME);
        // Must stay equal to the q in save_load_layout: the text starts 3·q inside the field, and
        // the layout reserved 6·q for both sides.
        const float q = l.NH / 14.0f;
        const Rgba ink{0.85f, 0.97f, 1.0f, 1.0f};
        const std::string line = l.hint_q > 0.0f ? std::string(NAME_PLACEHOLDER) : name_line(v.name);
        draw_text(c, line, x + 3.0f * q, y + l.NH / 2.0f - 3.5f * l.nq, l.nq, ink);
        if (l.hint_q > 0.0f) draw_text(c, NAME_HINT, x + 3.0f * q, l.hint_y, l.hint_q, ink);
    }

    const float x = cx - l.SW / 2.0f;
    const float q = std::max(0.42f * l.SH / 7.0f, 1.4f);
    // Empty slots are drawn dimmer but registered like the filled ones, in both modes, so whoever
    // handles the press has to deal with a slot that holds nothing.
    for (size_t i = 0; i < std::min(v.slots.size(), SLOTS_SHOWN); ++i) {
        const float y = l.LT + static_cast<float>(i) * l.pitch;
        const std::optional<SlotLabel>& entry = v.slots[i];
        draw_button(c, x, y, l.SW, l.SH, entry ? SAVE_LOAD_TITLE : SAVE_LOAD_FRAME, pulse);
        draw_text(c, slot_label(static_cast<int>(i), entry), x + l.SH / 2.0f, y + l.SH / 2.0f - 3.5f * q, q,
                  entry ? Rgba{0.85f, 0.97f, 1.0f, 1.0f} : Rgba{0.5f, 0.65f, 0.75f, 0.9f});
        register_button(c, x, y, l.SW, l.SH, UiButton::save_load_slot(static_cast<uint8_t>(i)), PRIMARY_HIGHLIGHT);
    }

    // The folder line is always drawn, and its colour tells whether the folder is a shared one. It
    // sits above the status line and moves down when there is none.
    const float qs = fit_pixel(char_count(v.folder_line), l.qs, l.D);
    centred_line(c, v.folder_line, cx, l.Ys, qs,
                 v.shared_folder ? Rgba{0.55f, 0.85f, 0.7f, 1.0f} : Rgba{1.0f, 0.78f, 0.45f, 1.0f});

    struct Action {
        std::string_view label;
        UiButton id;
    };
    const Action actions[3] = {{"ЭКСПОРТ", UiButton::SaveExportAll},
                               {"ИМПОРТ ФАЙЛ", UiButton::SaveImportBrowse},
                               {"ПО ССЫЛКЕ", UiButton::SaveImportUrl}};
    // Three buttons of width aw and two gaps of 0.012·m span exactly SW, so this row lines up with
    // the slots above. Each label is fitted on its own to 92% of its button.
    for (int i = 0; i < 3; ++i)
        fitted_button(c, x + static_cast<float>(i) * (l.aw + 0.012f * l.m), l.Ya, l.aw, l.AH, actions[i].label,
                      std::max(0.36f * l.AH / 7.0f, 1.15f), 0.92f, FILE_VIOLET, pulse, {0.92f, 0.9f, 1.0f, 1.0f},
                      {1.0f, 1.0f, 1.0f}, actions[i].id);

    if (!v.status_line.empty())
        centred_line(c, v.status_line, cx, l.Yi, fit_pixel(char_count(v.status_line), l.qi, l.D), {0.75f, 0.95f, 0.85f, 1.0f});

    if (v.grant_access) {
        const float gw = std::min(0.62f * l.m, l.D);
        fitted_button(c, cx - gw / 2.0f, l.Yg, gw, l.AH, "РАЗРЕШИТЬ ДОСТУП К ФАЙЛАМ",
                      std::max(0.42f * l.AH / 7.0f, 1.3f), 0.9f, {1.0f, 0.68f, 0.3f, 1.0f}, pulse,
                      {1.0f, 0.93f, 0.85f, 1.0f}, BACK_HIGHLIGHT, UiButton::SettingsGrantAccess);
    }
    draw_standard_button(c, {.x = cx - 0.15f * l.m, .y = l.B0, .w = 0.3f * l.m, .h = l.AH, .label = "НАЗАД",
                             .p = l.AH / 14.0f, .box = SAVE_LOAD_FRAME, .alpha = pulse, .text = {0.8f, 0.95f, 1.0f, 1.0f},
                             .id = UiButton::SaveLoadBack});
}

// Needs the place and status texts because both affect the list: the place line's fitted size sets
// where the rows begin, and a status line raises where they must end.
ImportBrowserLayout import_browser_layout(uint32_t width, uint32_t height, float ui_scale, std::string_view place,
                                          std::string_view status_line) {
    const Metrics k = metrics(width, height, ui_scale);
    ImportBrowserLayout l;
    l.W = k.W;
    l.H = k.H;
    l.m = k.m;
    l.D = k.D;
    l.AH = k.AH;
    l.tp = std::max(0.055f * k.m / 7.0f, 2.0f) * k.s;
    l.ty = 0.045f * k.H + 0.02f * k.m;
    // The fallback text is repeated in draw_import_browser; the two must match, or the line is
    // drawn at a size measured for other words.
    l.qp = fit_pixel(char_count(place.empty() ? "ВЫБЕРИ МЕСТО" : place), std::max(0.024f * k.m / 7.0f, 1.2f), k.D);
    l.LT = l.ty + 9.0f * l.tp + 9.0f * l.qp + 0.012f * k.m;
    l.B0 = k.H - 0.045f * k.H - 0.058f * k.m;
    l.Yu = l.B0 - k.AH - 0.016f * k.m;
    l.qm = std::max(0.022f * k.m / 7.0f, 1.15f);
    l.Ym = l.Yu - 9.0f * l.qm;
    l.LB = (status_line.empty() ? l.Yu : l.Ym) - 0.012f * k.m;
    l.RH = std::max(0.058f * k.m * k.s, 18.0f);
    l.pitch = l.RH + 0.008f * k.m;
    // One gap is added to the free height because the last row needs none after it. At 1920×1080
    // and scale 1, with a place line that needs no shrinking and no status line, 700.3 / 71.28 =
    // 9.8 gives 9 rows. The lower limit of 1 keeps a row on tiny screens and also keeps a negative
    // value from being converted to size_t, which is undefined.
    l.rows = static_cast<size_t>(std::max(std::floor((l.LB - l.LT + 0.008f * k.m) / l.pitch), 1.0f));
    l.RW = std::min(1.15f * k.m, k.D);
    return l;
}

void draw_import_browser(UiCanvas& c, uint32_t width, uint32_t height, float t, std::string_view place,
                         std::span<const BrowseRow> entries, std::string_view status_line) {
    c.begin(width, height);
    const ImportBrowserLayout l = import_browser_layout(width, height, c.ui_scale, place, status_line);
    const float pulse = menu_pulse(t);
    const float cx = l.W / 2.0f;
    const float e = 0.045f * l.H;
    draw_corner_marks(c, e, e, l.W - 2.0f * e, l.H - 2.0f * e, 0.06f * l.m, std::max(0.004f * l.m, 2.0f), SAVE_LOAD_TITLE);
    centred_line(c, "ИМПОРТ СОХРАНЕНИЯ", cx, l.ty, l.tp, SAVE_LOAD_TITLE);
    centred_line(c, place.empty() ? "ВЫБЕРИ МЕСТО" : place, cx, l.ty + 9.0f * l.tp, l.qp, {0.7f, 0.9f, 1.0f, 1.0f});

    const float x = cx - l.RW / 2.0f;
    // Entries past the rows that fit are neither drawn nor registered, so a longer listing has to
    // be passed in as the part to show.
    for (size_t i = 0; i < std::min(entries.size(), l.rows); ++i) {
        const float y = l.LT + static_cast<float>(i) * l.pitch;
        const BrowseRow& row = entries[i];
        draw_button(c, x, y, l.RW, l.RH, row.folder ? SAVE_LOAD_TITLE : FILE_VIOLET, pulse);
        // Brackets mark folders in the text as well as by colour, and they are included in the
        // count that sizes the label.
        const std::string label = row.folder ? fmt::format("[ {} ]", row.name) : std::string(row.name);
        const float p = fit_pixel(char_count(label), std::max(0.4f * l.RH / 7.0f, 1.2f), 0.92f * l.RW);
        draw_text(c, label, x + 0.4f * l.RH, y + l.RH / 2.0f - 3.5f * p, p, {0.88f, 0.96f, 1.0f, 1.0f});
        // The index is capped before narrowing to 8 bits; without that, row 256 would wrap to 0
        // and answer as the first row.
        const UiButton id = UiButton::browse_item(static_cast<uint8_t>(std::min<size_t>(i, 255)));
        c.add_button(x, y, x + l.RW, y + l.RH, id);
        // A softer flash than the standard one.
        if (c.pressed == id && c.flash > 0.0f)
            c.rect(x, y, x + l.RW, y + l.RH, {1.0f, 1.0f, 1.0f, 0.35f * std::clamp(c.flash / UI_FLASH_SECONDS, 0.0f, 1.0f)});
    }

    if (!status_line.empty())
        centred_line(c, status_line, cx, l.Ym, fit_pixel(char_count(status_line), l.qm, l.D), {0.8f, 0.95f, 0.9f, 1.0f});

    const float bw = std::min(0.62f * l.m, l.D);
    const float p = std::max(0.42f * l.AH / 7.0f, 1.3f);
    const Rgba label{0.9f, 0.98f, 1.0f, 1.0f};
    draw_standard_button(c, {.x = cx - bw / 2.0f, .y = l.Yu, .w = bw, .h = l.AH, .label = "ВВЕРХ", .p = p, .box = SAVE_LOAD_TITLE,
                             .alpha = pulse, .text = label, .highlight = {1.0f, 1.0f, 1.0f}, .id = UiButton::BrowseUp});
    draw_standard_button(c, {.x = cx - bw / 2.0f, .y = l.B0, .w = bw, .h = l.AH, .label = "НАЗАД", .p = p, .box = SAVE_LOAD_TITLE,
                             .alpha = pulse, .text = label, .highlight = {1.0f, 1.0f, 1.0f},
                             .id = UiButton::BrowseCancel});
}

}  // namespace vesk::menu
