#pragma once
// The self-test gates' records: switched on and filled from the environment once, when the
// application state is built, and advanced by the frame afterwards.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command/command.h"
#include "demo_gates/army_spawn.h"
#include "demo_gates/hop_demo.h"
#include "demo_gates/map_test_report.h"
#include "demo_gates/colony_checks.h"
#include "demo_gates/wall_clock.h"
#include "demo_gates/state_probes.h"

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
    // The cockpit machine's memory: ticks of the state answers, the flight's extremes, the
    // picture it waits for and the wall clock of its current wait.
    uint64_t wait_tick = 0;
    uint64_t deadline = 0;
    std::optional<std::array<double, 3>> pad_normal;
    double max_alt = 0.0;
    double max_pad_distance = 0.0;
    float max_engine_gain = 0.0f;
    std::optional<std::string> picture;
    static HopFpGate from_env();
    [[noreturn]] static void fail(std::string_view message);
};
struct HopNetGate : GateCommon {
    // The step machine's memory (demo_gates/hop_net.cpp).
    uint64_t deadline = 0;  // tick; 0 = not set yet
    std::optional<FullColonyReport> report;
    std::optional<std::string> shot;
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
    static LlmHopGate from_env();
    // The frame hands over every command an outside commander sent, with that commander's side:
    // the model's hopper commands for side 0 are noted and reported.
    void note_model_command(uint8_t side, const Command& command);
    [[noreturn]] static void fail(std::string_view message);
};
struct SaveGate : GateCommon {
    // The save machine's memory: `step` is its menu phase with `elapsed` as the phase's timer;
    // the hopper steps prepare the flight before the save and check it after the load.
    uint32_t h_step = 0;
    std::optional<uint64_t> colony_deadline;
    uint64_t deadline = 0;
    std::vector<uint32_t> crew;
    std::optional<HopperProbe> saved_hopper;
    std::optional<std::string> picture;
    uint64_t saved_tick = 0;
    uint64_t saved_alive = 0;
    static SaveGate from_env();
    [[noreturn]] static void fail(std::string_view message);
};
struct BuildPadGate : GateCommon {
    // The machine's memory; `step` is its phase, deadlines are simulation ticks.
    std::optional<std::array<double, 3>> hq_normal;
    std::optional<std::array<double, 3>> plant_normal;
    std::optional<uint64_t> pad_idx;
    std::optional<std::array<double, 3>> pad_normal;
    std::optional<std::string> pending_shot;
    uint64_t wait_until = 0;
    uint64_t give_up_at = 0;
    uint64_t candidate = 0;
    double catalogue_width = 0.0;
    std::vector<size_t> catalogue_rows;  // the rows the catalogue was checked against
    uint8_t panel_retries = 0;
    static BuildPadGate from_env();
    [[noreturn]] static void fail(std::string_view message);
};
struct FactoryUiGate : GateCommon {
    // The machine's memory; deadlines are simulation ticks.
    std::optional<uint64_t> selected;
    std::optional<std::string> pending_shot;
    uint64_t deadline = 0;
    uint64_t wait_until = 0;
    uint32_t queue_after_plus = 0;
    std::string ok_line;  // printed when the run ends well
    static FactoryUiGate from_env();
    [[noreturn]] static void fail(std::string_view message);
};
struct BarsGate : GateCommon {
    std::optional<std::string> pending_shot;
    uint64_t deadline = 0;
    uint64_t wait_until = 0;
    uint32_t bars_before = 0;
    std::string ok_line;
    static BarsGate from_env();
    [[noreturn]] static void fail(std::string_view message);
};
// The fuel delivery gate's course, in order.
enum class FuelPhase : uint8_t { WaitInfrastructure, WaitTanker, ShotPlant, WaitPlantShot, ShotPad, WaitPadShot, Verify };

