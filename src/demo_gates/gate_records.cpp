/*
 * Builds the gates' starting records from environment variables and holds the clock that paces
 * their steps. Most records get their switch and picture folder from one shared template, and some
 * then read extra settings, often out of the switch variable's own value. Small text helpers make
 * those values tolerant of letter case and, in places, of blanks. Once the records exist, the
 * clock and the note of the model's commands are what change them here.
 */
#include "demo_gates/gate_records.h"

#include <array>
#include <utility>

#include "core/env.h"
#include "core/number_text.h"
#include "core/stream_line.h"

namespace vesk::demo_gates {

// Elapsed grows during a pause too, so a step's timeout includes its pauses. The frame that uses
// up the pause still returns false: with pause 0.05 and dt 0.03 the pause goes to 0.02, then to
// -0.01, and the step first runs on the third frame.
bool gate_clock(GateCommon& g, float dt) {
    g.elapsed += dt;
    if (g.pause > 0.0f) {
        g.pause -= dt;
        return false;
    }
    return true;
}

namespace {

// Changes A to Z only, whatever the locale; bytes of non-ASCII text pass through unchanged.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

// Compares characters directly because std::isspace is undefined for a negative char, which a
// non-ASCII byte can be.
bool ascii_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The result is a view into the caller's text and must not outlive it; text of blanks alone gives
// an empty view.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && ascii_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && ascii_blank(s.back())) s.remove_suffix(1);
    return s;
}

// Gate must derive from GateCommon. The folder is filled in even when the gate is off, and fields
// not set here keep their defaults.
template <class Gate>
Gate common_from_env(std::string_view enable_var, std::string_view folder_var, std::string_view fallback) {
    Gate g;
    g.enabled = gate_switch(enable_var);
    g.dir = gate_folder(folder_var, fallback);
    return g;
}

}  // namespace

bool gate_switch(std::string_view enable_var) { return env::get(enable_var).has_value(); }

std::string gate_folder(std::string_view folder_var, std::string_view fallback) {
    return env::get(folder_var).value_or(std::string(fallback));
}

// Blanks are not trimmed here, so "ROCKS" selects RockGround but " rocks" falls to Plain, as does
// a bare "1".
HopFpVariant hop_fp_variant(std::string_view value) {
    const std::string v = ascii_lower(value);
    if (v == "rocks") return HopFpVariant::RockGround;
    if (v == "f4") return HopFpVariant::F4;
    return HopFpVariant::Plain;
}

std::string_view hop_fp_result_name(HopFpVariant v) {
    // Plain leaves the switch for the shared return, so a value outside the enum would also get
    // the plain name. The file name below is chosen the same way; a new variant needs a case in
    // both.
    switch (v) {
        case HopFpVariant::RockGround: return "ROCKGROUND_RESULT";
        case HopFpVariant::F4: return "HOPFP_F4_RESULT";
        case HopFpVariant::Plain: break;
    }
    return "HOPFP_RESULT";
}

std::string_view hop_fp_result_file(HopFpVariant v) {
    switch (v) {
        case HopFpVariant::RockGround: return "rockground_result.txt";
        case HopFpVariant::F4: return "hopfp_f4_result.txt";
        case HopFpVariant::Plain: break;
    }
    return "hopfp_result.txt";
}

