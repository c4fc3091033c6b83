/*
 * Turns the frame's readings into one rectangle per lit glyph pixel and draws them as instances.
 * build empties the list and lays out six lines, each passing through draw_line to draw_glyph,
 * which converts window pixels to clip coordinates. update runs build, uploads the rectangles and
 * records their number in drawn, which draw relies on, so update has to precede draw in a frame.
 */
#include "hud/hud_digits.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "menu/font.h"

namespace vesk {
namespace {

// One number per glyph row from the top, with bit 4 the left pixel, 2 the middle and 1 the right:
// 7 lights a whole row, and the point's 2 lights the bottom middle pixel.
constexpr std::array<uint8_t, 5> MINUS_ROWS{0, 0, 7, 0, 0};
constexpr std::array<uint8_t, 5> POINT_ROWS{0, 0, 0, 0, 2};

constexpr Rgba FPS_COLOUR{0.55f, 1.0f, 0.55f, 0.95f};
constexpr Rgba AVERAGE_COLOUR{1.0f, 0.9f, 0.35f, 0.95f};
constexpr Rgba THOUSANDS_COLOUR{0.45f, 0.85f, 1.0f, 0.95f};
constexpr Rgba METRES_COLOUR{0.35f, 0.6f, 1.0f, 0.95f};
constexpr Rgba LONGITUDE_COLOUR{1.0f, 0.6f, 0.2f, 0.95f};
constexpr Rgba LATITUDE_COLOUR{1.0f, 0.45f, 0.75f, 0.95f};

const std::array<uint8_t, 5>& glyph_rows_of(uint32_t glyph) {
    if (glyph == HUD_GLYPH_MINUS) return MINUS_ROWS;
    if (glyph == HUD_GLYPH_POINT) return POINT_ROWS;
    return menu::digit_rows(glyph);
}

// Rounded and clamped to 0..limit; negative and not-a-number give 0.
uint64_t counter(double v, uint64_t limit) {
    // Written as a negated comparison because not-a-number fails every comparison, and converting
    // it to an integer would be undefined.
    if (!(v > 0.0)) return 0;
    // The limit is applied before the conversion, so huge or infinite values stay in range.
    return static_cast<uint64_t>(std::min(std::round(v), double(limit)));
}

// floor(v) as u64, saturating; not-a-number gives 0.
uint64_t whole_part(double v) {
    if (!(v > 0.0)) return 0;
    // The literal rounds to 2^64 as a double, so every value below it fits the conversion.
    if (v >= 18446744073709551615.0) return UINT64_MAX;
    return static_cast<uint64_t>(std::floor(v));
}

}  // namespace

float hud_digit_size(uint32_t height, float ui_scale) {
    // Rounded to whole pixels so the dots of a glyph come out equally large: a height of 720 at
    // scale 1 gives 3, and 240 gives 1, raised to 2.
    return std::max(std::round(float(height) / 240.0f * ui_scale), 2.0f);
}

HudDigits HudDigits::cpu_only() {
    HudDigits h;
    h.rects.reserve(HUD_DIGITS_MAX_RECTS);
    return h;
}

Result<HudDigits> HudDigits::create(const gpu::Device& device, gpu::TextureFormat format, uint32_t sample_count) {
    HudDigits h = cpu_only();
    auto pipeline = create_rect_pipeline(device, "hud", format, sample_count);
    if (!pipeline) return std::unexpected(pipeline.error().context("hud digits"));
    auto buffer = device.create_buffer({.label = "hud-inst",
                                        .size = HUD_DIGITS_MAX_RECTS * sizeof(RectInstance),
                                        .usage = gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst});
    if (!buffer) {
        // The pipeline is not yet stored in h, so it has to be released here or it would leak.
        device.release(*pipeline);
        return std::unexpected(buffer.error().context("hud digits"));
    }
    h.pipeline = *pipeline;
    h.instances = *buffer;
    return h;
}

// Clearing drawn as well makes a later draw return before it touches the released handles.
void HudDigits::release(const gpu::Device& device) {
    device.release(pipeline);
    device.release(instances);
    pipeline = {};
    instances = {};
    drawn = 0;
}

void HudDigits::draw_glyph(uint32_t glyph, float x, float y, float d, const Rgba& color, float width, float height) {
    const std::array<uint8_t, 5>& rows = glyph_rows_of(glyph);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c) {
            // The mask moves from bit 4 to bit 1 as the column goes right, so a row of 5 lights
            // the outer two pixels.
            if (!(rows[r] & (4 >> c))) continue;
            const float x0 = x + c * d, y0 = y + r * d, x1 = x0 + d, y1 = y0 + d;
            // Clip y points up while window y points down, so the lower edge y1 gives the smaller
            // value and comes first. In a window 600 high, y = 150 maps to 0.5.
            rects.push_back({{2.0f * x0 / width - 1.0f, 1.0f - 2.0f * y1 / height, 2.0f * x1 / width - 1.0f,
                              1.0f - 2.0f * y0 / height},
                             color});
        }
}

