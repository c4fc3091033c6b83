/*
 * Checks how StartupSwitches::from_env turns environment variables into settings. Each case builds
 * an Env, which unsets the listed switches and then sets its own, and calls from_env while that
 * Env is alive; the result is compared field by field or through the small query methods. The
 * environment is state shared by the whole process, so an Env has to outlive the from_env call it
 * serves. Tables of values cover clamping, malformed numbers, fallbacks and switches that
 * influence more than one field.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "core/env.h"
#include "app/state/startup_switches.h"

using namespace vesk;

namespace {

// Clears every switch the table reads, then applies the given values.
struct Env {
    // Override objects are held by pointer, so growth of the vector moves only pointers and leaves
    // the overrides themselves in place.
    std::vector<std::unique_ptr<env::Override>> overrides;
    explicit Env(std::initializer_list<std::pair<const char*, std::optional<std::string>>> values) {
        for (const char* name :
             {"VESK_RSCALE", "VESK_ALT", "VESK_EXIT_AFTER", "VESK_AUTOPLAY", "VESK_AISMOKE", "VESK_AIVSAI",
              "VESK_MENUTEST", "VESK_CONNECT", "VESK_CONNECT2", "VESK_MATCH", "VESK_PERFTEST", "VESK_SHADOWZOOM",
              "VESK_SHADOWZOOMDIR", "VESK_MARCHTEST", "VESK_MARCHDIR", "VESK_GATESTAND", "VESK_GATEDIR",
              "VESK_GATEWATCH", "VESK_MAPTEST", "VESK_LLMTEST", "VESK_BUSTEST", "VESK_HQPERF", "VESK_SAVETEST",
              "VESK_WORKSHOPTEST", "VESK_WORKSHOPDIR", "VESK_PANTEST", "VESK_FPTEST", "VESK_FRAMEPROF",
              "VESK_NOINTERP", "VESK_TIMESCALE", "VESK_TOD", "VESK_INTERP_DBG", "VESK_HOPDEMO", "VESK_HOPFP",
              "VESK_BUILDPADTEST", "VESK_FUELTEST", "VESK_ISRUTEST", "VESK_PORTWATCH", "VESK_FACTORYUI",
              "VESK_GATEFP", "VESK_SAVESHOT", "VESK_LOADSLOT", "VESK_BARSTEST"})
            overrides.push_back(std::make_unique<env::Override>(name, std::nullopt));
        // This must follow the clearing loop: a switch named here is overridden a second time, and
        // the later value is the one the test needs to be in force.
        for (auto& [name, value] : values) overrides.push_back(std::make_unique<env::Override>(name, value));
    }
};

}  // namespace

// Pins the values seen when no switch is present. Later tests rely on them as fallbacks, such as a
// render scale of 1, a time scale of 60 and save menu mode 2.
TEST(StartupSwitches, NothingSetOpensTheMenuWithDefaults) {
    Env e({});
    auto s = StartupSwitches::from_env();
    EXPECT_EQ(s.render_scale, 1.0f);
    EXPECT_FALSE(s.altitude.has_value());
    EXPECT_FALSE(s.exit_after.has_value());
    EXPECT_FALSE(s.world_at_start);
    EXPECT_EQ(s.time_scale, 60.0);
    EXPECT_FALSE(s.time_of_day.has_value());
    EXPECT_EQ(s.save_menu_mode(), 2);
    EXPECT_FALSE(s.menu_test_button().has_value());
    EXPECT_EQ(s.shadow_zoom.folder, "works/screenshots/shadowzoom");
    EXPECT_FALSE(s.shadow_zoom.armed);
    EXPECT_EQ(s.workshop_test.folder, "works/screenshots/workshoptest");
    EXPECT_FALSE(s.march_test.has_value());
    EXPECT_FALSE(s.gate_stand.has_value());
    EXPECT_FALSE(s.save_shot || s.gate_fp_slot || s.load_slot);
}

TEST(StartupSwitches, NumbersAndTheirDefaults) {
    struct Case {
        const char* rscale;
        float want_scale;
        const char* timescale;
        double want_timescale;
    };
    // Render scale is held between 0.3 and 1, so 0.1 becomes 0.3 and 2 becomes 1, while text and
    // NaN both give 1. Time scale has a floor of 0 and passes 120 through. Its two bad inputs
    // differ: "abc" falls back to 60, but "NaN" ends at 0.
    for (const Case& c : {Case{"0.1", 0.3f, "-5", 0.0}, Case{"abc", 1.0f, "0", 0.0}, Case{"0.5", 0.5f, "abc", 60.0},
                          Case{"2", 1.0f, "120", 120.0}, Case{"NaN", 1.0f, "NaN", 0.0}}) {
        Env e({{"VESK_RSCALE", c.rscale}, {"VESK_TIMESCALE", c.timescale}});
        auto s = StartupSwitches::from_env();
        EXPECT_EQ(s.render_scale, c.want_scale) << c.rscale;
        EXPECT_EQ(s.time_scale, c.want_timescale) << c.timescale;
    }
    // A leading plus sign is accepted for the exit count, so "+7" reads as 7.
    Env e({{"VESK_ALT", "30000000"}, {"VESK_EXIT_AFTER", "+7"}, {"VESK_TOD", "1.7"}});
    auto s = StartupSwitches::from_env();
    EXPECT_EQ(s.altitude, 30'000'000.0);  // no clamp here
    EXPECT_EQ(s.exit_after, 7u);
    EXPECT_EQ(s.time_of_day, 1.7);
    // Non-finite numbers are refused just like words. The outer Env still holds VESK_ALT at
    // 30000000 here, so the altitude is empty only because the inner Env replaces that value for
    // each pass.
    for (const char* bad : {"NaN", "inf", "-inf", "high"}) {
        Env alt({{"VESK_ALT", bad}});
        EXPECT_FALSE(StartupSwitches::from_env().altitude.has_value()) << bad;
    }
}

TEST(StartupSwitches, LlmTestNumber) {
    // Only 2, 3 and 4 are accepted. 300 does not fit in uint8_t and must give no value rather than
    // a wrapped one. The first pair spells out its type so that the braced pairs after it can be
    // converted to the same type.
    for (auto [value, want] : {std::pair<const char*, std::optional<uint8_t>>{"3", 3}, {"2", 2}, {"4", 4}, {"5", {}},
                               {"1", {}}, {"300", {}}, {"x", {}}}) {
        Env e({{"VESK_LLMTEST", value}});
        EXPECT_EQ(StartupSwitches::from_env().llm_test, want) << value;
    }
}

TEST(StartupSwitches, MenuTestValues) {
    struct Case {
        const char* value;
        uint8_t save_mode;
        bool grant;
        bool storage;
        std::optional<UiButton> button;
    };
    // Matching is case sensitive: "Grant" gives no button and leaves save mode at 2, whereas
    // "grant" selects mode 1 and the grant button. Both files_ values open the storage question
    // and differ only in the button pressed.
    for (const Case& c : {Case{"grant", 1, true, false, UiButton::SettingsGrantAccess},
                          Case{"Grant", 2, false, false, std::nullopt},
                          Case{"files_no", 2, false, true, UiButton::FilesAllowNo},
                          Case{"files_yes", 2, false, true, UiButton::FilesAllowYes},
                          Case{"gfx", 2, false, false, UiButton::SettingsRenderScaleAuto},
                          Case{"play", 2, false, false, UiButton::MenuPlay},
                          Case{"exit", 2, false, false, UiButton::MenuExit},
                          Case{"inertia", 2, false, false, UiButton::SettingsPanInertiaUp}}) {
        Env e({{"VESK_MENUTEST", c.value}});
        auto s = StartupSwitches::from_env();
        EXPECT_EQ(s.save_menu_mode(), c.save_mode) << c.value;
        EXPECT_EQ(s.menu_test_grant(), c.grant) << c.value;
        EXPECT_EQ(s.storage_question_open(), c.storage) << c.value;
        EXPECT_EQ(s.menu_test_button(), c.button) << c.value;
    }
}

TEST(StartupSwitches, StartupLoadsAndWorldStart) {
    {
        // Two loading switches share this Env, so the world_at_start check below does not tell
        // which of them caused it.
        Env e({{"VESK_LOADSLOT", ""}, {"VESK_GATEFP", "x"}});
        auto s = StartupSwitches::from_env();
        EXPECT_EQ(s.load_slot, 9u);
        // "x" is not a number, yet the switch still counts as present and selects slot 0.
        EXPECT_EQ(s.gate_fp_slot, 0u);
        EXPECT_TRUE(s.world_at_start);
    }
    {
        Env e({{"VESK_LOADSLOT", "3"}});
        EXPECT_EQ(StartupSwitches::from_env().load_slot, 3u);
    }
    // A value that parses as an unsigned 64-bit number is a slot; anything else is kept unchanged
    // as text. "+7" becomes 7, "-7" stays text because of its sign, and the twenty nines stay text
    // because they exceed the largest value, 18446744073709551615.
    for (auto [value, want] : {std::pair<const char*, SaveShotSource>{"7", uint64_t{7}},
                               {"+7", uint64_t{7}},
                               {"-7", std::string("-7")},
                               {"99999999999999999999", std::string("99999999999999999999")},
                               {"saves/a.tsave", std::string("saves/a.tsave")}}) {
        Env e({{"VESK_SAVESHOT", value}});
        auto s = StartupSwitches::from_env();
        EXPECT_EQ(s.save_shot, want) << value;
        EXPECT_TRUE(s.world_at_start);
    }
    // Every switch is tried alone, with the others unset by Env, so each one must start the world
    // by itself.
    for (const char* name : {"VESK_AUTOPLAY", "VESK_AISMOKE", "VESK_AIVSAI", "VESK_HOPDEMO", "VESK_BARSTEST",
                             "VESK_FACTORYUI", "VESK_PORTWATCH"}) {
        Env e({{name, ""}});
        EXPECT_TRUE(StartupSwitches::from_env().world_at_start) << name;
    }
    // VESK_AIVSAI has a second effect besides starting the world: it also turns on ai_smoke.
    Env smoke({{"VESK_AIVSAI", "1"}});
    EXPECT_TRUE(StartupSwitches::from_env().ai_smoke);
}

TEST(StartupSwitches, TestFoldersAndVariants) {
    // VESK_MARCHDIR is left unset while VESK_GATEDIR is given, so one folder shows its default and
    // the other its override. VESK_GATEWATCH and VESK_GATEDIR have no result of their own; they
    // surface as the watch and folder members of gate_stand.
    Env e({{"VESK_MARCHTEST", "base"},
           {"VESK_GATESTAND", ""},
           {"VESK_GATEWATCH", "1"},
           {"VESK_GATEDIR", "out/gates"},
           {"VESK_HQPERF", "hq"},
           {"VESK_SHADOWZOOM", "1"}});
    auto s = StartupSwitches::from_env();
    // ASSERT stops the test here when the optional is empty, since the next lines dereference it.
    ASSERT_TRUE(s.march_test.has_value());
    EXPECT_TRUE(s.march_test->base);
    EXPECT_EQ(s.march_test->folder, "works/screenshots/marchtest");
    ASSERT_TRUE(s.gate_stand.has_value());
    EXPECT_EQ(s.gate_stand->folder, "out/gates");
    EXPECT_TRUE(s.gate_stand->watch);
    EXPECT_TRUE(s.bus_test);  // VESK_HQPERF arms the bus test too
    EXPECT_EQ(s.hq_perf, "hq");
    EXPECT_TRUE(s.shadow_zoom.armed);
}
