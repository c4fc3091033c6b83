/*
 * Checks the core helpers by small fixed examples: error results, saturating and NaN-aware
 * numbers, environment switches and the log. The two Result functions at the top feed the first
 * test. The environment and log tests change state that outlasts a call, so they put it back
 * through a scoped object or by hand before they end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/env.h"
#include "core/log.h"
#include "core/numeric.h"
#include "core/result.h"

using namespace vesk;

namespace {

Result<int> parse_positive(int v) {
    if (v <= 0) return failf("not positive: {}", v);
    return v;
}

Result<int> doubled(int v) {
    // Returns early with the inner error as it is: for -3 the text "doubling" is not added, which
    // is why the first test does not expect it.
    VESK_TRY(parse_positive(v));
    return with_context(parse_positive(v * 2), "doubling");
}

}  // namespace

TEST(Result, ChainsCausesOutermostFirst) {
    auto r = with_context(doubled(-3), "loading settings");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().to_string(), "loading settings: not positive: -3");
    // The braces give a message and its cause; each context call puts a new message in front, so
    // the last one added is printed first.
    Error e = Error{"read failed", {"disk gone"}}.context("open save").context("load slot 3");
    EXPECT_EQ(e.to_string(), "load slot 3: open save: read failed: disk gone");
    EXPECT_EQ(doubled(4).value(), 8);
}

TEST(Numeric, SaturatingCasts) {
    EXPECT_EQ(sat_cast<int32_t>(std::nan("")), 0);
    EXPECT_EQ(sat_cast<int32_t>(1e20), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(sat_cast<int32_t>(-1e20), std::numeric_limits<int32_t>::min());
    // The fraction is cut towards zero, not rounded: -2.9 gives -2, and 255.9 below gives 255,
    // which still fits a uint8_t.
    EXPECT_EQ(sat_cast<int32_t>(-2.9), -2);
    EXPECT_EQ(sat_cast<uint32_t>(-5.0f), 0u);
    EXPECT_EQ(sat_cast<uint64_t>(std::numeric_limits<double>::infinity()), std::numeric_limits<uint64_t>::max());
    // The int64_t maximum is about 9.22e18, so 9.3e18 is just past it and must clamp.
    EXPECT_EQ(sat_cast<int64_t>(9.3e18), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(sat_cast<uint8_t>(255.9f), 255);
}

TEST(Numeric, NanIgnoringMinMax) {
    float nan = std::nanf("");
    EXPECT_EQ(nmin(nan, 2.0f), 2.0f);
    EXPECT_EQ(nmin(2.0f, nan), 2.0f);
    EXPECT_EQ(nmax(nan, -1.0f), -1.0f);
    // With no number to prefer, NaN comes through.
    EXPECT_TRUE(std::isnan(nmin(nan, nan)));
    // The true sum is 0x100000010, which would wrap to 0x10 in 32 bits; likewise 3 - 5 would wrap
    // to a huge value instead of 0.
    EXPECT_EQ(sat_add<uint32_t>(0xFFFFFFF0u, 0x20u), 0xFFFFFFFFu);
    EXPECT_EQ(sat_sub<uint32_t>(3u, 5u), 0u);
}

TEST(Numeric, ShortestText) {
    struct Case { double v; const char* text; };
    // Large and small magnitudes are written out in full, without an exponent.
    for (auto c : {Case{250.0, "250"}, Case{0.1, "0.1"}, Case{-1.5, "-1.5"}, Case{1e20, "100000000000000000000"},
                   Case{1e-7, "0.0000001"}}) {
        EXPECT_EQ(shortest(c.v), c.text);
    }
    EXPECT_EQ(shortest(0.1f), "0.1");  // single precision prints its own shortest form
    EXPECT_EQ(shortest(std::nan("")), "NaN");
    EXPECT_EQ(shortest(-std::numeric_limits<double>::infinity()), "-inf");
    // fixed decimals are fmt's "{:.1f}", not "{:.1}"
    EXPECT_EQ(fmt::format("{:.1f}", 12.34), "12.3");
}

TEST(Env, ValidUnicodeRuleAndOverrides) {
    {
        env::Override o("VESK_TEST_SWITCH", std::string(""));
        EXPECT_TRUE(env::flag("VESK_TEST_SWITCH"));  // empty counts as on
        EXPECT_EQ(env::get("VESK_TEST_SWITCH"), "");
    }
    EXPECT_FALSE(env::flag("VESK_TEST_SWITCH"));
    {
        env::Override o("VESK_TEST_SWITCH", std::string("\xff\xfe"));
        EXPECT_FALSE(env::flag("VESK_TEST_SWITCH"));  // invalid UTF-8 reads as unset
        // Overrides nest: the inner one wins while it lives, and it is destroyed before the outer
        // one.
        env::Override inner("VESK_TEST_SWITCH", std::string("да"));
        EXPECT_EQ(env::get("VESK_TEST_SWITCH"), "да");
    }
    EXPECT_FALSE(env::is_valid_utf8("\xc0\xaf"));  // overlong
    EXPECT_FALSE(env::is_valid_utf8("\xed\xa0\x80"));  // surrogate
    EXPECT_TRUE(env::is_valid_utf8("ХОППЕР"));
}

TEST(Env, ReadOnceSwitchStillYieldsToOverrides) {
    EXPECT_FALSE(env::flag_once("VESK_TEST_ONCE"));
    {
        env::Override o("VESK_TEST_ONCE", std::string("1"));
        // An earlier read has already seen the switch unset, yet the override shows through, and
        // its end brings the first answer back.
        EXPECT_TRUE(env::flag_once("VESK_TEST_ONCE"));
    }
    EXPECT_FALSE(env::flag_once("VESK_TEST_ONCE"));
}

TEST(Env, UnsignedDecimal) {
    struct Case { const char* text; std::optional<unsigned long long> want; };
    // One leading plus is accepted; a minus, a second plus or a trailing space is not.
    // 18446744073709551616 is 2^64, one above the largest value, and gives no value rather than a
    // clamped one.
    for (auto c : {Case{"7200", 7200ull}, Case{"+7200", 7200ull}, Case{"", std::nullopt}, Case{"abc", std::nullopt},
                   Case{"-5", std::nullopt}, Case{"18446744073709551616", std::nullopt}, Case{"++1", std::nullopt},
                   Case{"12 ", std::nullopt}}) {
        env::Override o("VESK_TEST_NUM", std::string(c.text));
        EXPECT_EQ(env::get_u64("VESK_TEST_NUM"), c.want) << c.text;
    }
}

TEST(Log, CaptureSeesTargetsAndLevels) {
    log::Capture cap;
    log::target("vesk::test").info("ХОППЕР: тест ({})", 42);
    log::target("vesk::test").trace("hidden at the default level");
    EXPECT_TRUE(cap.contains("INFO vesk::test: ХОППЕР: тест (42)"));
    EXPECT_FALSE(cap.contains("hidden"));
}

// A line without arguments is written as it stands; one with arguments is formatted. Each level
// keeps its name, and a target's level decides what it writes.
TEST(Log, TargetWritesEachLevelAndKeepsPlainLines) {
    log::Capture cap;
    log::Target& t = log::target("vesk::test::levels");
    // The level belongs to the target and is put back below, so the change does not outlast this
    // test.
    const log::Level was = t.level();
    t.set_level(log::Level::trace);
    EXPECT_TRUE(t.should_log(log::Level::trace));
    t.trace("t {}", 1);
    t.debug("d {}", 2);
    t.warn("w {:.1f}", 2.26);
    t.error("e {}", "x");
    t.critical("c {}", 5);
    t.info("plain {} {{kept}}");
    const std::string text = "from a string {}";
    t.info(text);
    t.set_level(log::Level::warn);
    EXPECT_FALSE(t.should_log(log::Level::info));
    t.info("info below warn");
    t.set_level(was);
    // Comparing the whole list also proves that the info line sent at level warn was dropped.
    EXPECT_EQ(cap.lines(), (std::vector<std::string>{
                               "TRACE vesk::test::levels: t 1", "DEBUG vesk::test::levels: d 2",
                               "WARNING vesk::test::levels: w 2.3", "ERROR vesk::test::levels: e x",
                               "CRITICAL vesk::test::levels: c 5", "INFO vesk::test::levels: plain {} {{kept}}",
                               "INFO vesk::test::levels: from a string {}"}));
}
