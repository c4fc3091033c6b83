/*
 * Reads the start-up environment variables into one record and answers the questions that the
 * menu-test value decides. from_env takes the variables one by one, and a missing or unusable
 * value leaves the field's default in most cases. The world switch is derived last because it
 * depends on fields filled earlier. The other methods read only `menu_test`.
 */
#include "app/state/startup_switches.h"

#include <algorithm>
#include <cmath>

#include "core/env.h"
#include "core/number_text.h"

namespace vesk {
namespace {

std::string text_or(std::string_view name, std::string_view fallback) {
    return env::get(name).value_or(std::string(fallback));
}

// All decimal digits with an optional "+", fitting in u64.
std::optional<uint64_t> slot_number(const std::string& s) {
    std::string_view v = s;
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    // An empty value or a lone "+" is not a number.
    if (v.empty() || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    uint64_t n = 0;
    for (char c : v) {
        auto d = static_cast<uint64_t>(c - '0');
        // Tested before multiplying, since the product could wrap. The largest value,
        // 18446744073709551615, passes at its last digit 5; a 6 there lowers the limit by one and
        // is refused.
        if (n > (UINT64_MAX - d) / 10) return std::nullopt;
        n = n * 10 + d;
    }
    return n;
}

}  // namespace

StartupSwitches StartupSwitches::from_env() {
    StartupSwitches s;
    // A NaN scale fails both comparisons and would survive a clamp: it counts as unparsable.
    if (auto rs = number_text::env_f32("VESK_RSCALE"); rs && !std::isnan(*rs)) s.render_scale = std::clamp(*rs, 0.3f, 1.0f);
    // No clamp, but a NaN or infinite altitude would poison every camera matrix: not set.
    if (auto alt = number_text::env_f64("VESK_ALT"); alt && std::isfinite(*alt)) s.altitude = alt;
    s.exit_after = env::get_u64("VESK_EXIT_AFTER");
    s.autoplay = env::flag("VESK_AUTOPLAY");
    s.ai_smoke = env::flag("VESK_AISMOKE") || env::flag("VESK_AIVSAI");
    s.menu_test = env::get("VESK_MENUTEST");
    s.connect = env::get("VESK_CONNECT");
    s.connect2 = env::get("VESK_CONNECT2");
    s.match_flag = env::flag("VESK_MATCH");
    s.perf_test = env::flag("VESK_PERFTEST");
    s.shadow_zoom = {env::flag("VESK_SHADOWZOOM"), text_or("VESK_SHADOWZOOMDIR", "works/screenshots/shadowzoom")};
    // Any value arms the march test; only the exact text "base" also sets `base`.
    if (auto m = env::get("VESK_MARCHTEST")) s.march_test = MarchSwitch{text_or("VESK_MARCHDIR", "works/screenshots/marchtest"), *m == "base"};
    if (env::flag("VESK_GATESTAND"))
        s.gate_stand = GateStandSwitch{text_or("VESK_GATEDIR", "works/screenshots/gatestand"), env::flag("VESK_GATEWATCH")};
    s.map_test = env::flag("VESK_MAPTEST");
    // The range is checked before narrowing, otherwise 258 would become 2.
    if (auto n = env::get_u64("VESK_LLMTEST"); n && *n >= 2 && *n <= 4) s.llm_test = static_cast<uint8_t>(*n);
    s.hq_perf = env::get("VESK_HQPERF");
    // `hq_perf` must be read before this line, as its presence alone turns the bus test on.
    s.bus_test = env::flag("VESK_BUSTEST") || s.hq_perf.has_value();
    s.save_test = env::flag("VESK_SAVETEST");
    s.workshop_test = {env::flag("VESK_WORKSHOPTEST"), text_or("VESK_WORKSHOPDIR", "works/screenshots/workshoptest")};
    s.pan_test = env::flag("VESK_PANTEST");
    s.fp_test = env::flag("VESK_FPTEST");
    s.frame_prof = env::flag("VESK_FRAMEPROF");
    s.no_interp = env::flag("VESK_NOINTERP");
    // NaN fails the comparison and becomes 0 like a negative value; without a parsed value the
    // default of 60 stays.
    if (auto ts = number_text::env_f64("VESK_TIMESCALE")) s.time_scale = *ts > 0.0 ? *ts : 0.0;
    s.time_of_day = number_text::env_f64("VESK_TOD");
    s.interp_dbg = env::flag("VESK_INTERP_DBG");

    if (auto v = env::get("VESK_SAVESHOT")) {
        // "7", "+7" and "007" all mean slot 7. Digits too large for 64 bits are taken as a path.
        if (auto slot = slot_number(*v)) s.save_shot = SaveShotSource{*slot};
        else s.save_shot = SaveShotSource{*v};
    }
    // Without the flag the slot stays unset, which keeps "not asked for" apart from slot 0.
    if (env::flag("VESK_GATEFP")) s.gate_fp_slot = env::get_u64("VESK_GATEFP").value_or(0);
    if (env::flag("VESK_LOADSLOT")) s.load_slot = env::get_u64("VESK_LOADSLOT").value_or(AUTOSAVE_SLOT);

    // Several of these switches have no field in the record, so they are tested by name. A new
    // switch that needs a world at the start must be added to this list.
    bool world_switch = false;
    for (auto name : {"VESK_HOPDEMO", "VESK_HOPFP", "VESK_BUILDPADTEST", "VESK_FUELTEST", "VESK_ISRUTEST",
                      "VESK_PORTWATCH", "VESK_FACTORYUI", "VESK_GATEFP", "VESK_SAVESHOT", "VESK_LOADSLOT",
                      "VESK_BARSTEST"})
        world_switch = world_switch || env::flag(name);
    s.world_at_start = s.autoplay || s.ai_smoke || world_switch;
    return s;
}

// An unset `menu_test` equals no text, so it gives 2 as well.
uint8_t StartupSwitches::save_menu_mode() const { return menu_test == "grant" ? 1 : 2; }

bool StartupSwitches::menu_test_grant() const { return menu_test == "grant"; }

bool StartupSwitches::storage_question_open() const { return menu_test == "files_no" || menu_test == "files_yes"; }

// Values must match exactly, case included; an unset or unknown one presses nothing.
std::optional<UiButton> StartupSwitches::menu_test_button() const {
    if (!menu_test) return std::nullopt;
    const std::string& v = *menu_test;
    if (v == "gfx") return UiButton::SettingsRenderScaleAuto;
    if (v == "play") return UiButton::MenuPlay;
    if (v == "exit") return UiButton::MenuExit;
    if (v == "grant") return UiButton::SettingsGrantAccess;
    if (v == "inertia") return UiButton::SettingsPanInertiaUp;
    if (v == "files_no") return UiButton::FilesAllowNo;
    if (v == "files_yes") return UiButton::FilesAllowYes;
    return std::nullopt;
}

}  // namespace vesk
