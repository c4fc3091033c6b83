/*
 * Turns flight values into short readouts and colours and draws them on the canvas as the pitch
 * box, horizon line, reticle, throttle scale and two console panels. No state is kept between
 * frames: geometry comes from the CockpitLayout, values from the caller, and the result goes into
 * the UiCanvas in drawing order, so later shapes lie over earlier ones. Both panels call
 * panel_head first and place their rows downward from the height it returns. Sizes pass through
 * clampf, whose upper bound wins when the bounds cross.
 */
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "menu/cockpit_sections.h"
#include "menu/font.h"
#include "menu/shapes.h"

namespace vesk::menu {

namespace {

constexpr Rgba COCKPIT_INSTRUMENTS_GOOD{0.5f, 1.0f, 0.7f, 1.0f};
constexpr Rgba COOL{0.7f, 0.95f, 1.0f, 1.0f};
constexpr Rgba COCKPIT_INSTRUMENTS_WARM{1.0f, 0.7f, 0.3f, 1.0f};
constexpr Rgba CLIMB_DOWN{1.0f, 0.66f, 0.4f, 1.0f};
constexpr Rgba SPEED_BLUE{0.72f, 0.95f, 1.0f, 1.0f};
constexpr Rgba PAD_BLUE{0.6f, 0.92f, 1.0f, 1.0f};
constexpr Rgba FUEL_RED{1.0f, 0.36f, 0.3f, 1.0f};
constexpr Rgba FUEL_AMBER{1.0f, 0.74f, 0.32f, 1.0f};
constexpr Rgba FUEL_GREEN{0.42f, 0.95f, 0.72f, 1.0f};
constexpr Rgba THRUST{1.0f, 0.62f, 0.25f, 1.0f};
constexpr Rgba HOLD{0.6f, 0.85f, 0.95f, 1.0f};
constexpr float COCKPIT_INSTRUMENTS_DEGREES = 57.29578f;

using cockpit::CAPTION;
using cockpit::clampf;
using cockpit::EDGE;
using cockpit::LINK;
using cockpit::TITLE;

// NaN counts as zero, so bar lengths and percentages built on the result stay within 0..1.
float unit_fraction(float v) { return std::isnan(v) ? 0.0f : std::min(1.0f, std::max(0.0f, v)); }

// 0..360 by the remainder of a division, negative ones shifted up.
float compass(float degrees) {
    // fmod keeps the sign of its first argument: 450 gives 90 at once, while −90 stays −90 and
    // needs the shift to become 270.
    float r = std::fmod(degrees, 360.0f);
    if (r < 0.0f) r += 360.0f;
    return r;
}

// All four strips lie inside the rectangle, so a frame never grows past the box it surrounds.
void edges(UiCanvas& c, float x, float y, float w, float h, float e, const Rgba& color) {
    c.rect(x, y, x + w, y + e, color);
    c.rect(x, y + h - e, x + w, y + h, color);
    c.rect(x, y, x + e, y + h, color);
    c.rect(x + w - e, y, x + w, y + h, color);
}

void centred(UiCanvas& c, std::string_view text, float cx, float y, float p, const Rgba& color) {
    draw_text(c, text, cx - text_width(text, p) / 2.0f, y, p, color);
}

}  // namespace

// The sign is dropped, so climbing and diving share colours. A pitch of −0.5 rad is about 28.6°
// and gets COOL; exactly 25° does too, as both comparisons are strict.
Rgba pitch_colour(float pitch) {
    const float d = std::fabs(pitch) * COCKPIT_INSTRUMENTS_DEGREES;
    return d < 25.0f ? COCKPIT_INSTRUMENTS_GOOD : d < 60.0f ? COOL : COCKPIT_INSTRUMENTS_WARM;
}

// Prints the size of the angle without its sign; attitude_word supplies the direction beside it.
std::string pitch_readout(float pitch) { return fmt::format("{:.0f}°", std::fabs(pitch) * COCKPIT_INSTRUMENTS_DEGREES); }

// The unrounded angle decides: 0.05 rad is about 2.86°, so the readout says 3° while the word is
// still the level one.
std::string attitude_word(float pitch) {
    if (std::fabs(pitch) * COCKPIT_INSTRUMENTS_DEGREES < 3.0f) return "ГОРИЗОНТ";
    return pitch > 0.0f ? "НОС ВВЕРХ" : "НОС ВНИЗ";
}

std::string heading_text(float heading) { return fmt::format("{:.0f}", compass(heading)); }

char pad_mark(float bearing, float heading) {
    // Adding 180 before the wrap and taking it off afterwards gives the shortest signed turn.
    // Bearing 10 with heading 350 goes −340, −160, 200, then 20, which counts as ahead; a plain
    // difference would have said left.
    const float rel = compass(bearing - heading + 180.0f) - 180.0f;
    if (std::fabs(rel) <= 22.5f) return '^';
    if (std::fabs(rel) >= 157.5f) return 'V';
    return rel > 0.0f ? '>' : '<';
}

// Negative distances count as zero. Kilometres lose their decimal from 100 km up to keep the text
// short: 1500 gives 1.5КМ and 250000 gives 250КМ.
std::string distance_text(double metres) {
    const double d = std::max(metres, 0.0);
    if (d < 1000.0) return fmt::format("{:.0f}М", d);
    if (d < 100000.0) return fmt::format("{:.1f}КМ", d / 1000.0);
    return fmt::format("{:.0f}КМ", d / 1000.0);
}

// The mark is relative to the nose but the number is the absolute bearing: bearing 10 with heading
// 350 reads "^ 10ГР".
std::pair<std::string, std::string> pad_texts(const std::optional<PadFix>& pad, float heading) {
    if (!pad) return {"—", "НЕТ"};
    return {fmt::format("{} {:.0f}ГР", pad_mark(pad->bearing, heading), compass(pad->bearing)),
            distance_text(pad->distance)};
}

float horizon_y(const CockpitLayout& l, float pitch) {
    // Screen y grows downward, so raising the nose lowers the line. With H = 1000 a pitch of 0.5
    // rad moves it 136 pixels, from 500 to 636, before the bounds hold it between the header and
    // l.top.
    return clampf(0.5f * l.H + 0.34f * l.H * pitch / 1.25f, l.hdr + 11.0f * l.pxc + 3.0f * l.ln, l.top - 5.0f * l.ln);
}

namespace cockpit {

float panel_head(UiCanvas& c, const CockpitLayout& l, float x, float w, const char* title) {
    draw_text(c, title, x + l.pad, l.py + l.pad, l.pxp, CAPTION);
    // Glyphs are 7 dots high, so 7.6 leaves a small gap above the underline. draw_flight_panel
    // subtracts the same terms to find its row height; change them together.
    const float y = l.py + l.pad + 7.6f * l.pxp;
    c.rect(x + l.pad, y, x + w - l.pad, y + std::max(0.55f * l.ln, 1.0f), EDGE);
    return y + 0.5f * l.pad;
}

void draw_pitch_box(UiCanvas& c, const CockpitLayout& l, float pitch) {
    const float box = l.box;
    c.box(l.bx, l.by, box, box, {0.01f, 0.05f, 0.08f, 0.78f});
    edges(c, l.bx, l.by, box, box, l.ln, EDGE);
    c.text_frame(l.bx, l.by, l.bx + box, l.by + box, l.ln);
    // Dividing by 7, the glyph height in dots, turns a share of the box into a dot size. A box of
    // 140 gives p = 2.2, q = 4 and r = 2.
    const float p = clampf(0.11f * box / 7.0f, 2.0f, 4.0f);
    draw_text(c, "ТАНГАЖ", l.bx + l.ind / 2.0f, l.by + l.ln + p, p, CAPTION);
    const Rgba colour = pitch_colour(pitch);
    draw_attitude_bar(c, l.bx + box / 2.0f, l.by + 0.44f * box, 0.28f * box, pitch, colour);
    const float q = clampf(0.2f * box / 7.0f, 3.0f, 7.0f);
    const float r = clampf(0.1f * box / 7.0f, 1.8f, 3.4f);
    const float word_y = l.by + box - 2.0f * l.ln - 7.0f * r;
    // On big windows the line width outgrows the gap: the readout then ends where the word starts.
    const float readout_y = std::min(l.by + box - l.ln - 8.0f * p - 7.0f * q, word_y - 7.0f * q);
    centred(c, pitch_readout(pitch), l.bx + box / 2.0f, readout_y, q, colour);
    centred(c, attitude_word(pitch), l.bx + box / 2.0f, word_y, r, TITLE);
}

void draw_horizon(UiCanvas& c, const CockpitLayout& l, float pitch) {
    const float y = horizon_y(l, pitch);
    const float t = 0.55f * l.ln;
    const float cx = l.W / 2.0f;
    // Each half is 0.72 L long, which leaves a gap of 0.28 L on both sides of the centre. The four
    // ticks below, at 0.1 and 0.2 L, stand inside that gap.
    c.box(cx - l.L, y - t / 2.0f, 0.72f * l.L, t, EDGE);
    c.box(cx + 0.28f * l.L, y - t / 2.0f, 0.72f * l.L, t, EDGE);
    const float th = 2.4f * l.ln;
    for (const float k : {-0.2f, -0.1f, 0.1f, 0.2f}) c.box(cx + k * l.L - t / 2.0f, y - th / 2.0f, t, th, EDGE);
}

void draw_reticle(UiCanvas& c, const CockpitLayout& l) {
    const float cx = l.W / 2.0f;
    const float cy = l.H / 2.0f;
    c.box(cx - l.ln4 / 2.0f, cy - l.ln4 / 2.0f, l.ln4, l.ln4, TITLE);
    const float t = 0.7f * l.ln;
    // The arms run from 1.7 to 4.1 ln4 on either side of the centre, clear of the square, and
    // unlike the horizon they do not move with pitch.
    c.box(cx - 4.1f * l.ln4, cy - t / 2.0f, 2.4f * l.ln4, t, CAPTION);
    c.box(cx + 1.7f * l.ln4, cy - t / 2.0f, 2.4f * l.ln4, t, CAPTION);
}

void draw_throttle_scale(UiCanvas& c, const CockpitLayout& l, float throttle) {
    const float f = unit_fraction(throttle);
    const float tx = l.tx, ty = l.ty, tw = l.tw, th = l.th;
    c.box(tx, ty, tw, th, {0.01f, 0.04f, 0.06f, 0.82f});
    edges(c, tx, ty, tw, th, l.ln, EDGE);
    c.text_frame(tx, ty, tx + tw, ty + th, l.ln);
    const float cp = clampf(0.0025f * l.m, 1.7f, 3.1f);
    centred(c, "ТЯГА", tx + tw / 2.0f, ty + 2.0f * l.ln, cp, CAPTION);
    const float y0 = ty + 0.17f * th;
    const float track = 0.7f * th;
    c.box(tx + 0.34f * tw, y0, 0.32f * tw, track, {0.012f, 0.035f, 0.055f, 0.98f});
    // The fill grows from the bottom: f = 0.25 on a track of 200 starts 150 below y0 and is 50
    // high.
    c.box(tx + 0.34f * tw, y0 + track - f * track, 0.32f * tw, f * track, THRUST);
    // Five marks divide the track into quarters, both ends included.
    for (int k = 0; k <= 4; ++k) {
        const float y = y0 + static_cast<float>(k) * track / 4.0f;
        c.box(tx + 0.18f * tw, y, 0.14f * tw, 0.45f * l.ln, EDGE);
        c.box(tx + 0.68f * tw, y, 0.14f * tw, 0.45f * l.ln, EDGE);
    }
    const float hh = clampf(0.012f * l.m, 8.0f, 16.0f);
    // The handle is centred on the top edge of the fill, so at zero and full throttle half of it
    // reaches past the track. Drawn last, it covers the marks it meets.
    c.box(tx + 0.18f * tw, y0 + (1.0f - f) * track - hh / 2.0f, 0.64f * tw, hh, {1.0f, 0.78f, 0.42f, 1.0f});
}

void draw_flight_panel(UiCanvas& c, const CockpitLayout& l, const CockpitInputs& in) {
    const float w = 0.29f * l.pw;
    const float y0 = panel_head(c, l, l.mg, w, "ПОЛЁТ");
    // What panel_head leaves of the panel height, less a bottom margin, shared by five rows.
    const float rp = (l.ph - 2.0f * l.pad - 7.6f * l.pxp - 0.5f * l.pad) / 5.0f;
    // Values take 62 percent of the row height, but the cap tied to the title size wins even over
    // the 2.4 floor.
    const float v = clampf(0.62f * rp / 7.0f, 2.4f, 1.35f * l.pxp);
    const float lp = std::max(0.8f * v, 2.0f);
    const float x = l.mg + l.pad;
    const float rw = w - 2.0f * l.pad;
    const auto row = [&](int k, std::string_view label, const std::string& value, std::string_view unit,
                         const Rgba& colour, uint8_t trend) {
        draw_readout(c, x, y0 + static_cast<float>(k) * rp, rw, label, value, unit, lp, v, colour, trend);
    };
    row(0, "ВЫСОТА", fmt::format("{:.0f}", std::max(in.altitude, 0.0f)), "М", TITLE, 0);
    row(1, "СКОРОСТЬ", fmt::format("{:.0f}", in.speed), "М/С", SPEED_BLUE, 0);
    // The dead band keeps the arrow away near level flight. It tests the unrounded value, so 0.4
    // prints as +0 yet already has the green arrow.
    const bool up = in.climb > 0.3f;
    const bool down = in.climb < -0.3f;
    row(2, "ВЕРТ.", fmt::format("{:+.0f}", in.climb), "М/С", up ? COCKPIT_INSTRUMENTS_GOOD : down ? CLIMB_DOWN : TITLE,
        up ? 1 : down ? 2 : 0);
    row(3, "КУРС", heading_text(in.heading), "ГР", TITLE, 0);
    const auto [value, unit] = pad_texts(in.pad, in.heading);
    row(4, "ПАД", value, unit, in.pad ? PAD_BLUE : EDGE, 0);
}

void draw_engine_panel(UiCanvas& c, const CockpitLayout& l, const CockpitInputs& in) {
    // The shares 0.29 and 0.4 are the widths of the panels to the left, and pw excludes the two
    // gaps. This panel gets the remaining 0.31; the flight panel uses the same 0.29.
    const float x = l.mg + 0.29f * l.pw + l.gap + 0.4f * l.pw + l.gap;
    const float rw = l.pw - 0.29f * l.pw - 0.4f * l.pw;
    const float y0 = panel_head(c, l, x, rw, "ДВИГАТЕЛЬ");
    const float ex = x + l.pad;
    const float ew = rw - 2.0f * l.pad;
    const float el = std::max(0.85f * l.pxp, 2.0f);
    const float ev = std::max(l.pxp, 2.2f);
    const float g = unit_fraction(in.fuel);
    const Rgba fuel = g < 0.15f ? FUEL_RED : g < 0.4f ? FUEL_AMBER : FUEL_GREEN;
    draw_readout(c, ex, y0, ew, "ТОПЛИВО", fmt::format("{:.0f}", 100.0f * g), "%", el, ev, fuel, 0);
    // Each position builds on the one before: a readout is 7 ev high, then comes its gauge, then
    // the next pair.
    const float bar1 = y0 + 7.0f * ev + 0.35f * l.pad;
    draw_segment_gauge(c, ex, bar1, ew, l.bh, g, fuel);
    const float y2 = bar1 + l.bh + 0.8f * l.pad;
    const float thr = unit_fraction(in.throttle);
    draw_readout(c, ex, y2, ew, "ТЯГА", fmt::format("{:.0f}", 100.0f * thr), "%", el, ev, THRUST, 0);
    const float bar2 = y2 + 7.0f * ev + 0.35f * l.pad;
    draw_segment_gauge(c, ex, bar2, ew, l.bh, thr, THRUST);
    const float y3 = bar2 + l.bh + 0.7f * l.pad;
    const bool low = in.fuel < 0.15f;
    const std::string_view status = low ? "! МАЛО ТОПЛИВА" : "НОРМА";
    const bool up = in.rcs > 0.05f;
    const bool down = in.rcs < -0.05f;
    const std::string_view rcs = up ? "RCS ВВЕРХ" : down ? "RCS ВНИЗ" : "RCS ДЕРЖИТ";
    // The text moves right by 6 el to make room for the arrow, which is centred 2 el from the
    // edge.
    const float rx = up || down ? ex + 6.0f * el : ex;
    // The status at the right keeps its size and the RCS line takes the room left of it; where
    // that is too narrow even at the floor, the status goes on the line below.
    const LabelBesideValue fit =
        fit_label_beside_value(char_count(rcs), el, rx, ex + ew, text_width(status, el), 2.0f * el);
    // The fitted size can still be too wide at its floor. The RCS line then returns to full size,
    // since the status no longer shares its row.
    const bool stacked = text_width(rcs, fit.p) > fit.label_room;
    const float p = stacked ? el : fit.p;
    if (up || down)
        draw_arrow_mark(c, ex + 2.0f * el, y3 + 3.5f * el, 2.4f * el, up ? 0 : 1, up ? COCKPIT_INSTRUMENTS_GOOD : CLIMB_DOWN);
    // Centres a shrunken line on the height of the status: el = 3 and p = 2 move it down by 3.5.
    draw_text(c, rcs, rx, y3 + 3.5f * (el - p), p, up ? COCKPIT_INSTRUMENTS_GOOD : down ? CLIMB_DOWN : HOLD);
    draw_text(c, status, ex + ew - text_width(status, el), stacked ? y3 + 8.0f * el : y3, el, low ? THRUST : LINK);
}

}  // namespace cockpit
}  // namespace vesk::menu
