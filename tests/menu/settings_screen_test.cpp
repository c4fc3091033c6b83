// The settings screen: the column layout's numbers at 1080p and 720p, the stepper and its
// bar, the notes, the chosen shadow level, the shortened pack folder and an unknown tab.

#include "menu/settings_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "menu/font.h"

namespace vesk::menu {
namespace {

// Used both for the border of a chosen option and for the filled part of a stepper bar, so
// searches by this colour have to allow for either.
constexpr Rgba SELECTED{0.55f, 1.0f, 0.65f, 1.0f};
// The title's colour, which also frames the active tab.
constexpr Rgba SETTINGS_SCREEN_TITLE{0.35f, 0.85f, 1.0f, 1.0f};

// Colours are compared exactly, so a rectangle dimmed or brightened even slightly is left out.
std::vector<RectInstance> of_color(const UiCanvas& c, const Rgba& color) {
    std::vector<RectInstance> out;
    for (const RectInstance& r : c.rects)
        if (r.color == color) out.push_back(r);
    return out;
}

// Window fractions run from −1 to 1, so half the difference times the canvas width gives pixels.
float px_width(const UiCanvas& c, const RectInstance& r) { return (r.rect[2] - r.rect[0]) / 2.0f * c.width; }

// Returns null when the button is not registered. The pointer leads into the canvas's own list, so
// it must not be used after the next draw.
const UiRect* find(const UiCanvas& c, UiButton id) {
    for (const UiRect& r : c.buttons)
        if (r.id == id) return &r;
    return nullptr;
}

// The top border bar of a button drawn in the colour.
bool bordered(const UiCanvas& c, const UiRect& b, const Rgba& color) {
    // The border is a twentieth of the button's height but at least 2 px. Only the top bar is
    // looked for, which is enough to read the border's colour.
    const float t = std::max(0.05f * (b.y1 - b.y0), 2.0f);
    const RectInstance want = c.to_instance(b.x0, b.y0, b.x1, b.y0 + t, color);
    return std::ranges::any_of(c.rects, [&](const RectInstance& r) {
        for (int i = 0; i < 4; ++i)
            if (std::fabs(r.rect[i] - want.rect[i]) > 1e-5f) return false;
        return r.color == want.color;
    });
}

TEST(SettingsScreen, MetricsAt1080p) {
    const SettingsLayout l = settings_layout(1920, 1080, 1.0f, {});
    // These follow the height: 0.016·H, 0.085·H, H/150 and H/110, in that order.
    EXPECT_NEAR(l.pad, 17.28f, 1e-4);
    EXPECT_NEAR(l.rowh, 91.8f, 1e-4);
    EXPECT_NEAR(l.px, 7.2f, 1e-4);
    EXPECT_NEAR(l.tp, 9.818f, 1e-3);
    // The inner width leaves two margins of 48.6 and four paddings of 17.28 out of 1920: 1920 −
    // 97.2 − 69.12 = 1753.68.
    EXPECT_NEAR(l.IW, 1753.68f, 1e-3);
    EXPECT_NEAR(l.CW, 669.6f, 1e-3);
    EXPECT_NEAR(l.tw, 324.0f, 1e-4);
}

TEST(SettingsScreen, DisplayTabShrinksToFitAndTheBackButtonEndsAtTheBottom) {
    const SettingsLayout l = settings_layout(1920, 1080, 1.0f, {.quality = 0, .tab = 0});
    EXPECT_NEAR(l.F, 1438.24f, 0.01);
    EXPECT_NEAR(l.A, 913.68f, 1e-3);
    // The rows need F = 1438.24 but only A = 913.68 is there, so they are scaled by 913.68/1438.24
    // = 0.6353.
    EXPECT_NEAR(l.k, 0.6353f, 1e-4);
    EXPECT_NEAR(l.items[1].top, 148.78f, 0.01);
    EXPECT_NEAR(l.items[1].h, 41.99f, 0.01);
    EXPECT_EQ(l.items[l.items.size() - 2].h, 0.0f);  // the spacer gets nothing
    EXPECT_NEAR(l.items.back().top, 938.52f, 0.01);
    // The Back row shrinks with the rest, 91.8·0.6353 = 58.32, and ends exactly where the
    // available height does.
    EXPECT_NEAR(l.items.back().top + l.items.back().h, 996.84f, 0.01);
    UiCanvas c = UiCanvas::cpu_only();
    draw_settings(c, 1920, 1080, 0.0f, {.tab = 0});
    EXPECT_EQ(c.buttons.back().id, UiButton(UiButton::SettingsBack));
    EXPECT_NEAR(c.buttons.back().y0, 938.52f, 0.01);

    EXPECT_NEAR(settings_layout(1920, 1080, 1.0f, {.tab = 1}).F, 998.18f, 0.01);
    EXPECT_NEAR(settings_layout(1920, 1080, 1.0f, {.tab = 1}).k, 0.9154f, 1e-4);
    // The interface scale is limited: 3.0 must lay the tab out just as 1.2 does.
    EXPECT_NEAR(settings_layout(1920, 1080, 3.0f, {.tab = 1}).k, settings_layout(1920, 1080, 1.2f, {.tab = 1}).k, 0);
}

TEST(SettingsScreen, ControlsTabAt720pFitsWithTheSpacerTakingTheRest) {
    const SettingsLayout l = settings_layout(1280, 720, 1.0f, {.tab = 2});
    EXPECT_NEAR(l.F, 517.21f, 0.01);
    // The rows would fit 1.18 times over, but k stays at 1: spare height never enlarges them.
    EXPECT_EQ(l.k, 1.0f);
    // The spacer before Back takes what is left, 609.12 − 517.21 = 91.91, which pushes Back to the
    // bottom edge.
    EXPECT_NEAR(l.items[l.items.size() - 2].h, 91.91f, 0.01);
    EXPECT_NEAR(l.items.back().top, 603.36f, 0.01);
    EXPECT_NEAR(l.items.back().top + l.items.back().h, 664.56f, 0.01);
}

// The mouse page's heading is drawn at a seventh of its tall row; where that runs past the
// screen (1,350 px at 1280 × 800) it is drawn at the size that fits the inner width.
TEST(SettingsScreen, TheMouseHeadingFitsTheScreen) {
    constexpr Rgba SECTION{0.75f, 0.9f, 1.0f, 0.95f};
    // The first two windows are limited by the inner width and the last by the row height, so both
    // sides of the minimum below are used.
    for (const auto& [w, h] : {std::pair{1280u, 800u}, std::pair{640u, 400u}, std::pair{3000u, 700u}}) {
        const SettingsLayout l = settings_layout(w, h, 1.0f, {.tab = 2});
        const float natural = l.items[2].h / 7;
        // The heading is 16 characters, 6·16−1 = 95 cells wide, so IW/95 is the largest glyph that
        // stays inside.
        const float q = std::min(natural, l.IW / 95);
        UiCanvas c = UiCanvas::cpu_only();
        draw_settings(c, w, h, 0.0f, {.tab = 2});
        const auto heading = of_color(c, SECTION);
        ASSERT_FALSE(heading.empty()) << w;
        for (const RectInstance& r : heading) {
            // Adding 1 and halving turns a window fraction into a share of the width, which gives
            // pixels from the left edge.
            EXPECT_GE((r.rect[0] + 1) / 2 * w, (w - l.IW) / 2 - 0.05f) << w;
            EXPECT_LE((r.rect[2] + 1) / 2 * w, (w + l.IW) / 2 + 0.05f) << w;
        }
        // Starts from an inverted range, so the first rectangle sets both ends; the loop then
        // finds the heading's outer edges.
        float left = static_cast<float>(w), right = 0;
        for (const RectInstance& r : heading) {
            left = std::min(left, (r.rect[0] + 1) / 2 * w);
            right = std::max(right, (r.rect[2] + 1) / 2 * w);
        }
        // "УПРАВЛЕНИЕ МЫШЬЮ": 16 cells, its first and last glyphs lit in their outer columns.
        EXPECT_NEAR(right - left, 95 * q, 0.05f) << w;
        EXPECT_NEAR(left, l.cx - 47.5f * q, 0.05f) << w;
    }
    // On a wide screen the heading keeps its size.
    EXPECT_LT(95 * settings_layout(3000, 700, 1.0f, {.tab = 2}).items[2].h / 7,
              settings_layout(3000, 700, 1.0f, {.tab = 2}).IW);
}

TEST(SettingsScreen, StepperBarFollowsTheFraction) {
    UiCanvas c = UiCanvas::cpu_only();
    c.begin(1000, 800);
    // The row is centred on 500 and 400 wide, so it spans 300 to 700. Its two squares start nine
    // glyph cells below the top, under the caption: 100 + 36.
    draw_stepper(c, 500, 100, 400, 40, "A", "B", 0.0f, UiButton::SettingsVolFxDown, UiButton::SettingsVolFxUp,
                 SELECTED, {0.22f, 0.55f, 0.75f, 0.85f}, {0, 0, 0, 1}, 4, 1);
    EXPECT_TRUE(of_color(c, SELECTED).empty());  // an empty bar
    ASSERT_EQ(c.buttons.size(), 2u);
    EXPECT_FLOAT_EQ(c.buttons[1].x1, 700.0f);  // the plus square ends at the row's right edge
    EXPECT_FLOAT_EQ(c.buttons[0].y0, 100 + 9 * 4);

    // 575 ms is half way from 150 to 1000.
    UiCanvas t = UiCanvas::cpu_only();
    // Set before drawing, because the touch layout has the long-press stepper in the place where
    // the mouse page has its heading.
    t.touch_layout = true;
    // (575 − 150)/(1000 − 150) = 425/850 = 0.5. The inertia is set to 0 so that its own bar stays
    // empty and the single fill found is the long press.
    draw_settings(t, 1280, 720, 0.0f, {.tab = 2, .longpress_ms = 575, .pan_inertia_near = 0});
    const auto fills = of_color(t, SELECTED);
    ASSERT_EQ(fills.size(), 1u);
    const SettingsLayout l = settings_layout(1280, 720, 1.0f, {.tab = 2});
    const float b = std::max(l.items[2].h - 9 * l.px * l.k, 18.0f);
    // The bar is what remains of the column after two squares of side b and a gap of 0.18·b beside
    // each.
    const float bar = l.CW - 2 * (b + 0.18f * b);
    EXPECT_NEAR(px_width(t, fills[0]), bar / 2, 1e-2);
}

TEST(SettingsScreen, AutomaticFrameSizeCaptionAndTheNotesByRange) {
    UiCanvas c = UiCanvas::cpu_only();
    draw_settings(c, 1920, 1080, 0.0f, {.tab = 0, .render_scale = 0});
    const SettingsLayout l = settings_layout(1920, 1080, 1.0f, {.tab = 0});
    const PlacedItem& row = l.items[12];
    const float p = l.px * l.k;
    UiCanvas ref = UiCanvas::cpu_only();
    ref.begin(1920, 1080);
    // The row is drawn alone with the expected caption and an empty bar, then looked for inside
    // the full screen. The last argument is 0.85, the brightness the screen uses at time 0.
    draw_stepper(ref, l.cx, row.top, l.CW, std::max(row.h - 9 * p, 18.0f), "РАЗМЕР КАДРА", "ПОДБИРАЕТСЯ САМ", 0.0f,
                 UiButton::SettingsRenderScaleDown, UiButton::SettingsRenderScaleUp, SELECTED,
                 {0.22f, 0.55f, 0.75f, 0.85f}, {0.0f, 0.06f, 0.1f, 0.9f}, p, 0.7f + 0.3f * 0.5f);
    const auto same = [](const RectInstance& a, const RectInstance& b) { return a.rect == b.rect && a.color == b.color; };
    EXPECT_NE(std::search(c.rects.begin(), c.rects.end(), ref.rects.begin(), ref.rects.end(), same), c.rects.end());

    // The note changes at 60 and at 90. Testing both sides of each bound catches a comparison that
    // is off by one.
    EXPECT_NE(resolution_note(59), resolution_note(60));
    EXPECT_EQ(resolution_note(60), resolution_note(89));
    EXPECT_NE(resolution_note(89), resolution_note(90));
    EXPECT_EQ(resolution_note(1), resolution_note(59));
    // Level 3 reads the same note as level 2, in line with the next test, where it selects the
    // full-shadows button.
    EXPECT_EQ(shadow_note(3), shadow_note(2));
}

TEST(SettingsScreen, ShadowLevelThreeSelectsFull) {
    UiCanvas c = UiCanvas::cpu_only();
    draw_settings(c, 1920, 1080, 0.0f, {.tab = 0, .shadows = 3});
    const UiRect* full = find(c, UiButton::SettingsShadowsFull);
    const UiRect* blobs = find(c, UiButton::SettingsShadowsBlobs);
    // Stops the test if either button is missing, since both pointers are followed below.
    ASSERT_TRUE(full && blobs);
    EXPECT_TRUE(bordered(c, *full, SELECTED));
    EXPECT_FALSE(bordered(c, *blobs, SELECTED));
}

TEST(SettingsScreen, LongPackPathsShowTheirTail) {
    const float w = 300.0f, h = 60.0f;
    const float p1 = std::max(0.4f * h / 7, 1.2f);
    // The glyph is 0.4·60/7 = 3.43, so a character cell takes 20.57 px and 270/20.57 = 13.1 gives
    // room for 13 characters.
    const size_t c = static_cast<size_t>(std::floor(0.9f * w / (6 * p1)));
    const std::string exact(c, 'a');
    EXPECT_EQ(pack_label(exact, w, h), exact);
    // 5 + 13 + 5 = 23 characters, ten too many, so the label keeps an ellipsis and the last 12:
    // seven letters and the folder name with its slash.
    const std::string longer = "/mnt/" + std::string(c, 'b') + "/pack";
    const std::string shown = pack_label(longer, w, h);
    EXPECT_EQ(char_count(shown), c);
    EXPECT_TRUE(shown.starts_with("…"));
    // The ellipsis is one character but several bytes, so its byte size is skipped. The path
    // itself is plain ASCII, where bytes and characters agree.
    EXPECT_EQ(shown.substr(std::string("…").size()), longer.substr(longer.size() - (c - 1)));

    UiCanvas s = UiCanvas::cpu_only();
    const std::vector<PackChoice> packs{{longer, true}, {"/b", false}};
    draw_settings(s, 1920, 1080, 0.0f, {.quality = 1, .pack_status = "ПАК", .packs = packs, .tab = 0});
    ASSERT_TRUE(find(s, UiButton::SettingsPack1));
    // Two packs give buttons 0 and 1 only; a third must not be registered, as there is no pack
    // behind it.
    EXPECT_FALSE(find(s, UiButton::SettingsPack2));
    EXPECT_TRUE(bordered(s, *find(s, UiButton::SettingsPack0), SELECTED));
}

TEST(SettingsScreen, AnUnknownTabShowsTheDisplayRowsWithNoTabSelected) {
    UiCanvas c = UiCanvas::cpu_only();
    draw_settings(c, 1920, 1080, 0.0f, {.tab = 0});
    // Shows first that the check can see a selected tab, so that the negative results below mean
    // something.
    EXPECT_TRUE(bordered(c, *find(c, UiButton::SettingsTabGeneral), SETTINGS_SCREEN_TITLE));
    draw_settings(c, 1920, 1080, 0.0f, {.tab = 5});
    EXPECT_TRUE(find(c, UiButton::SettingsQualityLegacy));
    EXPECT_TRUE(find(c, UiButton::SettingsVsync));
    // The four tabs are still registered, only without the title-coloured border. The pointers are
    // followed directly, so a missing tab would crash the test.
    for (UiButton tab : {UiButton(UiButton::SettingsTabGeneral), UiButton(UiButton::SettingsTabAudio),
                         UiButton(UiButton::SettingsTabControls), UiButton(UiButton::SettingsTabExperimental)})
        EXPECT_FALSE(bordered(c, *find(c, tab), SETTINGS_SCREEN_TITLE));
}

TEST(SettingsScreen, RegistrationOrderOfTheSoundTab) {
    UiCanvas c = UiCanvas::cpu_only();
    // The empty window also shows that the list of buttons does not depend on there being room for
    // them.
    draw_settings(c, 0, 0, 0.0f, {.tab = 1});
    EXPECT_EQ(c.width, 1.0f);
    std::vector<UiButton> ids;
    for (const UiRect& r : c.buttons) ids.push_back(r.id);
    // Tabs come first, then the four volumes with down before up, and Back last. The whole list is
    // compared, so an added or missing button fails as well as a swapped one.
    const std::vector<UiButton> want = {UiButton::SettingsTabGeneral,   UiButton::SettingsTabAudio,
                                        UiButton::SettingsTabControls,  UiButton::SettingsTabExperimental,
                                        UiButton::SettingsVolMusicDown, UiButton::SettingsVolMusicUp,
                                        UiButton::SettingsVolWindDown,  UiButton::SettingsVolWindUp,
                                        UiButton::SettingsVolStepsDown, UiButton::SettingsVolStepsUp,
                                        UiButton::SettingsVolFxDown,    UiButton::SettingsVolFxUp,
                                        UiButton::SettingsBack};
    EXPECT_EQ(ids, want);
}

}  // namespace
}  // namespace vesk::menu
