// The hopper cockpit overlay: its metrics, the controls of each layout in order, the touch hold
// buttons where the touch reader finds them, the pressed look, the camera tabs and label, the
// mode buttons; and the instruments' texts, colours and bars.

#include "menu/cockpit.h"

#include <algorithm>
#include <gtest/gtest.h>

#include "canvas_probe.h"
#include "menu/shapes.h"

namespace vesk::menu {
namespace {

using probe::near;

// The probe compares colours with ==, so these literals must equal the overlay's own to the last
// digit. LINK and GOOD differ only in red, 0.48 against 0.5, and cannot stand in for each other.
constexpr Rgba TITLE{0.84f, 0.97f, 1.0f, 1.0f};
constexpr Rgba LINK{0.48f, 1.0f, 0.7f, 1.0f};
constexpr Rgba GOOD{0.5f, 1.0f, 0.7f, 1.0f};
constexpr Rgba COOL{0.7f, 0.95f, 1.0f, 1.0f};
constexpr Rgba WARM{1.0f, 0.7f, 0.3f, 1.0f};
constexpr Rgba CLIMB_DOWN{1.0f, 0.66f, 0.4f, 1.0f};
constexpr Rgba THRUST{1.0f, 0.62f, 0.25f, 1.0f};
constexpr Rgba HOLD{0.6f, 0.85f, 0.95f, 1.0f};
constexpr Rgba EDGE{0.28f, 0.68f, 0.78f, 0.62f};

// Draws one overlay on a fresh CPU canvas, so that no GPU is needed and the counts of rectangles
// and buttons in a test come from this single set of inputs.
UiCanvas cockpit(uint32_t w, uint32_t h, const CockpitInputs& in) {
    UiCanvas c = UiCanvas::cpu_only();
    draw_hopper_cockpit(c, w, h, in);
    return c;
}

// Pins the layout in pixels at one ordinary size, then at a window small enough for the lower
// limits to take over.
TEST(Cockpit, MetricsAt1280x720AndAtTheMinimums) {
    const CockpitLayout l = cockpit_layout(1280, 720);
    EXPECT_TRUE(near(l.hdr, 51.84f, 1e-3f));
    EXPECT_TRUE(near(l.side, 25.2f, 1e-3f));
    EXPECT_TRUE(near(l.ln, 4.32f, 1e-3f));
    EXPECT_TRUE(near(l.top, 558.0f, 1e-3f));
    const UiCanvas c = cockpit(1280, 720, {});
    const auto tab = probe::button(c, UiButton::HopperCamNose);
    ASSERT_TRUE(tab);
    EXPECT_TRUE(near(tab->x1 - tab->x0, 144.1f, 0.01f) && near(tab->x0, 271.1f, 0.03f)) << tab->x0;
    const auto exit = probe::button(c, UiButton::FpExit);
    ASSERT_TRUE(exit);
    // The button ends at 1112.96 + 158.4 = 1271.36, which leaves 8.64 px to the window's right
    // edge, twice the line width of 4.32.
    EXPECT_TRUE(near(exit->x0, 1112.96f, 1e-2f) && near(exit->x1 - exit->x0, 158.4f, 1e-2f) &&
                near(exit->y1 - exit->y0, 36.0f, 1e-3f));

    // Scaling the 720-high values by 300/720 would give 21.6, 10.5 and 1.8 for the first three.
    // The larger results are floors, and as constants they can be compared exactly.
    const CockpitLayout s = cockpit_layout(300, 300);
    EXPECT_EQ(s.hdr, 48.0f);
    EXPECT_EQ(s.side, 22.0f);
    EXPECT_EQ(s.ln, 3.0f);
    EXPECT_EQ(s.tabh, 24.0f);
    const UiCanvas small = cockpit(300, 300, {});
    const auto e = probe::button(small, UiButton::FpExit);
    // The height is 0.85 of the 48 px header, so the button is taller here than the 36 px it has
    // in the larger window.
    EXPECT_TRUE(near(e->x1 - e->x0, 150.0f, 1e-3f) && near(e->y1 - e->y0, 40.8f, 1e-3f));
}

// Registration order is part of the contract: the touch layout keeps the nine ordinary controls in
// place and appends its five after them.
TEST(Cockpit, ControlsInOrder) {
    CockpitInputs in;
    EXPECT_EQ(probe::button_numbers(cockpit(1280, 720, in)), (std::vector<int>{12, 18, 19, 20, 21, 22, 54, 55, 56}));
    in.touch_layout = true;
    EXPECT_EQ(probe::button_numbers(cockpit(1280, 720, in)),
              (std::vector<int>{12, 18, 19, 20, 21, 22, 54, 55, 56, 13, 14, 15, 16, 17}));
}

// Drawing and touch reading are separate functions that must agree on the geometry. The test takes
// each rectangle the overlay registered and feeds points inside it to the reader, so moving the
// buttons in only one of the two fails here.
TEST(Cockpit, TouchButtonsSitWhereTheTouchReaderLooks) {
    CockpitInputs in;
    in.touch_layout = true;
    const UiCanvas c = cockpit(1280, 720, in);
    struct Case {
        UiButton id;
        float x, y;
    };
    // The four buttons form a cross. With sides of 68.4, up and down share the centre x 1065.6,
    // and left and right share the centre y 425.6.
    for (const Case& k : {Case{UiButton::HopperRcsUp, 1031.4f, 314.8f}, Case{UiButton::HopperRcsDown, 1031.4f, 468.0f},
                          Case{UiButton::HopperRollLeft, 954.8f, 391.4f}, Case{UiButton::HopperRollRight, 1108.0f, 391.4f}}) {
        const auto r = probe::button(c, k.id);
        ASSERT_TRUE(r);
        EXPECT_TRUE(near(r->x0, k.x, 0.05f) && near(r->y0, k.y, 0.05f)) << debug_text(k.id) << " " << r->x0 << "," << r->y0;
        EXPECT_TRUE(near(r->x1 - r->x0, 68.4f, 1e-3f));
        // The touch reader finds this very button at its centre and at its corners.
        const uint8_t rcs = k.id == UiButton::HopperRcsUp ? 1 : k.id == UiButton::HopperRcsDown ? 255 : 0;
        // Both results are bytes in which 255 stands for -1 wrapped to eight bits. It means down
        // for the first and left for the second, the same signs that `hold` takes as int8_t.
        const uint8_t roll = k.id == UiButton::HopperRollLeft ? 255 : k.id == UiButton::HopperRollRight ? 1 : 0;
        // The corner points are moved 0.01 px inwards so that rounding on the way to device
        // coordinates cannot put them outside the button.
        for (const auto& [px, py] : {std::pair{(r->x0 + r->x1) / 2, (r->y0 + r->y1) / 2}, std::pair{r->x0 + 0.01f, r->y0 + 0.01f},
                                     std::pair{r->x1 - 0.01f, r->y1 - 0.01f}}) {
            // Pixels count down from the top while device y runs up, hence the flipped sign. The
            // up button's centre (1065.6, 349.0) becomes about (0.665, 0.031).
            const glm::vec2 ndc{2 * px / 1280 - 1, 1 - 2 * py / 720};
            EXPECT_EQ(cockpit_touch_buttons(1280, 720, std::span(&ndc, 1)), (std::pair{rcs, roll})) << debug_text(k.id);
        }
    }
    const auto help = probe::button(c, UiButton::HopperHelp);
    // The help button's right edge, 1133.2 + 43.2 = 1176.4, lines up with that of the roll-right
    // button, 1108.0 + 68.4.
    EXPECT_TRUE(near(help->x0, 1133.2f, 0.05f) && near(help->y0, 73.4f, 0.05f) && near(help->x1 - help->x0, 43.2f, 1e-3f));
}

// A press changes only the picture. If the registered rectangle sank as well, a finger near the
// top edge would lose the button it had just pressed.
TEST(Cockpit, HeldButtonsSinkButStayRegisteredAtRest) {
    CockpitInputs in;
    in.touch_layout = true;
    const UiCanvas rest = cockpit(1280, 720, in);
    // The pair is RCS first and roll second, so this holds up and left and leaves down and right
    // at rest.
    in.hold = std::pair<int8_t, int8_t>{1, -1};
    const UiCanvas held = cockpit(1280, 720, in);
    EXPECT_EQ(held.buttons.size(), rest.buttons.size());
    for (size_t i = 0; i < held.buttons.size(); ++i) {
        EXPECT_EQ(held.buttons[i].x0, rest.buttons[i].x0);
        EXPECT_EQ(held.buttons[i].y0, rest.buttons[i].y0);
    }
    const Rgba pressed_top{0.12f, 0.46f, 0.56f, 0.98f};
    const Rgba rest_top{0.08f, 0.22f, 0.3f, 0.96f};
    EXPECT_EQ(probe::count_of(held, pressed_top), 2u);
    EXPECT_EQ(probe::count_of(held, rest_top), 2u);
    const auto up = probe::button(held, UiButton::HopperRcsUp);
    const auto left = probe::button(held, UiButton::HopperRollLeft);
    for (const auto& b : {*up, *left}) {
        bool found = false;
        // The x coordinate is enough to tell the two pressed faces apart, as the held buttons
        // start at 1031.4 and 954.8. The face must lie 3.42 px below its registered box, a
        // twentieth of the 68.4 px side.
        for (const auto& r : probe::rects(held))
            if (r.color == pressed_top && near(r.x0, b.x0, 1e-3f)) {
                EXPECT_TRUE(near(r.y0, b.y0 + 3.42f, 1e-3f));
                found = true;
            }
        EXPECT_TRUE(found);
    }
    EXPECT_EQ(probe::count_of(held, {0.4f, 1.0f, 0.9f, 0.1f}), 2u);
}

TEST(Cockpit, CameraTabsAndLabel) {
    CockpitInputs in;
    // Views count from zero while the label and the tabs count from one, so view 2 reads as camera
    // 3.
    in.view = 2;
    const UiCanvas c = cockpit(1280, 720, in);
    const CockpitLayout l = cockpit_layout(1280, 720);
    EXPECT_TRUE(probe::has_text(c, "CAM 3  КОРМА  LIVE", l.pxc, {0.42f, 0.9f, 1.0f, 0.94f}));
    // A glyph is seven dots high, so dividing by 7 turns a text height of 0.42 of the tab into a
    // dot size, which is then kept between 2 and 5.
    const float p = std::clamp(0.42f * l.tabh / 7, 2.0f, 5.0f);
    EXPECT_TRUE(probe::has_text(c, "3 КОРМА", p, {0.85f, 1.0f, 1.0f, 1.0f}));
    EXPECT_TRUE(probe::has_text(c, "1 НОС", p, {0.55f, 0.72f, 0.8f, 1.0f}));
    const auto selected = probe::first_of(c, {0.12f, 0.42f, 0.52f, 0.96f});
    const auto third = probe::button(c, UiButton::HopperCamRear);
    EXPECT_TRUE(selected && near(selected->x0, third->x0, 1e-3f));
    // The label's backing is two characters wider than for the nose camera.
    const auto box2 = probe::first_of(c, {0.01f, 0.04f, 0.06f, 0.72f});
    // КОРМА has five letters and НОС three. Each character takes six dots, five for the glyph and
    // one for the gap, so the difference is 2 × 6 = 12 dots.
    const auto box0 = probe::first_of(cockpit(1280, 720, {}), {0.01f, 0.04f, 0.06f, 0.72f});
    EXPECT_TRUE(near(box2->w() - box0->w(), 12 * l.pxc, 1e-3f));
    in.touch_layout = true;
    EXPECT_TRUE(probe::has_text(cockpit(1280, 720, in), "КОРМА", p, {0.85f, 1.0f, 1.0f, 1.0f}));
    // The search also finds a word inside a longer text, so the check above would pass with the
    // digit still drawn. This one proves that the touch layout leaves it out.
    EXPECT_FALSE(probe::has_text(cockpit(1280, 720, in), "3 КОРМА", p, {0.85f, 1.0f, 1.0f, 1.0f}));
}

TEST(Cockpit, AutoHorizonOnReadsTheSameInBothLayouts) {
    for (const bool touch : {false, true}) {
        CockpitInputs in;
        in.touch_layout = touch;
        in.auto_horizon = true;
        const UiCanvas c = cockpit(1280, 720, in);
        const CockpitLayout l = cockpit_layout(1280, 720);
        // A text of n characters is 6n − 1 dots wide, as the last has no gap after it. The row is
        // sized for 38 characters in the touch layout and 45 otherwise, which makes 227 and 269
        // dots.
        const float hp = std::min(l.pxp, (l.mw - 2 * l.pad) / (6.0f * (touch ? 38 : 45) - 1));
        // All three captions have 12 characters, hence 71 dots, so switching the mode does not
        // change the text size. The probe allows 0.138 px per edge at this width; a dot size wrong
        // by 0.01 would already shift the far end by about 0.7 px.
        const float p = std::min(hp, (l.bw - 0.5f * l.pad) / 71.0f);
        EXPECT_TRUE(probe::has_text(c, "ГОРИЗОНТ ВКЛ", p, LINK)) << touch;
        in.auto_horizon = false;
        EXPECT_TRUE(probe::has_text(cockpit(1280, 720, in), touch ? "АВТОГОРИЗОНТ" : "ГОРИЗОНТ [T]", p,
                                    {0.42f, 0.9f, 1.0f, 0.94f}));
    }
}

TEST(CockpitInstruments, PitchReadoutWordAndColour) {
    struct Case {
        float pitch;
        const char* readout;
        const char* word;
        Rgba colour;
    };
    // Pitch is in radians: 0.05 is 2.86°, -0.5 is -28.6° and 1.2 is 68.75°. The readout rounds to
    // whole degrees and drops the sign, so only the word and the colour tell up from down.
    for (const Case& k : {Case{0.05f, "3°", "ГОРИЗОНТ", GOOD}, Case{-0.5f, "29°", "НОС ВНИЗ", COOL},
                          Case{1.2f, "69°", "НОС ВВЕРХ", WARM}}) {
        EXPECT_EQ(pitch_readout(k.pitch), k.readout);
        EXPECT_EQ(attitude_word(k.pitch), k.word);
        EXPECT_EQ(pitch_colour(k.pitch), k.colour);
        CockpitInputs in;
        in.pitch = k.pitch;
        const UiCanvas c = cockpit(1280, 720, in);
        const CockpitLayout l = cockpit_layout(1280, 720);
        const float q = std::clamp(0.2f * l.box / 7, 3.0f, 7.0f);
        const float r = std::clamp(0.1f * l.box / 7, 1.8f, 3.4f);
        EXPECT_TRUE(probe::has_text(c, k.readout, q, k.colour)) << k.pitch;
        EXPECT_TRUE(probe::has_text(c, k.word, r, TITLE)) << k.pitch;
    }
    const CockpitLayout l = cockpit_layout(1280, 720);
    // A steep pitch stops the line at its lower limit, 558 − 5 × 4.32 = 536.4, and level flight
    // puts it at half the window's height.
    EXPECT_TRUE(near(horizon_y(l, 1.2f), l.top - 5 * l.ln, 1e-3f));
    EXPECT_TRUE(near(horizon_y(l, 0.0f), 360.0f, 1e-3f));
    // A window too low for the line's range: it sits at top − 5·ln and drawing does not fail.
    const CockpitLayout low = cockpit_layout(800, 100);
    // Confirms that this window really turns the range inside out, with its upper limit below its
    // lower one. Without that, the loop would not exercise the case.
    ASSERT_GT(low.hdr + 11 * low.pxc + 3 * low.ln, low.top - 5 * low.ln);
    for (const float p : {-1.0f, 0.0f, 1.0f}) EXPECT_EQ(horizon_y(low, p), low.top - 5 * low.ln);
    EXPECT_FALSE(cockpit(800, 100, {}).rects.empty());
}

TEST(CockpitInstruments, VerticalSpeedRow) {
    struct Case {
        float climb;
        const char* text;
        Rgba colour;
        Rgba arrow;  // none: a zero alpha
    };
    const Rgba none{0, 0, 0, 0};
    // Colour and arrow follow the climb itself, not the rounded text: 0.2 and 0.4 both read "+0",
    // yet only 0.4 counts as climbing. The sign also survives rounding, so -0.4 reads "-0".
    for (const Case& k : {Case{0.2f, "+0", TITLE, none}, Case{0.4f, "+0", GOOD, {0.45f, 1.0f, 0.65f, 1.0f}},
                          Case{-0.4f, "-0", CLIMB_DOWN, {1.0f, 0.6f, 0.3f, 1.0f}}}) {
        CockpitInputs in;
        in.climb = k.climb;
        const UiCanvas c = cockpit(1280, 720, in);
        const CockpitLayout l = cockpit_layout(1280, 720);
        // Five rows share the panel height left after the padding and the title. The value's dot
        // size follows the row height, with a floor of 2.4 and then a cap of 1.35 panel dots.
        const float rp = (l.ph - 2 * l.pad - 7.6f * l.pxp - 0.5f * l.pad) / 5;
        const float v = std::min(1.35f * l.pxp, std::max(2.4f, 0.62f * rp / 7));
        EXPECT_TRUE(probe::has_text(c, k.text, v, k.colour)) << k.climb;
        if (k.arrow[3] == 0.0f) {
            EXPECT_EQ(probe::count_of(c, {0.45f, 1.0f, 0.65f, 1.0f}) + probe::count_of(c, {1.0f, 0.6f, 0.3f, 1.0f}), 0u);
        } else {
            // An arrow is five bars. The count works because nothing else in the overlay uses
            // these two colours, so reusing one elsewhere would break it.
            EXPECT_EQ(probe::count_of(c, k.arrow), 5u) << k.climb;
        }
    }
}

TEST(CockpitInstruments, HeadingDistanceAndPadMark) {
    // Negative headings wrap into the circle, but rounding comes after the wrap, so 359.6 reads
    // "360" and not "0".
    EXPECT_EQ(heading_text(-10.0f), "350");
    EXPECT_EQ(heading_text(359.6f), "360");
    // The unit is chosen before rounding, so 999.6 stays in metres as "1000М". Likewise 99999 is
    // still below 100 km and keeps its decimal, giving "100.0КМ", while 150 km has none.
    EXPECT_EQ(distance_text(999.6), "1000М");
    EXPECT_EQ(distance_text(99999.0), "100.0КМ");
    EXPECT_EQ(distance_text(150000.0), "150КМ");
    // The mark depends on the bearing minus the heading: 45 − 123.4 = −78.4 is to the left, 46.6
    // to the right, 180 behind, and 6.6 counts as ahead.
    EXPECT_EQ(pad_mark(45.0f, 123.4f), '<');
    EXPECT_EQ(pad_mark(170.0f, 123.4f), '>');
    EXPECT_EQ(pad_mark(123.4f + 180.0f, 123.4f), 'V');
    EXPECT_EQ(pad_mark(130.0f, 123.4f), '^');
    EXPECT_EQ(pad_texts(PadFix{45.0f, 999.6}, 123.4f), (std::pair<std::string, std::string>{"< 45ГР", "1000М"}));
    EXPECT_EQ(pad_texts(std::nullopt, 0.0f), (std::pair<std::string, std::string>{"—", "НЕТ"}));
    const UiCanvas c = cockpit(1280, 720, {});
    const CockpitLayout l = cockpit_layout(1280, 720);
    const float rp = (l.ph - 2 * l.pad - 7.6f * l.pxp - 0.5f * l.pad) / 5;
    const float v = std::min(1.35f * l.pxp, std::max(2.4f, 0.62f * rp / 7));
    EXPECT_TRUE(probe::has_text(c, "—", v, EDGE));
    EXPECT_TRUE(probe::has_text(c, "НЕТ", std::max(0.8f * v, 2.0f), {0.5f, 0.66f, 0.74f, 1.0f}));
}

TEST(CockpitInstruments, EnginePanelFuelRcsAndThrottle) {
    const CockpitLayout l = cockpit_layout(1280, 720);
    const float el = std::max(0.85f * l.pxp, 2.0f);
    const float ev = std::max(l.pxp, 2.2f);
    struct Case {
        float fuel;
        Rgba colour;
        const char* status;
        Rgba status_colour;
    };
    // The warning starts strictly below 0.15: a tank at exactly that level still reads as normal,
    // though its gauge is already amber.
    for (const Case& k : {Case{0.15f, {1.0f, 0.74f, 0.32f, 1.0f}, "НОРМА", LINK},
                          Case{0.149f, {1.0f, 0.36f, 0.3f, 1.0f}, "! МАЛО ТОПЛИВА", THRUST},
                          Case{0.4f, {0.42f, 0.95f, 0.72f, 1.0f}, "НОРМА", LINK}}) {
        CockpitInputs in;
        in.fuel = k.fuel;
        const UiCanvas c = cockpit(1280, 720, in);
        EXPECT_TRUE(probe::has_text(c, k.status, el, k.status_colour)) << k.fuel;
        EXPECT_GE(probe::count_of(c, k.colour), 2u) << k.fuel;  // value text and the gauge's fill
    }
    struct Rcs {
        float rcs;
        const char* text;
        Rgba colour;
        size_t arrows;
    };
    // The dead band includes its edge, so 0.05 still reads as holding and 0.06 is the first value
    // shown as thrust.
    for (const Rcs& k : {Rcs{0.04f, "RCS ДЕРЖИТ", HOLD, 0}, Rcs{-0.04f, "RCS ДЕРЖИТ", HOLD, 0},
                         Rcs{0.05f, "RCS ДЕРЖИТ", HOLD, 0}, Rcs{0.06f, "RCS ВВЕРХ", GOOD, 5},
                         Rcs{-0.06f, "RCS ВНИЗ", CLIMB_DOWN, 5}}) {
        CockpitInputs in;
        in.rcs = k.rcs;
        in.climb = 0.0f;
        const UiCanvas c = cockpit(1280, 720, in);
        const auto at = probe::find_text(c, k.text, el, k.colour);
        ASSERT_TRUE(at) << k.rcs;
        // An arrow goes with a shifted text: its five bars precede it in the text's colour.
        const float ex = l.mg + 0.29f * l.pw + l.gap + 0.4f * l.pw + l.gap + l.pad;
        EXPECT_TRUE(near(at->x, k.arrows ? ex + 6 * el : ex, 1e-2f)) << k.rcs;
    }
    CockpitInputs full;
    // A throttle above 1 must be cut to full in the number, the scale and the bar alike;
    // unclamped, the fills would overrun their tracks.
    full.throttle = 1.3f;
    const UiCanvas c = cockpit(1280, 720, full);
    EXPECT_TRUE(probe::has_text(c, "100", ev, THRUST));
    const auto fill = probe::first_of(c, THRUST);  // the scale's fill comes first
    ASSERT_TRUE(fill);
    // A full scale covers the band from 0.17 to 0.87 of the control's height, not the whole of it.
    EXPECT_TRUE(near(fill->h(), 0.7f * l.th, 1e-2f) && near(fill->y0, l.ty + 0.17f * l.th, 1e-2f));
    // The engine panel's thrust bar is full too: a fill of the content's whole width.
    const float ew = (l.pw - 0.29f * l.pw - 0.4f * l.pw) - 2 * l.pad;
    size_t full_bars = 0;
    for (const auto& r : probe::rects(c)) full_bars += r.color == THRUST && near(r.w(), ew, 1e-2f) && near(r.h(), l.bh, 1e-3f);
    EXPECT_EQ(full_bars, 1u);
}

// Dragging maps the control's full height to 0..1, not the shorter band that the fill covers. The
// top of a full fill, 0.17 down, therefore gives 0.83, its foot gives 0.13, and only the control's
// upper edge gives 1.
TEST(CockpitInstruments, ThrottleSliderOverTheWholeScale) {
    const UiCanvas c = cockpit(1280, 720, {});
    const CockpitLayout l = cockpit_layout(1280, 720);
    const auto ndc = [](float y) { return 1.0f - 2.0f * y / 720.0f; };
    EXPECT_TRUE(near(*c.slider_fraction(UiButton::HopperThrottle, ndc(l.ty + 0.17f * l.th)), 0.83f, 1e-4f));
    EXPECT_TRUE(near(*c.slider_fraction(UiButton::HopperThrottle, ndc(l.ty + 0.87f * l.th)), 0.13f, 1e-4f));
    EXPECT_TRUE(near(*c.slider_fraction(UiButton::HopperThrottle, ndc(l.ty)), 1.0f, 1e-4f));
}

}  // namespace
}  // namespace vesk::menu