HopFpGate HopFpGate::from_env() {
    auto g = common_from_env<HopFpGate>("VESK_HOPFP", "VESK_HOPFPDIR", "works/screenshots/hopfp");
    // The variable is both switch and variant: setting it to "f4" turns the gate on and picks F4.
    if (auto v = env::get("VESK_HOPFP")) g.variant = hop_fp_variant(*v);
    return g;
}
HopNetGate HopNetGate::from_env() {
    return common_from_env<HopNetGate>("VESK_HOPNETTEST", "VESK_HOPNETDIR", "works/screenshots/hopnettest");
}
LlmHopGate LlmHopGate::from_env() {
    return common_from_env<LlmHopGate>("VESK_LLMHOPTEST", "VESK_LLMHOPDIR", "works/screenshots/llmhoptest");
}
SaveGate SaveGate::from_env() {
    return common_from_env<SaveGate>("VESK_SAVETEST", "VESK_SAVEDIR", "works/screenshots/savetest");
}
BuildPadGate BuildPadGate::from_env() {
    return common_from_env<BuildPadGate>("VESK_BUILDPADTEST", "VESK_BUILDPADDIR", "works/screenshots/buildpadtest");
}
FactoryUiGate FactoryUiGate::from_env() {
    return common_from_env<FactoryUiGate>("VESK_FACTORYUI", "VESK_FACTORYUIDIR", "works/screenshots/factoryui");
}
BarsGate BarsGate::from_env() {
    return common_from_env<BarsGate>("VESK_BARSTEST", "VESK_BARSDIR", "works/screenshots/barstest");
}
FuelGate FuelGate::from_env() {
    return common_from_env<FuelGate>("VESK_FUELTEST", "VESK_FUELDIR", "works/screenshots/fueltest");
}
IsruGate IsruGate::from_env() {
    return common_from_env<IsruGate>("VESK_ISRUTEST", "VESK_ISRUDIR", "works/screenshots/isrutest");
}

FpTestGate FpTestGate::from_env() {
    FpTestGate g;
    g.enabled = gate_switch("VESK_FPTEST");
    g.dir = "works/screenshots/fptest";
    // An enabled gate starts at step 0; otherwise the step itself says off, so code looking at the
    // step alone also sees an idle gate.
    g.step = g.enabled ? 0 : FPTEST_OFF;
    return g;
}

// Several names share a kind: " Pad " is trimmed and lowered to "pad" and gives 6, the same as
// "landingpad". The whole word must match, and an unknown or empty value gives PORTWATCH_NO_KIND.
uint8_t portwatch_kind(std::string_view value) {
    static constexpr std::array<std::pair<std::string_view, uint8_t>, 14> NAMES = {{
        {"hq", 0}, {"mainbase", 0}, {"workshop", 3}, {"fabricator", 3}, {"factory", 4},
        {"tessfactory", 4}, {"warehouse", 5}, {"pad", 6}, {"landingpad", 6}, {"plant", 7},
        {"fuelplant", 7}, {"compressor", 8}, {"electrolyzer", 9}, {"sabatier", 10},
    }};
    const std::string v = ascii_lower(trimmed(value));
    for (const auto& [name, kind] : NAMES)
        if (v == name) return kind;
    return PORTWATCH_NO_KIND;
}

bool portwatch_build(std::string_view value) { return ascii_lower(trimmed(value)) == "build"; }

PortWatch PortWatch::from_env() {
    auto g = common_from_env<PortWatch>("VESK_PORTWATCH", "VESK_PORTWATCHDIR", "works/screenshots/portwatch");
    if (auto v = env::get("VESK_PORTWATCH")) {
        g.kind = portwatch_kind(*v);
        // The value "build" is no building name, so it leaves kind at PORTWATCH_NO_KIND and sets
        // only this flag.
        g.build = portwatch_build(*v);
    }
    g.frames = env::get_u64("VESK_PORTWATCHN").value_or(PORTWATCH_DEFAULT_FRAMES);
    return g;
}

ColonyWatch ColonyWatch::from_env() {
    auto g = common_from_env<ColonyWatch>("VESK_COLONYWATCH", "VESK_COLONYWATCHDIR", "works/screenshots/colonywatch");
    g.period_s = number_text::env_f32("VESK_COLONYWATCH_PERIOD").value_or(COLONYWATCH_DEFAULT_PERIOD_S);
    return g;
}

