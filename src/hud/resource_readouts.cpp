/*
 * Turns the stat entries of both sides into two strips that share one shrink factor, with a ping
 * box below the left one in a network match. The rows are first measured at full size, the factor
 * follows from the room between the left and right limits, and only then is anything drawn. The
 * width formula here has to stay term for term equal to the sum in draw_number_row, because it
 * places the opponent's row before that row is drawn.
 */
#include "hud/resource_readouts.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "menu/font.h"

namespace vesk::hud {

namespace {

constexpr Rgba PING_BOX{0.03f, 0.06f, 0.12f, 0.72f};

}  // namespace

uint32_t readout_digits(uint32_t v) {
    // Zero is handled apart because its logarithm is not finite. For 250 the logarithm is about
    // 2.4, cut to 2, plus 1 gives 3 digits.
    if (v == 0) return 1;
    return static_cast<uint32_t>(std::log10(static_cast<float>(v))) + 1;
}

float readout_row_width(const std::vector<HudStat>& items, float p, float b) {
    float w = 0.0f;
    for (const HudStat& e : items) w += 4.0f * p * static_cast<float>(readout_digits(e.value)) + 0.72f * b + 2.0f * p;
    const float gaps = static_cast<float>(items.empty() ? 0 : items.size() - 1);
    return w + 4.0f * p * gaps + 2.0f * 0.3f * b;
}

Rgba ping_colour(uint32_t ping_ms) {
    if (ping_ms < 80) return {0.55f, 1.0f, 0.65f, 1.0f};
    if (ping_ms < 150) return {1.0f, 0.9f, 0.4f, 1.0f};
    return {1.0f, 0.45f, 0.4f, 1.0f};
}

ReadoutLayout draw_resource_readouts(UiCanvas& c, const HudMetrics& hm, const HudInputs& in) {
    const float b = hm.b;
    const float m = hm.m;
    const float s = c.ui_scale;
    const std::vector<HudStat> own = side_stat_entries(in.player, true);
    const std::vector<HudStat> other = side_stat_entries(in.opponent, false);
    const float p = std::max(2.0f, 0.44f * b / 7.0f);

    ReadoutLayout l;
    l.R = in.has_selection ? hm.W - 2.0f * b - 2.5f * m : hm.W - b - 1.5f * m;
    l.xp = 1.5f * m + b;
    const float A = std::max(1.0f, l.R - l.xp);
    const float T = 2.0f * m + readout_row_width(own, p, b) + readout_row_width(other, p, b);
    // Each term of a row's width is proportional to p or b, so scaling both by k scales the whole
    // row. With 600 px of room and T = 800 the factor is 0.75; the limit of 1 keeps rows from
    // growing on wide windows.
    l.k = std::min(1.0f, A / std::max(1.0f, T));
    const float k = l.k;

    StatRowStyle st;
    st.digit_px = p * k;
    st.icon_size = 0.72f * b * k;
    st.icon_gap = 2.0f * p * k;
    st.spacing = 4.0f * p * k;
    st.pad = 0.3f * b * k;
    st.row_top = m;
    st.row_height = b;
    st.line = std::max(1.0f, 0.0025f * hm.S * std::min(s, 1.2f));
    st.label_px = std::max(2.0f, 0.85f * p * k);

    l.wp = draw_number_row(st, c, own, l.xp, in.player.name, true);
    l.wo = readout_row_width(other, p * k, b * k);
    // The row ends at the right limit unless that would leave less than m after the player's row,
    // whose drawn width must therefore be known first.
    l.xo = std::max(l.R - l.wo, l.xp + l.wp + m);
    draw_number_row(st, c, other, l.xo, in.opponent.name, false);

    if (in.network_match) {
        const std::string text = fmt::format("ПИНГ {}", in.ping_ms);
        const float q = 0.9f * p * k;
        const float tw = menu::text_width(text, q);
        // The caption's box ends 7 label dots and 3 line widths below the row, so the fourth line
        // width keeps the ping box clear of it.
        const float yp = m + b + 7.0f * st.label_px + 4.0f * st.line;
        c.rect(l.xp, yp, l.xp + 2.0f * st.pad + tw, yp + 0.7f * b, PING_BOX);
        c.text_frame(l.xp, yp, l.xp + 2.0f * st.pad + tw, yp + 0.7f * b, 0.0f);
        menu::draw_text(c, text, l.xp + st.pad, yp + (0.7f * b - 7.0f * q) / 2.0f, q, ping_colour(in.ping_ms));
    }
    return l;
}

}  // namespace vesk::hud
