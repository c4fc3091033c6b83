#pragma once
// The self-test gates' records: switched on and filled from the environment once, when the
// application state is built, and advanced by the frame afterwards.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "command/command.h"
#include "demo_gates/colony_checks.h"
#include "demo_gates/gate_waits.h"

namespace vesk::demo_gates {

// A gate is on when its variable is set to readable text, whatever the value (also empty).
bool gate_switch(std::string_view enable_var);
// The folder variable's value unchanged when set, else the default.
std::string gate_folder(std::string_view folder_var, std::string_view fallback);

// What every gate record holds: the switch, the output folder and its step machine's clocks.
struct GateCommon {
    bool enabled = false;
    std::string dir;
    uint32_t step = 0;
    float elapsed = 0.0f;  // frame time since the step or wait began
    float pause = 0.0f;    // while above 0 the step does not run
};

// A gate's clock for one frame: elapsed grows by dt; while a pause is left it counts down and
// the step does not run. True when the step runs this frame. The frame runs it for the
// records it hosts; inline drivers run it first thing in their own step.
bool gate_clock(GateCommon& g, float dt);

enum class HopFpVariant : uint8_t { Plain, RockGround, F4 };

// The variant from the whole value ("rocks", "f4"; any ASCII letter case).
HopFpVariant hop_fp_variant(std::string_view value);
std::string_view hop_fp_result_name(HopFpVariant v);
std::string_view hop_fp_result_file(HopFpVariant v);

struct HopFpGate : GateCommon {
    HopFpVariant variant = HopFpVariant::Plain;
    static HopFpGate from_env();
    [[noreturn]] static void fail(std::string_view message);
};
struct HopNetGate : GateCommon {
    // The step machine's memory (demo_gates/hop_net.cpp).
    uint64_t deadline = 0;  // tick; 0 = not set yet
    std::optional<FullColonyReport> report;
    std::optional<std::string> shot;
    WallWait wait;
    static HopNetGate from_env();
    [[noreturn]] static void fail(std::string_view message);
};
struct LlmHopGate : GateCommon {
    bool board_seen = false;
    bool launch_seen = false;
    // The step machine's memory (demo_gates/llm_hop.cpp); ticks of the state answers.
    std::optional<uint64_t> pad_idx;
    std::optional<Vec3> centre;
    uint64_t model_deadline = 0;
    uint64_t wait_tick = 0;
    std::optional<std::string> shot;
    WallWait wait;
    static LlmHopGate from_env();
    // The frame hands over every command an outside commander sent, with that commander's side:
    // the model's hopper commands for side 0 are noted and reported.
    void note_model_command(uint8_t side, const Command& command);
    [[noreturn]] static void fail(std::string_view message);
};
struct SaveGate : GateCommon {
    static SaveGate from_env();
    [[noreturn]] static void fail(std::string_view message);
};
struct BuildPadGate : GateCommon {
    static BuildPadGate from_env();
    [[noreturn]] static void fail(std::string_view message);
};
struct FactoryUiGate : GateCommon {
    static FactoryUiGate from_env();
    [[noreturn]] static void fail(std::string_view message);
};
struct BarsGate : GateCommon {
    static BarsGate from_env();
    [[noreturn]] static void fail(std::string_view message);
};
struct FuelGate : GateCommon {
    static FuelGate from_env();
    [[noreturn]] static void fail(std::string_view message);
};
struct IsruGate : GateCommon {
    static IsruGate from_env();
    [[noreturn]] static void fail(std::string_view message);
};

// The building kind index PORTWATCH watches; NO_KIND when the value names none.
inline constexpr uint8_t PORTWATCH_NO_KIND = 11;
inline constexpr uint32_t PORTWATCH_DEFAULT_FRAMES = 12;
uint8_t portwatch_kind(std::string_view value);
bool portwatch_build(std::string_view value);

struct PortWatch : GateCommon {
    uint8_t kind = PORTWATCH_NO_KIND;
    bool build = false;  // watch the construction of any building
    uint64_t frames = PORTWATCH_DEFAULT_FRAMES;
    static PortWatch from_env();
};

inline constexpr float COLONYWATCH_DEFAULT_PERIOD_S = 240.0f;
struct ColonyWatch : GateCommon {
    float period_s = COLONYWATCH_DEFAULT_PERIOD_S;
    static ColonyWatch from_env();
};

inline constexpr uint64_t SHADOWSTRESS_DEFAULT_COUNT = 4000;
struct ShadowStress : GateCommon {
    uint64_t count = SHADOWSTRESS_DEFAULT_COUNT;
    static ShadowStress from_env();
};

// PERFTEST, an inline driver: its switch is also a start-up switch (`perf_test`).
struct PerfGate : GateCommon {
    uint32_t clicks = 0;
    bool hud_opened = false;  // HudToggle pressed once to show the "+1000" control
    float march_s = 0.0f;
    uint32_t samples = 0;
    float tps_sum = 0.0f;
    float tps_min = 0.0f;
    float step_max_ms = 0.0f;
    float snapshot_max_ms = 0.0f;
    WallWait wait;
    static PerfGate from_env();
};

// Every gate record, built once in this order; nothing rebuilds them.
struct GateRecords {
    SaveGate save;
    HopNetGate hop_net;
    LlmHopGate llm_hop;
    HopFpGate hop_fp;
    BuildPadGate build_pad;
    FactoryUiGate factory_ui;
    BarsGate bars;
    FuelGate fuel;
    IsruGate isru;
    PortWatch port_watch;
    ColonyWatch colony_watch;
    ShadowStress shadow_stress;
    PerfGate perf;

    static GateRecords from_env();
};

}  // namespace vesk::demo_gates