ShadowStress ShadowStress::from_env() {
    auto g = common_from_env<ShadowStress>("VESK_SHADOWSTRESS", "VESK_SHADOWSTRESSDIR", "works/screenshots/shadowstress");
    // The switch variable doubles as the unit count; when no number can be read from it, the gate
    // is still on and uses the default.
    g.count = env::get_u64("VESK_SHADOWSTRESS").value_or(SHADOWSTRESS_DEFAULT_COUNT);
    return g;
}

LlmTestDriver LlmTestDriver::from_env() {
    LlmTestDriver d;
    // The range is checked on the full 64-bit number before narrowing; cast first, 258 would
    // become 2 and pass as a mode. Outside 2 to 4 the driver stays off with mode 0.
    if (const auto v = env::get_u64("VESK_LLMTEST"); v && *v >= 2 && *v <= 4) {
        d.enabled = true;
        d.mode = static_cast<uint8_t>(*v);
    }
    return d;
}

GateStand GateStand::from_env() {
    auto g = common_from_env<GateStand>("VESK_GATESTAND", "VESK_GATEDIR", "works/screenshots/gatestand");
    // The watch variable alone does nothing: the stand itself must be on as well.
    g.watch = g.enabled && gate_switch("VESK_GATEWATCH");
    return g;
}

PerfGate PerfGate::from_env() {
    PerfGate g;
    g.enabled = env::flag("VESK_PERFTEST");
    return g;
}

// The records for which no call appears here keep their member defaults.
GateRecords GateRecords::from_env() {
    GateRecords r;
    r.save = SaveGate::from_env();
    r.hop_net = HopNetGate::from_env();
    r.llm_hop = LlmHopGate::from_env();
    r.hop_fp = HopFpGate::from_env();
    r.build_pad = BuildPadGate::from_env();
    r.factory_ui = FactoryUiGate::from_env();
    r.bars = BarsGate::from_env();
    r.fuel = FuelGate::from_env();
    r.isru = IsruGate::from_env();
    r.port_watch = PortWatch::from_env();
    r.colony_watch = ColonyWatch::from_env();
    r.shadow_stress = ShadowStress::from_env();
    r.llm_test = LlmTestDriver::from_env();
    r.gate_stand = GateStand::from_env();
    r.fp_test = FpTestGate::from_env();
    r.perf = PerfGate::from_env();
    r.bus = BusTestGate::from_env();
    r.workshop = WorkshopGate::from_env();
    return r;
}

}  // namespace vesk::demo_gates

namespace vesk::demo_gates {

// The flags are only ever raised here, so a repeated command prints its line again but changes
// nothing else. Other commands leave no trace.
void LlmHopGate::note_model_command(uint8_t side, const Command& command) {
    if (side != 0 || !enabled) return;
    if (std::holds_alternative<cmd::HopperBoard>(command)) {
        board_seen = true;
        write_stderr_line("LLMHOPTEST MODEL_TOOL: hopper_board принят из ответа модели");
    } else if (std::holds_alternative<cmd::HopperLaunch>(command)) {
        launch_seen = true;
        write_stderr_line("LLMHOPTEST MODEL_TOOL: hopper_launch принят из ответа модели");
    }
}

}  // namespace vesk::demo_gates

namespace vesk::demo_gates {

BusTestGate BusTestGate::from_env() {
    BusTestGate g;
    g.hq_perf = env::get("VESK_HQPERF");
    // Either variable turns the gate on; a label in hq_perf is enough by itself and also marks the
    // run as HQPERF.
    g.enabled = gate_switch("VESK_BUSTEST") || g.hq_perf.has_value();
    g.step = g.enabled ? 0 : BUSTEST_OFF;
    g.dir = "works/bustest";
    return g;
}

WorkshopGate WorkshopGate::from_env() {
    return common_from_env<WorkshopGate>("VESK_WORKSHOPTEST", "VESK_WORKSHOPDIR", "works/screenshots/workshoptest");
}

}  // namespace vesk::demo_gates
