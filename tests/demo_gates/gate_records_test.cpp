/*
 * Checks how each gate's record is filled from environment variables: switches, folders, names and
 * numbers. Every test sets or clears variables through env::Override objects, calls from_env()
 * while they are alive and compares the fields. Text that cannot be used gives a default value and
 * does not turn the gate off.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/env.h"
#include "demo_gates/gate_records.h"

using namespace vesk;
using namespace vesk::demo_gates;

// The same process sees the switch on and then off, so from_env() has to read the variable at each
// call and must not keep an earlier answer.
TEST(GateRecords, SwitchIsOnForAnySetValueAndOffWhenUnset) {
    {
        // The block destroys this override before the next one for the same variable is made.
        env::Override on("VESK_BUILDPADTEST", "");
        EXPECT_TRUE(BuildPadGate::from_env().enabled);
    }
    env::Override off("VESK_BUILDPADTEST", std::nullopt);
    EXPECT_FALSE(BuildPadGate::from_env().enabled);
}

TEST(GateRecords, FolderComesFromItsVariableElseTheDefault) {
    env::Override folder("VESK_BUILDPADDIR", std::nullopt);
    EXPECT_EQ(BuildPadGate::from_env().dir, "works/screenshots/buildpadtest");
    env::Override set("VESK_FACTORYUIDIR", "");
    EXPECT_EQ(FactoryUiGate::from_env().dir, "");
    env::Override rel("VESK_ISRUDIR", "out/isru");
    EXPECT_EQ(IsruGate::from_env().dir, "out/isru");
}

// Case is ignored but nothing is trimmed or matched by prefix: "rocks" selects RockGround, while "
// rocks" and "f4x" fall back to Plain. The variant alone then decides the result's name and file.
TEST(GateRecords, HopFpVariantIsTheWholeValueInAnyCase) {
    struct Case { const char* value; HopFpVariant variant; const char* name; const char* file; };
    const Case cases[] = {
        {"ROCKS", HopFpVariant::RockGround, "ROCKGROUND_RESULT", "rockground_result.txt"},
        {"rocks", HopFpVariant::RockGround, "ROCKGROUND_RESULT", "rockground_result.txt"},
        {"F4", HopFpVariant::F4, "HOPFP_F4_RESULT", "hopfp_f4_result.txt"},
        {"f4x", HopFpVariant::Plain, "HOPFP_RESULT", "hopfp_result.txt"},
        {"", HopFpVariant::Plain, "HOPFP_RESULT", "hopfp_result.txt"},
        {" rocks", HopFpVariant::Plain, "HOPFP_RESULT", "hopfp_result.txt"},
    };
    for (const Case& c : cases) {
        env::Override v("VESK_HOPFP", c.value);
        const HopFpGate g = HopFpGate::from_env();
        EXPECT_TRUE(g.enabled) << c.value;
        EXPECT_EQ(g.variant, c.variant) << c.value;
        EXPECT_EQ(hop_fp_result_name(g.variant), c.name) << c.value;
        EXPECT_EQ(hop_fp_result_file(g.variant), c.file) << c.value;
    }
}

// Unlike the variant above, the kind is trimmed as well as matched in any case, so " Pad " gives 6
// just as "landingpad" does. "Build" shares kind 11 with "reactor" and differs only by the build
// flag.
TEST(GateRecords, PortWatchKindAndBuildFlag) {
    struct Case { const char* value; uint8_t kind; bool build; };
    const Case cases[] = {
        {" Pad ", 6, false}, {"Build", 11, true}, {"barracks", 11, false}, {"HQ", 0, false},
        {"mainbase", 0, false}, {"workshop", 3, false}, {"TessFactory", 4, false}, {"warehouse", 5, false},
        {"landingpad", 6, false}, {"plant", 7, false}, {"compressor", 8, false}, {"electrolyzer", 9, false},
        {"\tSabatier\n", 10, false}, {"reactor", 11, false}, {"", 11, false},
    };
    for (const Case& c : cases) {
        env::Override v("VESK_PORTWATCH", c.value);
        const PortWatch g = PortWatch::from_env();
        EXPECT_TRUE(g.enabled) << c.value;
        EXPECT_EQ(g.kind, c.kind) << c.value;
        EXPECT_EQ(g.build, c.build) << c.value;
    }
    // With the variable unset the kind is PORTWATCH_NO_KIND, not the 11 that "barracks" gets.
    env::Override unset("VESK_PORTWATCH", std::nullopt);
    EXPECT_FALSE(PortWatch::from_env().enabled);
    EXPECT_EQ(PortWatch::from_env().kind, PORTWATCH_NO_KIND);
}

// Only a whole number without spaces is taken, with an optional plus: "+20" gives 20, while " 7"
// and "7 " give the default 12. The default is no lower bound, since "5" stays 5.
TEST(GateRecords, PortWatchFrameCount) {
    struct Case { std::optional<std::string> value; uint64_t frames; };
    // Thirty nines are far beyond what a uint64_t holds, so overflow must also give 12 and not a
    // wrapped or clamped number.
    const Case cases[] = {
        {"+20", 20}, {"-3", 12}, {" 7", 12}, {"7 ", 12}, {std::string(30, '9'), 12},
        {"", 12}, {std::nullopt, 12}, {"5", 5}, {"x", 12},
    };
    for (const Case& c : cases) {
        env::Override v("VESK_PORTWATCHN", c.value);
        EXPECT_EQ(PortWatch::from_env().frames, c.frames) << c.value.value_or("(unset)");
    }
}

TEST(GateRecords, ColonyWatchPeriodAndShadowStressCount) {
    {
        env::Override p("VESK_COLONYWATCH_PERIOD", "abc");
        EXPECT_EQ(ColonyWatch::from_env().period_s, 240.0f);
    }
    {
        // 0.5 is exact in binary, so the float can be compared with plain equality.
        env::Override p("VESK_COLONYWATCH_PERIOD", "0.5");
        EXPECT_EQ(ColonyWatch::from_env().period_s, 0.5f);
    }
    {
        // An unreadable count costs only the count: the gate stays enabled and uses 4000.
        env::Override s("VESK_SHADOWSTRESS", "many");
        EXPECT_TRUE(ShadowStress::from_env().enabled);
        EXPECT_EQ(ShadowStress::from_env().count, 4000u);
    }
    env::Override s("VESK_SHADOWSTRESS", "+250");
    EXPECT_EQ(ShadowStress::from_env().count, 250u);
}

// One variable is enough to enable its gate inside the full set; the step and the seen flags are
// run state and must start cleared.
TEST(GateRecords, AllRecordsStartAtStepZeroWithFreshFlags) {
    env::Override on("VESK_LLMHOPTEST", "1");
    const GateRecords r = GateRecords::from_env();
    EXPECT_TRUE(r.llm_hop.enabled);
    EXPECT_EQ(r.llm_hop.step, 0u);
    EXPECT_FALSE(r.llm_hop.board_seen);
    EXPECT_FALSE(r.llm_hop.launch_seen);
    EXPECT_EQ(r.llm_hop.dir, "works/screenshots/llmhoptest");
}
