/*
 * Checks how environment switches and command-line arguments fill a WorldConfig, and when a
 * running game asks for new deposits or shows a notice. Most configuration cases go through
 * config_with, which clears the switches, sets one and returns the result of world_env_config. The
 * PlayingStart cases call plain functions with explicit arguments; the notice functions also
 * update a counter owned by the caller, so repeated calls give different answers. Bad input is
 * expected to leave a default or a bounded value, not an error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include <glm/geometric.hpp>

#include "app/frame/playing_start.h"
#include "app/world_start/world_config.h"
#include "core/env.h"

using namespace vesk;
using namespace vesk::app;

namespace {

// Every switch world_env_config reads, unset.
struct CleanEnv {
    // Has to be filled before a test adds its own override, so that the test's value is the one in
    // force.
    std::vector<std::unique_ptr<env::Override>> overrides;
    CleanEnv() {
        for (const char* n : {"VESK_BENCH", "VESK_AUTOPLAY", "VESK_SCALECMP", "VESK_MAPTEST", "VESK_PERSIDE", "VESK_VE",
                              "VESK_VE_LOW", "VESK_TREND_KM", "VESK_SLOPE_MAX", "VESK_MOLALON", "VESK_TERRAIN_BACKEND",
                              "VESK_FOCUS", "VESK_PERFTEST", "VESK_MARCHTEST", "VESK_SEED"})
            overrides.push_back(std::make_unique<env::Override>(n, std::nullopt));
    }
};

// Passing nullopt leaves the switch unset, which lets a case test the arguments alone. The default
// "--shot" argument fixes the seed, so cases about other switches do not depend on the clock.
WorldConfig config_with(const char* name, std::optional<std::string> value, std::vector<std::string> args = {"--shot"}) {
    CleanEnv clean;
    env::Override o(name, std::move(value));
    WorldConfig c;
    world_env_config(c, args);
    return c;
}

TEST(WorldConfig, PerSideParsing) {
    struct Case {
        const char* value;
        uint64_t per_side;
    };
    // A plus sign is allowed, but a minus sign, a leading space or a number too large for 64 bits
    // gives 0. Valid counts are capped, so 50000 becomes 20000.
    for (const Case& c : {Case{"+25", 25}, Case{"-1", 0}, Case{" 5", 0}, Case{"99999999999999999999", 0},
                          Case{"50000", 20000}, Case{"7", 7}, Case{"", 0}})
        EXPECT_EQ(config_with("VESK_PERSIDE", c.value).per_side, c.per_side) << c.value;
    // Two switches are needed together here, which config_with cannot set, so the steps are
    // written out.
    CleanEnv clean;
    env::Override bench("VESK_BENCH", "");
    env::Override zero("VESK_PERSIDE", "0");
    WorldConfig c;
    world_env_config(c, {});
    EXPECT_EQ(c.per_side, 0u);  // the explicit count comes after the bench population
}

TEST(WorldConfig, ReliefSwitchesRefuseInfinityAndNaN) {
    EXPECT_DOUBLE_EQ(config_with("VESK_VE", "3.5").relief.ve, 3.5);
    // Expected values come from a fresh TerrainParams, so a change of the defaults does not break
    // these lines.
    EXPECT_DOUBLE_EQ(config_with("VESK_VE", "inf").relief.ve, TerrainParams{}.ve);
    EXPECT_DOUBLE_EQ(config_with("VESK_VE_LOW", "nan").relief.ve_low, TerrainParams{}.ve_low);
    EXPECT_DOUBLE_EQ(config_with("VESK_TREND_KM", "1e3").relief.trend_km, 1000.0);
    EXPECT_DOUBLE_EQ(config_with("VESK_SLOPE_MAX", "-infinity").relief.slope_max_deg, 89.0);
    // Degrees become a fraction of a turn wrapped into 0 to 1: -90 / 360 = -0.25, which wraps to
    // 0.75, and 720 is two full turns and gives 0. NaN leaves 0.5.
    EXPECT_DOUBLE_EQ(config_with("VESK_MOLALON", "-90").relief.lon_offset, 0.75);
    EXPECT_DOUBLE_EQ(config_with("VESK_MOLALON", "720").relief.lon_offset, 0.0);
    EXPECT_DOUBLE_EQ(config_with("VESK_MOLALON", "NaN").relief.lon_offset, 0.5);
}

TEST(WorldConfig, BackendAndFocus) {
    EXPECT_TRUE(config_with("VESK_TERRAIN_BACKEND", "pack").pack_backend);
    // The backend name is compared with its exact case.
    EXPECT_FALSE(config_with("VESK_TERRAIN_BACKEND", "Pack").pack_backend);
    EXPECT_FALSE(config_with("VESK_TERRAIN_BACKEND", "").pack_backend);
    // Longitude comes first, then latitude. Longitude is measured from the z axis towards x, and
    // latitude is the arcsine of y, so the two checks below recover 10 and -5 degrees.
    const DVec3 f = config_with("VESK_FOCUS", " 10 , -5 ").focus;
    EXPECT_NEAR(std::atan2(f.x, f.z) * 180.0 / std::numbers::pi, 10.0, 1e-9);
    EXPECT_NEAR(std::asin(f.y) * 180.0 / std::numbers::pi, -5.0, 1e-9);
    // One bad side rejects the whole focus: a missing comma, a word, or a non-finite number each
    // give the default start, never a half-applied position.
    EXPECT_EQ(config_with("VESK_FOCUS", "10 -5").focus, DEFAULT_START);
    EXPECT_EQ(config_with("VESK_FOCUS", "10,x").focus, DEFAULT_START);
    EXPECT_EQ(config_with("VESK_FOCUS", "inf,5").focus, DEFAULT_START);
    EXPECT_EQ(config_with("VESK_FOCUS", "10,nan").focus, DEFAULT_START);
}

// Each side of the focus is trimmed of every Unicode white space character; other
// characters that only look blank are not trimmed.
TEST(WorldConfig, FocusSidesAreTrimmedOfEveryUnicodeSpace) {
    struct Space {
        const char* name;
        const char* text;
    };
    // From U+0085 on, each entry takes two or three bytes in UTF-8, so trimming has to recognise
    // whole characters rather than single bytes.
    const Space spaces[] = {
        {"tab", "\t"},           {"line feed", "\n"},       {"vertical tab", "\v"},
        {"form feed", "\f"},     {"carriage return", "\r"}, {"space", " "},
        {"U+0085", "\xC2\x85"},    {"U+00A0", "\u00A0"},      {"U+1680 ogham space mark", "\u1680"},
        {"U+2000", "\u2000"},    {"U+2001", "\u2001"},      {"U+2002", "\u2002"},
        {"U+2003", "\u2003"},    {"U+2004", "\u2004"},      {"U+2005", "\u2005"},
        {"U+2006", "\u2006"},    {"U+2007", "\u2007"},      {"U+2008", "\u2008"},
        {"U+2009", "\u2009"},    {"U+200A", "\u200A"},      {"U+2028", "\u2028"},
        {"U+2029", "\u2029"},    {"U+202F", "\u202F"},      {"U+205F", "\u205F"},
        {"U+3000", "\u3000"},
    };
    for (const auto& sp : spaces) {
        const std::string w = sp.text;
        // The space stands on both sides of each number and twice after the comma, so trimming
        // must repeat until no space is left.
        const DVec3 f = config_with("VESK_FOCUS", w + "10" + w + "," + w + w + "-5" + w).focus;
        EXPECT_NEAR(std::atan2(f.x, f.z) * 180.0 / std::numbers::pi, 10.0, 1e-9) << sp.name;
        EXPECT_NEAR(std::asin(f.y) * 180.0 / std::numbers::pi, -5.0, 1e-9) << sp.name;
    }
    // These stay attached to the 10, which then no longer parses as a number, so the default start
    // is used.
    for (const char* not_space : {"\u200B", "\u180E", "\uFEFF"})
        EXPECT_EQ(config_with("VESK_FOCUS", std::string(not_space) + "10,-5").focus, DEFAULT_START) << not_space;
}

TEST(WorldConfig, Seeds) {
    // The clock value is passed in, which makes the mixing repeatable and lets its exact result be
    // pinned.
    EXPECT_EQ(clock_seed(0x12345678), 16808490381724077149ull);
    EXPECT_EQ(config_with("VESK_SEED", std::nullopt, {"--shot", "x.png"}).seed, 42u);
    // An explicit seed wins over the fixed 42 that "--shot" would give.
    EXPECT_EQ(config_with("VESK_SEED", "+77", {"--shot"}).seed, 77u);
    EXPECT_EQ(config_with("VESK_PERFTEST", "", {}).seed, 42u);
    const WorldConfig a = config_with("VESK_SEED", std::nullopt, {});
    const WorldConfig b = config_with("VESK_SEED", std::nullopt, {});
    EXPECT_NE(a.seed, b.seed);  // two clock seeds
    // The argument must match as a whole; "--shotx" does not count as "--shot" and leaves the seed
    // to the clock.
    EXPECT_NE(config_with("VESK_SEED", std::nullopt, {"--shotx"}).seed, 42u);
}

TEST(PlayingStart, DepositRequestRadiusAndWhenItIsDue) {
    // The three results fit five times the altitude, held between 3000 and 60000 m: 50 rises to
    // 3000, 5000 passes, and 5000000 drops to 60000.
    EXPECT_EQ(regen_radius(10.0), 3000.0);
    EXPECT_EQ(regen_radius(1000.0), 5000.0);
    EXPECT_EQ(regen_radius(1e6), 60000.0);
    const DVec3 f(0.0, 0.0, 1.0);
    // First frame of a game: the anchor is (0, 0, 1) at 1 m.
    EXPECT_TRUE(regen_due(DEFAULT_START, 50.0, f, 1.0));
    EXPECT_FALSE(regen_due(f, 1000.0, f, 1000.0));
    EXPECT_TRUE(regen_due(f, 1700.0, f, 1000.0));   // zoom 1000 → 1700 m
    // Growth by half is still tolerated, while 1.7 times is not. Zooming in counts too, as the
    // next line shows with 590 / 1000 = 0.59.
    EXPECT_FALSE(regen_due(f, 1500.0, f, 1000.0));
    EXPECT_TRUE(regen_due(f, 590.0, f, 1000.0));
    const DVec3 moved = glm::normalize(f + DVec3(1800.0 / R, 0.0, 0.0));  // 0.36 · 5000 m
    // The altitude is unchanged, so only the 1800 m shift of the focus makes the request due.
    EXPECT_TRUE(regen_due(moved, 1000.0, f, 1000.0));
}

TEST(PlayingStart, RefusalAndReleaseNotices) {
    uint64_t seen = 0;
    std::optional<PlacementRefusal> r = PlacementRefusal{5, "НЕТ МЕСТА"};
    // The first call stores the refusal's number, 5, in seen; the same refusal then stays quiet on
    // later calls, so the player gets one notice instead of one per frame.
    EXPECT_EQ(refusal_notice(r, seen).value(), "СТРОЙКА ОТКЛОНЕНА: НЕТ МЕСТА");
    EXPECT_EQ(seen, 5u);
    EXPECT_FALSE(refusal_notice(r, seen).has_value());
    EXPECT_FALSE(refusal_notice(std::nullopt, seen).has_value());
    uint32_t released = 3;
    // The notice reports the increase since the last one, 7 - 3 = 4, and stores the new total so
    // that an unchanged count says nothing.
    EXPECT_EQ(release_notice(7, released).value(), "СИСТЕМА РАЗЖАЛА ЗАСТРЯВШИХ ТЕССАРИН: 4");
    EXPECT_EQ(released, 7u);
    EXPECT_FALSE(release_notice(7, released).has_value());
}

}  // namespace