namespace {

// The digits of a number, most significant first, at most `max_digits` (the lowest ones).
std::string digit_glyphs(uint64_t value, uint32_t max_digits) {
    std::string out;
    // The body runs before the test, so 0 still yields one digit. With a limit of 3, 12345 becomes
    // "345".
    do {
        out.insert(out.begin(), static_cast<char>('0' + value % 10));
        value /= 10;
    } while (value != 0 && out.size() < max_digits);
    return out;
}

}  // namespace

float HudDigits::draw_line(std::string_view glyphs, float x, float y, float d, const Rgba& color, float width,
                           float height) {
    if (record_texts && !glyphs.empty())
        texts.push_back({x, y, x + (4.0f * static_cast<float>(glyphs.size()) - 1.0f) * d, y + 5.0f * d, d,
                         std::string(glyphs), true});
    for (char g : glyphs) {
        const uint32_t glyph = g == '-' ? HUD_GLYPH_MINUS : g == '.' ? HUD_GLYPH_POINT : static_cast<uint32_t>(g - '0');
        draw_glyph(glyph, x, y, d, color, width, height);
        x += 4.0f * d;
    }
    return x;
}

float HudDigits::draw_unsigned(uint64_t value, float x, float y, float d, const Rgba& color, float width,
                               float height, uint32_t max_digits) {
    return draw_line(digit_glyphs(value, max_digits), x, y, d, color, width, height);
}

void HudDigits::draw_number(double value, float x, float y, float d, const Rgba& color, float width, float height) {
    double v = value;
    std::string glyphs;
    // The sign is taken from the value before cutting, so -0.000001 prints as "-0.00000".
    if (v < 0.0) {
        glyphs += '-';
        v = -v;
    }
    glyphs += digit_glyphs(whole_part(v), 12);
    glyphs += '.';
    // Each pass moves the next decimal in front of the point and prints it: for 12.375 v becomes
    // 3.75, 7.5, 5, 0, 0, giving "12.37500".
    for (int k = 0; k < 5; ++k) {
        v = (v - std::trunc(v)) * 10.0;
        glyphs += static_cast<char>('0' + whole_part(v) % 10);
    }
    draw_line(glyphs, x, y, d, color, width, height);
}

void HudDigits::build(const HudReadings& in) {
    rects.clear();
    texts.clear();
    const float w = float(std::max(in.width, 1u));
    const float h = float(std::max(in.height, 1u));
    const float d = hud_digit_size(in.height, in.ui_scale);
    const float x = 4.0f * d;
    const float y0 = std::isnan(in.top) ? 4.0f * d : std::max(4.0f * d, in.top);
    const double a = std::max(in.altitude_m, 0.0);
    const uint64_t thousands = std::min<uint64_t>(whole_part(a / 1000.0), 99999);
    // The limit of 999 stops rounding from spilling into the thousands: 12999.7 m reads 12 and
    // 999, not 12 and 1000. The metres carry no leading zeros, so 12005 m reads 12 and 5.
    const uint64_t metres = counter(std::fmod(a, 1000.0), 999);
    draw_unsigned(counter(in.fps, 99999), x, y0, d, FPS_COLOUR, w, h);
    // Glyphs are 5d high, so 6d leaves one dot between the lines of a pair; the steps of 7d and 8d
    // set the three pairs apart.
    draw_unsigned(counter(in.average_fps, 99999), x, y0 + 6.0f * d, d, AVERAGE_COLOUR, w, h);
    draw_unsigned(thousands, x, y0 + 13.0f * d, d, THOUSANDS_COLOUR, w, h);
    draw_unsigned(metres, x, y0 + 19.0f * d, d, METRES_COLOUR, w, h);
    draw_number(in.longitude_deg, x, y0 + 27.0f * d, d, LONGITUDE_COLOUR, w, h);
    draw_number(in.latitude_deg, x, y0 + 33.0f * d, d, LATITUDE_COLOUR, w, h);
}

Result<void> HudDigits::update(const gpu::Queue& queue, const HudReadings& in) {
    build(in);
    // The buffer is created for HUD_DIGITS_MAX_RECTS records, so max_rects must not be raised
    // above that. Rectangles beyond it are left out, starting from the last line.
    drawn = static_cast<uint32_t>(std::min<size_t>(rects.size(), max_rects));
    if (drawn == 0) return {};
    return queue.write_buffer_of(instances, 0, std::span<const RectInstance>(rects).first(drawn));
}

void HudDigits::draw(gpu::RenderPass& pass) const {
    if (!visible || drawn == 0) return;
    pass.set_pipeline(pipeline);
    pass.set_vertex_buffer(0, instances);
    // Six vertices, two triangles, for each rectangle.
    pass.draw(6, drawn);
}

}  // namespace vesk