struct FuelGate : GateCommon {
    // The delivery watch: its phase, the tick its wait ends (0 unset), what was seen so far.
    FuelPhase phase = FuelPhase::WaitInfrastructure;
    uint64_t deadline = 0;
    std::array<double, 3> plant_normal{0.0, 0.0, 1.0};
    std::array<double, 3> pad_normal{0.0, 0.0, 1.0};
    float peak_pad_fuel = 0.0f;
    bool tanker_seen = false;
    std::optional<uint64_t> status_minutes;  // the last minute of ticks with a status line
    std::optional<std::string> pending_shot;
    static FuelGate from_env();
    [[noreturn]] static void fail(std::string_view message);
};
struct IsruGate : GateCommon {
    // The chain watch: its deadline (0 unset), the peaks seen, pictures and the success line.
    uint64_t deadline = 0;
    uint64_t shots_taken = 0;
    float sabatier_feed_peak = 0.0f;
    float plant_feed_peak = 0.0f;
    float plant_store_peak = 0.0f;
    float pad_store_peak = 0.0f;
    bool tanker_seen = false;
    bool ok_printed = false;
    // The soak's last half hour pictured, counted from tick 0; set at the gate's first frame.
    std::optional<uint64_t> soak_half_hours;
    std::optional<uint64_t> status_minutes;  // the last minute of ticks with status lines
    std::optional<std::string> pending_shot;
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
    // The watch's pictures, its gate counts, the tick its wait ends (0 unset).
    uint64_t frames_taken = 0;
    uint64_t open_gate_frames = 0;
    uint64_t closed_gate_frames = 0;
    uint64_t deadline = 0;
    float since_last = 0.0f;
    std::optional<std::string> pending_shot;
    static PortWatch from_env();
};

inline constexpr float COLONYWATCH_DEFAULT_PERIOD_S = 240.0f;
// One planned colony picture: the colony's number within its side, its main base, the view.
struct ColonyShot {
    uint64_t colony = 0;
    std::array<double, 3> normal{0.0, 0.0, 1.0};
    uint64_t view = 0;  // 0 top, 1 north, 2 east, 3 south, 4 west
    uint8_t faction = 0;
};
struct ColonyWatch : GateCommon {
    float period_s = COLONYWATCH_DEFAULT_PERIOD_S;
    // The tour: pictures still to take, the one whose camera move was made, the cycle.
    std::optional<ColonyShot> current;
    std::deque<ColonyShot> queue;
    float since_last = 0.0f;
    uint32_t cycle = 0;
    std::optional<std::string> pending_shot;
    static ColonyWatch from_env();
};

inline constexpr uint64_t SHADOWSTRESS_DEFAULT_COUNT = 4000;
struct ShadowStress : GateCommon {
    uint64_t count = SHADOWSTRESS_DEFAULT_COUNT;
    // The load test's course (0 order, 1 zoom, 2 measure, 3 verdict, 4 soaking) and the worst
    // frame of the shadow counts.
    uint8_t phase = 0;
    float clock = 0.0f;
    uint32_t pictures = 0;
    std::optional<std::string> pending_picture;
    uint64_t units_in_world = 0;
    uint32_t spots_accepted = 0;
    uint32_t spots_dropped = 0;
    uint32_t map_units = 0;
    uint32_t map_boxes = 0;
    uint32_t map_dropped = 0;
    uint64_t worst_units_in_radius = 0;
    uint64_t worst_units_shadowed = 0;
    uint64_t worst_buildings_in_radius = 0;
    uint64_t worst_buildings_shadowed = 0;
    static ShadowStress from_env();
};

// The menu driver that starts a game against a language model (VESK_LLMTEST 2, 3 or 4 is
// its mode); `enabled` is its active flag, `elapsed` the clock of its step.
struct LlmTestDriver : GateCommon {
    uint8_t mode = 0;
    static LlmTestDriver from_env();
};

// The warehouse-ramp pictures and the gate watch (VESK_GATESTAND, VESK_GATEWATCH adds the
// watch). World start fills the site, its frame and the ramp points it can place.
struct GateStand : GateCommon {
    static constexpr std::array<double, 3> UNSET{0.0, 0.0, 1.0};
    bool watch = false;
    uint32_t k = 0;  // pictures of the current series
    std::array<double, 3> site = UNSET;
    std::array<double, 3> east = UNSET;
    std::array<double, 3> downhill = UNSET;
    std::array<double, 3> p1 = UNSET;  // the model's point on the ramp
    std::array<double, 3> p2 = UNSET;  // the observer's spawn point
    std::array<double, 3> p3 = UNSET;  // the observer's target below the gates
    uint64_t units_before = 0;
    std::optional<uint32_t> model;
    std::optional<uint32_t> observer;
    uint32_t series = 0;
    uint32_t frame = 0;
    uint32_t ok_frames = 0;
    uint32_t problem_frames = 0;
    std::optional<uint32_t> carrier;
    double carrier_m = 0.0;
    std::optional<uint64_t> wait_from;  // the world's tick the watch's current wait counts from
    static GateStand from_env();
};

// FPTEST, the first-person gate: step 10 is off (also after its OK line).
inline constexpr uint32_t FPTEST_OFF = 10;
struct FpTestGate : GateCommon {
    std::optional<std::array<double, 3>> start;  // unit #0 where the drive began
    bool drive_sent = false;
    bool quit = false;  // the OK line asks the application to close the ordinary way
    static FpTestGate from_env();
};

