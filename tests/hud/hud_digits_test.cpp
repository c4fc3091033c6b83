// The HUD number readouts, read back from their rectangle list: pixel size, counters, the
// altitude split, the five cut decimals of the coordinates, and the draw's gates.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "gpu/render_target.h"
#include "hud/hud_digits.h"

namespace vesk {
namespace {

constexpr uint32_t HUD_DIGITS_W = 640;
constexpr uint32_t HUD_DIGITS_H = 480;  // pixel size 2 at scale 1
constexpr float D = 2.0f;
constexpr float TOP = 8.0f;  // 4·d

// The glyph masks of the 3×5 font, five rows each, as one number.
const std::map<uint32_t, char> GLYPHS = {
    {0x75557, '0'}, {0x26227, '1'}, {0x71747, '2'}, {0x71717, '3'}, {0x55711, '4'}, {0x74717, '5'},
    {0x74757, '6'}, {0x71222, '7'}, {0x75757, '8'}, {0x75717, '9'}, {0x00700, '-'}, {0x00002, '.'},
};

// The line whose top is `line_y` (pixels), read glyph by glyph from the rectangles.
std::string read_line(const std::vector<RectInstance>& rects, float line_y) {
    // Collects one bit per rectangle, so every lit font pixel must be a rectangle of its own. The
    // map is sorted by glyph index, which gives the text from left to right whatever the order of
    // the rectangles.
    std::map<int, uint32_t> cells;  // glyph index → mask
    for (const RectInstance& r : rects) {
        const float x0 = (r.rect[0] + 1.0f) * 0.5f * HUD_DIGITS_W;
        const float y0 = (1.0f - r.rect[3]) * 0.5f * HUD_DIGITS_H;
        const int row = int(std::lround((y0 - line_y) / D));
        // A glyph has five rows; anything outside them belongs to another line.
        if (row < 0 || row > 4) continue;
        // The text starts 4·D = 8 px from the left, and a glyph advances four columns: three of
        // pixels and one of gap.
        const int col_all = int(std::lround((x0 - 4.0f * D) / D));
        const int glyph = col_all / 4;
        const int col = col_all % 4;
        // The top row goes into the highest hex digit and the left column into bit 4 of that
        // digit. Row 1, column 2 sets 1 << 12, for example. Blank glyphs leave no entry and so
        // vanish from the text.
        cells[glyph] |= (4u >> col) << (4 * (4 - row));
    }
    std::string out;
    for (const auto& [index, mask] : cells) {
        auto it = GLYPHS.find(mask);
        out += it == GLYPHS.end() ? '?' : it->second;
    }
    return out;
}

struct Lines {
    std::string fps, average, thousands, metres, longitude, latitude;
};

// Overrides size and top, so a test fills in only the readings. The lines start at 8, 20, 34, 46,
// 62 and 74 px, each five rows (10 px) high.
Lines readings(HudReadings in) {
    in.width = HUD_DIGITS_W;
    in.height = HUD_DIGITS_H;
    in.top = TOP;
    HudDigits h = HudDigits::cpu_only();
    h.build(in);
    return {read_line(h.rects, TOP), read_line(h.rects, TOP + 6 * D), read_line(h.rects, TOP + 13 * D),
            read_line(h.rects, TOP + 19 * D), read_line(h.rects, TOP + 27 * D), read_line(h.rects, TOP + 33 * D)};
}

TEST(HudDigits, PixelSize) {
    // 480 gives exactly 2 and 1080 gives 4.5, both the height over 240. Height 0 shows that 2 is
    // also the minimum.
    EXPECT_EQ(hud_digit_size(480, 1.0f), 2.0f);
    EXPECT_EQ(hud_digit_size(1080, 1.0f), 5.0f);  // round(4.5) away from zero
    EXPECT_EQ(hud_digit_size(0, 1.0f), 2.0f);
}

TEST(HudDigits, CountersAndAltitude) {
    // The rate is capped at five digits and the average is rounded, but the altitude is cut:
    // rounding 12999.7 would leave 1000 for the three-digit metres.
    Lines l = readings({.fps = 250000.0f, .average_fps = 59.6f, .altitude_m = 12999.7});
    EXPECT_EQ(l.fps, "99999");
    EXPECT_EQ(l.average, "60");
    EXPECT_EQ(l.thousands, "12");
    EXPECT_EQ(l.metres, "999");
    l = readings({.fps = -3.0f, .altitude_m = -50.0});
    EXPECT_EQ(l.fps, "0");
    EXPECT_EQ(l.thousands, "0");
    EXPECT_EQ(l.metres, "0");
}

TEST(HudDigits, CoordinatesShowFiveCutDecimals) {
    struct Case {
        double value;
        const char* shown;
    };
    // Decimals are cut, not rounded. The double nearest to 2.3 lies just below it and so shows
    // 2.29999, while the one for 45.1 lies just above. Negative zero must not show a minus.
    for (const Case c : {Case{-0.5, "-0.50000"}, Case{-0.0, "0.00000"}, Case{179.999999, "179.99999"},
                         Case{2.3, "2.29999"}, Case{10.7, "10.69999"}, Case{45.1, "45.10000"}}) {
        const Lines l = readings({.longitude_deg = c.value, .latitude_deg = -c.value});
        EXPECT_EQ(l.longitude, c.shown) << c.value;
    }
    EXPECT_EQ(readings({.latitude_deg = -12.25}).latitude, "-12.25000");
}

TEST(HudDigits, DrawsOnlyWhenVisibleAndNotEmpty) {
    gpu::Device& device = gpu::test::headless().device;
    gpu::Queue& queue = gpu::test::headless().queue;
    auto made = HudDigits::create(device, gpu::test::SmallTarget::FORMAT, 1);
    ASSERT_TRUE(made) << made.error().to_string();
    HudDigits h = std::move(*made);
    gpu::test::SmallTarget target;
    auto centre_of_first_pixel = [&] {
        const auto img = target.render([&](gpu::RenderPass& pass) { h.draw(pass); });
        return gpu::test::pixel(img, 9, 9);  // inside the top-left pixel of the "8" (d = 2, at 8..10)
    };
    ASSERT_TRUE(h.update(queue, {.width = 64, .height = 64, .fps = 8.0f, .top = 0.0f}));
    EXPECT_GT(h.drawn, 0u);
    EXPECT_FALSE(gpu::test::near(centre_of_first_pixel(), {0, 0, 0, 255}));
    h.visible = false;
    EXPECT_TRUE(gpu::test::near(centre_of_first_pixel(), {0, 0, 0, 255}));
    // Visible is restored first, so that only the zero count can stop this draw.
    h.visible = true;
    h.drawn = 0;
    EXPECT_TRUE(gpu::test::near(centre_of_first_pixel(), {0, 0, 0, 255}));
    h.release(device);
}

}  // namespace
}  // namespace vesk
