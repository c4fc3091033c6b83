/*
 * Builds the stat entries of one side, draws them as a strip with a caption, and draws framed tile
 * buttons whose labels adapt to the space. The entries go from side_stat_entries to
 * draw_number_row, which measures the whole strip before drawing because the background comes
 * first. draw_tile_button picks between one line and two, using nearest_space to find the break,
 * and registers the tile with the canvas at the end.
 */
#include "hud/widgets.h"

#include <algorithm>
#include <cmath>

#include "core/numeric.h"
#include "menu/font.h"
#include "menu/icons.h"
#include "menu/utf8.h"

namespace vesk::hud {

std::vector<HudStat> side_stat_entries(const SideSummary& side, bool own) {
    std::vector<HudStat> out;
    const bool surplus = side.power_balance >= 0.0f;  // NaN counts as a deficit
    // The colour follows the power balance and not the stored amount: 500 energy with a balance of
    // -2 is shown in the reddish tone.
    out.push_back({sat_cast<uint32_t>(side.energy), menu::MINI_ENERGY,
                   surplus ? Rgba{0.5f, 1.0f, 0.65f, 1.0f} : Rgba{1.0f, 0.55f, 0.45f, 1.0f}});
    out.push_back({sat_cast<uint32_t>(side.regolith), menu::MINI_REGOLITH, {0.92f, 0.72f, 0.45f, 1.0f}});
    out.push_back({sat_cast<uint32_t>(side.metal), menu::MINI_METAL, {0.85f, 0.87f, 0.95f, 1.0f}});
    // The test is made on the float before conversion, and a NaN fails it, so a side has either
    // four or five entries. Callers should measure and draw the same vector.
    if (side.water > 0.0f) out.push_back({sat_cast<uint32_t>(side.water), menu::MINI_FLUID, {0.6f, 0.85f, 1.0f, 1.0f}});
    // The colour of the unit count is the only thing that depends on own.
    out.push_back({side.units, menu::MINI_UNIT, own ? Rgba{0.55f, 1.0f, 0.65f, 1.0f} : Rgba{1.0f, 0.45f, 0.4f, 1.0f}});
    return out;
}

float draw_number_row(const StatRowStyle& st, UiCanvas& c, const std::vector<HudStat>& entries, float x,
                      std::string_view caption, bool own) {
    const float s = st.icon_size;
    const float g = st.icon_gap;
    const float p = st.digit_px;
    const float y0 = st.row_top;
    const float h = st.row_height;
    const float t = st.line;
    const auto entry_width = [&](const HudStat& e) {
        // A digit cell is 4 dots wide. With 3 px dots, a 20 px icon and a 6 px gap, a three-digit
        // entry takes 20 + 6 + 36 = 62 px.
        return s + g + 4.0f * p * static_cast<float>(menu::digit_count(e.value));
    };
    float wr = 2.0f * st.pad + st.spacing * static_cast<float>(entries.empty() ? 0 : entries.size() - 1);
    for (const HudStat& e : entries) wr += entry_width(e);
    c.rect(x, y0, x + wr, y0 + h, {0.03f, 0.06f, 0.12f, 0.72f});
    const Rgba& accent = own ? st.accent_own : st.accent_other;
    c.rect(x, y0, x + wr, y0 + t, accent);
    c.rect(x, y0 + h - t, x + wr, y0 + h, accent);
    c.text_frame({x, y0, x + wr, y0 + h, {}}, {x, y0 + t, x + wr, y0 + h - t, {}});
    float cursor = x + st.pad;
    for (const HudStat& e : entries) {
        menu::draw_mini_icon(c, cursor, y0 + (h - s) / 2.0f, s, e.icon);
        // Every digit the strip reserves a cell for is drawn.
        menu::draw_all_digits(c, e.value, cursor + s + g, y0 + (h - 7.0f * p) / 2.0f, p, e.color);
        // The step uses the same entry_width as the total above, so the last entry ends exactly
        // one pad before the strip's right edge.
        cursor += entry_width(e) + st.spacing;
    }
    if (!caption.empty()) {
        const float L = st.label_px;
        const float F = menu::text_width(caption, L);
        // The caption is centred on the strip and may stick out at both ends when it is wider; the
        // returned width does not include that.
        const float xt = x + (wr - F) / 2.0f;
        const float yt = y0 + h + 2.0f * t;
        c.rect(xt - 0.4f * st.pad, yt - t, xt + F + 0.4f * st.pad, yt + 7.0f * L + t, {0.03f, 0.06f, 0.12f, 0.66f});
        c.text_frame(xt - 0.4f * st.pad, yt - t, xt + F + 0.4f * st.pad, yt + 7.0f * L + t, 0.0f);
        menu::draw_text(c, caption, xt, yt, L, own ? Rgba{0.65f, 0.9f, 1.0f, 0.95f} : Rgba{1.0f, 0.65f, 0.6f, 0.95f});
    }
    return wr;
}

std::optional<size_t> nearest_space(std::string_view text, size_t target) {
    std::optional<size_t> best;
    size_t best_distance = 0;
    size_t pos = 0;
    // pos counts characters while i counts bytes, since next_char moves i past a whole UTF-8
    // character. In "да нет" the space is character 2 but byte 4, and the byte index is what
    // substr needs.
    for (size_t i = 0; i < text.size(); ++pos) {
        const size_t at = i;
        if (menu::next_char(text, i) != U' ') continue;
        // The larger value comes first because an unsigned difference below zero would wrap to a
        // huge distance.
        const size_t d = pos > target ? pos - target : target - pos;
        if (!best || d < best_distance) best = at, best_distance = d;
    }
    return best;
}

void draw_tile_button(UiCanvas& c, float x, float y, float w, float h, std::string_view label, UiButton id,
                      const Rgba& accent, float min_px) {
    c.rect(x, y, x + w, y + h, {0.06f, 0.12f, 0.18f, 0.92f});
    c.rect(x, y, x + w, y + 2.0f, accent);
    c.rect(x, y + h - 2.0f, x + w, y + h, accent);
    c.rect(x, y, x + 2.0f, y + h, accent);
    c.rect(x + w - 2.0f, y, x + w, y + h, accent);
    c.text_frame(x, y, x + w, y + h, 2.0f);
    float p = std::max(0.34f * h / 7.0f, min_px);
    const size_t n = menu::char_count(label);
    const float tw = std::max(menu::text_width(n, p), 1.0f);
    const float room = 0.86f * w;
    // A break is looked for only when the label is too wide; a label without a space gives no
    // split and is shrunk on one line instead.
    const std::optional<size_t> split = tw > room ? nearest_space(label, n / 2) : std::nullopt;
    if (split) {
        const std::string_view a = label.substr(0, *split);
        std::string_view b = label.substr(*split + 1);
        while (!b.empty() && (b.front() == ' ' || b.front() == '\t' || b.front() == '\n')) b.remove_prefix(1);
        const size_t na = menu::char_count(a);
        const size_t nb = menu::char_count(b);
        const float wa = std::max(menu::text_width(na, p), 1.0f);
        const float wb = std::max(menu::text_width(nb, p), 1.0f);
        // The wider half decides the scale, with a cap from the height. For h = 56, w = 200 and p
        // = 2.72 the room is 172; a half of 190 px allows about 2.46, and the cap lowers that to
        // 2.4.
        float p2 = std::min(p * room / std::max(wa, wb), std::max(0.3f * h / 7.0f, 1.5f));
        float pitch = 7.0f * p2 * 1.35f;
        if (7.0f * p2 + pitch > h - 5.0f) {
            // A low button: the lines a dot apart, inside the borders, not below the floor.
            p2 = std::max(std::min(p2, (h - 5.0f) / 15.0f), std::min(p2, menu::LABEL_FLOOR_P));
            pitch = 8.0f * p2;
        }
        // The block is pitch + 7 dots high, so half of each is taken off the tile's centre to
        // centre both lines together.
        const float top = y + h / 2.0f - pitch / 2.0f - 3.5f * p2;
        menu::draw_text(c, a, x + (w - menu::text_width(na, p2)) / 2.0f, top, p2, accent);
        menu::draw_text(c, b, x + (w - menu::text_width(nb, p2)) / 2.0f, top + pitch, p2, accent);
    } else {
        // The lower limit of 2 wins over the fit, so a very long label without a space can still
        // be wider than the room.
        if (tw > room) p = std::max(p * room / tw, 2.0f);
        menu::draw_text(c, label, x + (w - menu::text_width(n, p)) / 2.0f, y + h / 2.0f - 3.5f * p, p, accent);
    }
    // The button and its highlight take the full tile bounds, so the clickable area does not
    // change with the label's size or line count.
    c.add_button(x, y, x + w, y + h, id);
    c.highlight(x, y, x + w, y + h, id, {accent[0], accent[1], accent[2]});
}

}  // namespace vesk::hud
