// The shot's switches: output size, number lists, focus and pan, pre-steps, the detail window
// and the interface scale.

#include "app/shots/shot_switches.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "core/env.h"

namespace vesk::app {
namespace {

using Text = std::optional<std::string>;

// Sets out the rule for a requested size: each side must parse in full as an unsigned 32-bit
// number, and both must then reach 64. A failure on either side rejects the pair, so a good width
// is never combined with a substitute height.
TEST(ShotSceneSwitches, OutputSizeNeedsBothSidesAsPlainNumbersOfAtLeast64) {
    struct Case {
        Text width, height;
        std::optional<std::pair<uint32_t, uint32_t>> want;
    };
    const std::vector<Case> cases = {
        {"64", "64", std::pair{64u, 64u}},
        {"320", "200", std::pair{320u, 200u}},
        {"+800", "600", std::pair{800u, 600u}},  // a leading plus is accepted
        {"63", "200", std::nullopt},             // one side below 64
        {"320", "63", std::nullopt},
        {"320", std::nullopt, std::nullopt},  // a missing height
        {std::nullopt, "200", std::nullopt},
        {" 800", "600", std::nullopt},  // a leading blank
        {"800 ", "600", std::nullopt},
        {"-800", "600", std::nullopt},  // a sign "-"
        {"800", "", std::nullopt},
        {"4294967296", "600", std::nullopt},  // past u32
        {"4294967295", "64", std::pair{4294967295u, 64u}},
        {"8e2", "600", std::nullopt},
    };
    // The two inputs are streamed into the failure message because the assertion itself shows only
    // the resulting pairs, which would not tell one rejected row from another.
    for (const Case& c : cases)
        EXPECT_EQ(shot_size(c.width, c.height), c.want)
            << c.width.value_or("(unset)") << " x " << c.height.value_or("(unset)");
}

TEST(ShotSceneSwitches, OutputSizeReadsBothVariables) {
    {
        // The braces end the life of these overrides before the next block creates its own for the
        // same two variables, so no two cases overlap.
        env::Override w("VESK_SHOTW", "64"), h("VESK_SHOTH", "64");
        EXPECT_EQ(shot_size_from_env(), (std::pair{64u, 64u}));
    }
    {
        env::Override w("VESK_SHOTW", "800"), h("VESK_SHOTH", std::nullopt);
        EXPECT_EQ(shot_size_from_env(), std::nullopt);
    }
    {
        env::Override w("VESK_SHOTW", "800"), h("VESK_SHOTH", std::string("6\xff"));  // not valid text: unset
        EXPECT_EQ(shot_size_from_env(), std::nullopt);
    }
}

// Out-of-range values are refused, not wrapped: 255 is the last value that fits, and 256 gives no
// value where a plain cast would give 0. A sign without digits, or digits followed by a blank and
// more digits, fails as a whole.
TEST(ShotSceneSwitches, SmallIntegersFollowTheSameRule) {
    EXPECT_EQ(parse_u8("255"), 255);
    EXPECT_EQ(parse_u8("+7"), 7);
    EXPECT_EQ(parse_u8("256"), std::nullopt);
    EXPECT_EQ(parse_u8("-1"), std::nullopt);
    EXPECT_EQ(parse_u32("0"), 0u);
    EXPECT_EQ(parse_u32("+"), std::nullopt);
    EXPECT_EQ(parse_u32("1 2"), std::nullopt);
}

TEST(ShotSceneSwitches, NumberListsDropPiecesThatDoNotParse) {
    struct Case {
        std::string text;
        std::vector<double> numbers;
        std::optional<std::pair<double, double>> two;
    };
    // The text is split at commas, blanks around a piece are dropped, and empty or unparsable
    // pieces vanish. The pair is judged on what survives: "10,abc,20" has three pieces but two
    // numbers, so it counts as a pair, while "1,2,3" leaves three and gives none.
    const std::vector<Case> cases = {
        {"10,abc,20", {10.0, 20.0}, std::pair{10.0, 20.0}},
        {" 10 , 20 ", {10.0, 20.0}, std::pair{10.0, 20.0}},
        {"10", {10.0}, std::nullopt},  // one number changes nothing
        {"1,2,3", {1.0, 2.0, 3.0}, std::nullopt},
        {"", {}, std::nullopt},
        {",,-5.5,", {-5.5}, std::nullopt},
        {"1e2,-0.25", {100.0, -0.25}, std::pair{100.0, -0.25}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(number_list(c.text), c.numbers) << c.text;
        EXPECT_EQ(two_numbers(c.text), c.two) << c.text;
    }
}

TEST(ShotSceneSwitches, FocusAtDegreesIsTheUnitDirection) {
    struct Case {
        double lon, lat;
        DVec3 want;
    };
    // This is both sin 45° and cos 45°. The expected vectors follow x = sin(lon)·cos(lat), y =
    // sin(lat), z = cos(lon)·cos(lat); for longitude -90 and latitude 45 that is (-1·h, h, 0).
    const double h = std::sqrt(0.5);
    const std::vector<Case> cases = {
        {0.0, 0.0, {0.0, 0.0, 1.0}},
        {90.0, 0.0, {1.0, 0.0, 0.0}},
        {0.0, 90.0, {0.0, 1.0, 0.0}},
        {-90.0, 45.0, {-h, h, 0.0}},
        {180.0, -45.0, {0.0, -h, -h}},
    };
    for (const Case& c : cases) {
        const DVec3 f = focus_at_degrees(c.lon, c.lat);
        // A tolerance is needed because the cosine of 90 degrees, computed from a rounded pi,
        // comes out as a tiny non-zero number.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(f[i], c.want[i], 1e-12) << c.lon << "," << c.lat << " axis " << i;
    }
}

TEST(ShotSceneSwitches, PanMovesTheFocusEastAndNorthAlongTheGround) {
    // At longitude 0, latitude 0 east is +x and north +y; 1 km is 1000 / R radians.
    const DVec3 f{0.0, 0.0, 1.0};
    const DVec3 east = panned_focus(f, 1000.0, 0.0);
    // Since x and z lie in the equatorial plane, atan2 recovers the longitude gained, and
    // multiplying by R turns that angle back into metres along the ground.
    EXPECT_NEAR(std::atan2(east.x, east.z) * R, 1000.0, 1e-3);
    EXPECT_NEAR(east.y, 0.0, 1e-15);
    const DVec3 north = panned_focus(f, 0.0, -2000.0);
    // The sine of the latitude is y, so asin gives the angle moved north. The negative distance
    // checks that the same argument also pans south.
    EXPECT_NEAR(std::asin(north.y) * R, -2000.0, 1e-2);
    EXPECT_NEAR(north.x, 0.0, 1e-15);
    // Near the pole the reference axis changes, so east stays defined.
    const DVec3 pole = panned_focus(DVec3{0.0, 1.0, 0.0}, 500.0, 0.0);
    // The result must still be a unit direction. The distance is then the angle from the pole
    // times R; acos magnifies rounding when its argument is close to 1, so it can't be held to the
    // tighter limit used for the eastward pan.
    EXPECT_NEAR(glm::length(pole), 1.0, 1e-12);
    EXPECT_NEAR(std::acos(pole.y) * R, 500.0, 1e-2);
}

TEST(ShotSceneSwitches, PreStepCount) {
    struct Case {
        Text presteps;
        bool scale_cmp, demo;
        uint32_t want;
    };
    // Precedence, from the strongest: the scale comparison forces 0 even over an explicit 500,
    // then a value that parses is used as given, and otherwise the default is 8 for the demo and
    // 90 without it.
    const std::vector<Case> cases = {
        {std::nullopt, false, false, 90},
        {std::nullopt, false, true, 8},
        {"0", false, false, 0},   // 0 runs no tick
        {"0", false, true, 0},
        {"abc", false, false, 90},  // unparsable: the default
        {"abc", false, true, 8},
        {"-3", false, false, 90},
        {"+12", false, true, 12},
        {"500", true, false, 0},  // VESK_SCALECMP runs none at all
        {std::nullopt, true, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pre_step_count(c.presteps, c.scale_cmp, c.demo), c.want)
            << c.presteps.value_or("(unset)") << " scalecmp " << c.scale_cmp << " demo " << c.demo;
}

TEST(ShotSceneSwitches, DetailWindowOnlyOverThePacksTerrain) {
    EXPECT_TRUE(shot_builds_detail_window(true, false));
    EXPECT_FALSE(shot_builds_detail_window(true, true));    // VESK_NOWIN
    EXPECT_FALSE(shot_builds_detail_window(false, false));  // legacy terrain, even without VESK_NOWIN
    EXPECT_FALSE(shot_builds_detail_window(false, true));
}

TEST(ShotSceneSwitches, UiScaleParsedOrDefaultThenClamped) {
    struct Case {
        Text text;
        float fallback, want;
    };
    // Clamping to 0.5 .. 4 comes last and covers the fallback too, so a fallback of 0.2 yields
    // 0.5. "NaN" takes the fallback, whereas "-inf" is accepted as a number and ends at the lower
    // bound.
    const std::vector<Case> cases = {
        {std::nullopt, 1.0f, 1.0f},  {"2.5", 1.0f, 2.5f},       {"9", 1.0f, 4.0f},
        {"0.1", 1.0f, 0.5f},         {"abc", 1.4f, 1.4f},       {std::nullopt, 0.2f, 0.5f},
        {" 2", 1.0f, 1.0f},          {"NaN", 1.25f, 1.25f},     {"-inf", 1.0f, 0.5f},
    };
    for (const Case& c : cases) EXPECT_EQ(shot_ui_scale(c.text, c.fallback), c.want) << c.text.value_or("(unset)");
}

TEST(ShotSceneSwitches, AsciiLowerLeavesOtherLettersAlone) {
    EXPECT_EQ(ascii_lower("Cliff-Rear"), "cliff-rear");
    EXPECT_EQ(ascii_lower("HOPPER"), "hopper");
    // In UTF-8 each byte of a Cyrillic letter is 0x80 or higher, so lower-casing just the bytes A
    // to Z can't damage one.
    EXPECT_EQ(ascii_lower("ЦЕХ-Bars"), "ЦЕХ-bars");
}

}  // namespace
}  // namespace vesk::app