// PERFTEST, an inline driver: its switch is also a start-up switch (`perf_test`).
struct PerfGate : GateCommon {
    SpawnClicks spawn;
    float march_s = 0.0f;
    uint32_t samples = 0;
    float tps_sum = 0.0f;
    float tps_min = 0.0f;
    float step_max_ms = 0.0f;
    float snapshot_max_ms = 0.0f;
    static PerfGate from_env();
};

// MAPTEST, an inline driver: `step` 0 start, 1 warm-up, 2 fly-over; `elapsed` is the phase clock.
struct MapTestGate : GateCommon {
    std::vector<float> frame_ms;  // one per fly-over frame
    float window_s = 0.0f;
    uint32_t window_frames = 0;
    float fps_min = MAPTEST_NO_WINDOW;
    std::optional<float> seam_m;  // measured by world start on pack terrain
    uint32_t point = 0;
    float point_s = 0.0f;
    float zoom_s = 0.0f;  // time in the point's zoom window before this frame
    uint32_t zooms = 0;   // zoom steps pushed at this point
    bool aimed = false;
    bool panning = false;
    static MapTestGate from_env();
};

// The inline drivers' records.
inline constexpr uint32_t BUSTEST_OFF = 39;
// BUSTEST, or HQPERF when `hq_perf` holds the run's label; `step` BUSTEST_OFF while off.
struct BusTestGate : GateCommon {
    std::optional<std::string> hq_perf;
    uint32_t k = 0;  // first-person pictures, march pictures
    uint64_t tries = 0;
    std::optional<uint32_t> unit;
    std::optional<DVec3> unit_pose;
    std::optional<DVec3> site;
    std::optional<DVec3> far_focus;
    bool built_shot = false;  // step 23's first picture is taken; the panel's follows
    uint64_t before = 0;
    std::optional<uint32_t> march_unit;
    std::optional<DVec3> march_start;
    WallClock::time_point hq_clock{};
    uint32_t frames = 0;
    static BusTestGate from_env();
};

// MENUTEST: only the menu frames counted so far; the button under test is the application's.
struct MenuTestGate {
    uint32_t frames = 0;
};

// WORKSHOPTEST: `step` 0 to 21 while on. A failure is only noted; the run goes on to the menu.
struct WorkshopGate : GateCommon {
    bool failed = false;
    uint64_t tour = 0;
    std::optional<uint32_t> inspector;
    std::optional<DVec3> spawn_point;
    std::optional<DVec3> inspect_point;
    std::optional<uint64_t> walk_deadline;  // the tick by which the inspector must arrive
    static WorkshopGate from_env();
};

// MARCHTEST, an inline driver: its switch is also a start-up switch (`march_test`). The value
// "base", exactly, marches through the enemy base; any other over open ground.
struct MarchGate : GateCommon {
    bool base = false;
    SpawnClicks spawn;
    DVec3 target{0.0, 1.0, 0.0};  // where the army marches
    std::optional<uint64_t> last_tick;   // the world's tick of the march order or the last picture
    uint32_t frames = 0;          // pictures asked for
    std::optional<std::string> picture;  // the last one, until it is on disk
    static MarchGate from_env();
};

// SHADOWZOOM: a zoom out and back in over the first unit, pictures at rest and in motion;
// `elapsed` is the clock of the step, `dir` the picture folder.
struct ShadowZoom : GateCommon {
    std::optional<DVec3> previous_eye;  // the camera point of the last playing frame
    double fastest_step_m = 0.0;        // largest move of that point between two such frames
    uint32_t pictures = 0;              // requested so far; the number of the next one
    std::string result;                 // the result line, printed when the run ends
    static ShadowZoom from_env();
};

// PANTEST: frames counted since Play and the focus steps measured over the gestures; its
// switch is the start-up switch `pan_test`.
struct PanTestGate {
    uint32_t frames = 0;
    double worst_step_m = 0.0;
    double total_shift_m = 0.0;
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
    // Inline drivers that keep their record here.
    LlmTestDriver llm_test;
    GateStand gate_stand;
    FpTestGate fp_test;
    HopDemo hop_demo;  // armed by world start with its pads, never from the environment
    PerfGate perf;
    BusTestGate bus;
    MenuTestGate menu;
    WorkshopGate workshop;
    MarchGate march;
    MapTestGate map_test;
    ShadowZoom shadow_zoom;
    PanTestGate pan;

    static GateRecords from_env();
};

}  // namespace vesk::demo_gates
