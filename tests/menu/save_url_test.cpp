// The save-by-link page: the address line and its example, the tail of a long address, the
// fitted labels and the order of the three buttons.

#include "menu/save_url.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "menu/font.h"

namespace vesk::menu {
namespace {

// The shadow flag picks how the reference is drawn: a shadowed text has more rectangles in its
// run, so the wrong choice finds nothing.
bool save_url_has_text(const UiCanvas& c, std::string_view text, float x, float y, float p, const Rgba& color, bool shadow) {
    UiCanvas ref = UiCanvas::cpu_only();
    ref.begin(static_cast<uint32_t>(c.width), static_cast<uint32_t>(c.height));
    if (shadow) draw_shadowed_text(ref, text, x, y, p, color, {0.0f, 0.06f, 0.1f, 0.9f});
    else draw_text(ref, text, x, y, p, color);
    const auto same = [](const RectInstance& a, const RectInstance& b) {
        for (int i = 0; i < 4; ++i)
            if (std::fabs(a.rect[i] - b.rect[i]) > 1e-5f || a.color[i] != b.color[i]) return false;
        return true;
    };
    return !ref.rects.empty() &&
           std::search(c.rects.begin(), c.rects.end(), ref.rects.begin(), ref.rects.end(), same) != c.rects.end();
}

TEST(SaveUrl, EmptyAddressShowsTheExampleAndATypedOneItsCursor) {
    const SaveUrlLayout l = save_url_layout(1280, 720, 1.0f);
    // The address starts 0.4 of the field height in from its left edge and is centred on its
    // height, half of a seven-cell glyph above the middle.
    const float x = l.Fx + 0.4f * l.Fh;
    const float y = l.Fy + l.Fh / 2 - 3.5f * l.p;
    UiCanvas c = UiCanvas::cpu_only();
    draw_save_url(c, 1280, 720, 0.0f, "", "");
    // The example also carries the cursor but is dimmer than a typed address, so the colour tells
    // the two apart.
    EXPECT_TRUE(save_url_has_text(c, "HTTPS://…/SAVE.SAV_", x, y, l.p, {0.5f, 0.68f, 0.8f, 1.0f}, false));
    draw_save_url(c, 1280, 720, 0.0f, "x", "");
    EXPECT_TRUE(save_url_has_text(c, "x_", x, y, l.p, {0.88f, 0.97f, 1.0f, 1.0f}, false));
    EXPECT_EQ(address_line("x", l.p, 1000), "x_");
}

TEST(SaveUrl, ALongAddressShowsItsTailButNeverFewerThanEightCharacters) {
    // 20 characters of prefix, 179 letters and a final Z make 200, and the Z marks the true end of
    // the address.
    const std::string address = "https://example.org/" + std::string(179, 'a') + "Z";
    ASSERT_EQ(address.size(), 200u);
    const SaveUrlLayout l = save_url_layout(300, 900, 1.0f);
    // The inset of 0.4·Fh applies on both sides, so 0.8·Fh is taken from the width.
    const float room = l.Fw - 0.8f * l.Fh;
    const std::string shown = address_line(address, l.p, room);
    EXPECT_LT(shown.size(), address.size());
    EXPECT_TRUE(shown.ends_with("aZ_"));
    EXPECT_LE(text_width(shown, l.p), room);
    // Together with the check above, this pins the longest tail that fits: the line is within the
    // room, and one more character would pass it.
    EXPECT_GT(text_width(char_count(shown) + 1, l.p), room);  // one more would not fit
    // A field narrower than eight characters still shows eight.
    EXPECT_EQ(address_line(address, 10.0f, 5.0f), "aaaaaaZ_");
    // The cursor counts as one of the eight characters, so seven remain from the end of the
    // example.
    EXPECT_EQ(address_line("", 10.0f, 5.0f), "AVE.SAV_");
}

TEST(SaveUrl, ButtonsLeftToRightAndATooWideLabelFillsNinetyTwoPercent) {
    UiCanvas c = UiCanvas::cpu_only();
    // A narrow, tall window: button height follows the window's height, so the label is too wide
    // for its button.
    draw_save_url(c, 200, 1000, 0.0f, "", "");
    ASSERT_EQ(c.buttons.size(), 3u);
    EXPECT_EQ(c.buttons[0].id.number(), 32);
    EXPECT_EQ(c.buttons[1].id.number(), 33);
    EXPECT_EQ(c.buttons[2].id.number(), 31);
    EXPECT_LT(c.buttons[0].x1, c.buttons[1].x0);
    EXPECT_LT(c.buttons[1].x1, c.buttons[2].x0);
    const SaveUrlLayout l = save_url_layout(200, 1000, 1.0f);
    const float p0 = std::max(0.38f * l.Bh / 7, 1.2f);
    // Makes sure the label really has to shrink; otherwise the size computed below would not be
    // the one drawn.
    ASSERT_GT(text_width("ЗАГРУЗИТЬ", p0), 0.92f * l.B);
    // Nine letters are 6·9−1 = 53 cells wide, as the gap after the last one is not counted.
    // Dividing 0.92 of the button by 53 gives the glyph size, and half of that width, 0.46·B,
    // leads to the left edge.
    const float p = 0.92f * l.B / (6 * 9 - 1);
    EXPECT_NEAR(text_width("ЗАГРУЗИТЬ", p), 0.92f * l.B, 1e-4);
    EXPECT_TRUE(save_url_has_text(c, "ЗАГРУЗИТЬ", l.Rx + l.B / 2 - 0.46f * l.B, l.By + l.Bh / 2 - 3.5f * p, p,
                         {0.92f, 0.98f, 1.0f, 1.0f}, true));

    draw_save_url(c, 0, 0, 0.0f, "", "");
    EXPECT_EQ(c.width, 1.0f);
    EXPECT_EQ(c.buttons.size(), 3u);
}

}  // namespace
}  // namespace vesk::menu
