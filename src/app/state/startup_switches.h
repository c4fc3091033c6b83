#pragma once
// The start-up switches the application state reads from the environment while it is built:
// a plain record, read once, so that the self-tests and the frame consult values, not variables.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "command/ui_button.h"

namespace vesk {

struct FolderSwitch {
    bool armed = false;
    std::string folder;
};

struct MarchSwitch {
    std::string folder;
    bool base = false;  // VESK_MARCHTEST is "base"
};

struct GateStandSwitch {
    std::string folder;
    bool watch = false;
};

// VESK_SAVESHOT: a slot number when the value is all digits, else a file path.
using SaveShotSource = std::variant<uint64_t, std::string>;

struct StartupSwitches {
    float render_scale = 1.0f;            // VESK_RSCALE, clamped to 0.3..1.0
    std::optional<double> altitude;       // VESK_ALT, no clamp; finite values only
    std::optional<uint64_t> exit_after;   // VESK_EXIT_AFTER seconds
    bool autoplay = false;                // VESK_AUTOPLAY
    bool ai_smoke = false;                // VESK_AISMOKE, else VESK_AIVSAI
    std::optional<std::string> menu_test; // VESK_MENUTEST
    std::optional<std::string> connect;   // VESK_CONNECT (side 0), the port text
    std::optional<std::string> connect2;  // VESK_CONNECT2 (side 1)
    bool match_flag = false;              // VESK_MATCH
    bool perf_test = false;               // VESK_PERFTEST
    FolderSwitch shadow_zoom;             // VESK_SHADOWZOOM, VESK_SHADOWZOOMDIR
    std::optional<MarchSwitch> march_test;       // VESK_MARCHTEST, VESK_MARCHDIR
    std::optional<GateStandSwitch> gate_stand;   // VESK_GATESTAND, VESK_GATEDIR, VESK_GATEWATCH
    bool map_test = false;                // VESK_MAPTEST
    std::optional<uint8_t> llm_test;      // VESK_LLMTEST: 2, 3 or 4
    bool bus_test = false;                // VESK_BUSTEST, or else VESK_HQPERF
    std::optional<std::string> hq_perf;   // VESK_HQPERF
    bool save_test = false;               // VESK_SAVETEST
    FolderSwitch workshop_test;           // VESK_WORKSHOPTEST, VESK_WORKSHOPDIR
    bool pan_test = false;                // VESK_PANTEST
    bool fp_test = false;                 // VESK_FPTEST
    bool frame_prof = false;              // VESK_FRAMEPROF
    bool no_interp = false;               // VESK_NOINTERP
    double time_scale = 60.0;             // VESK_TIMESCALE; a parsed value <= 0 or NaN gives 0
    std::optional<double> time_of_day;    // VESK_TOD
    bool interp_dbg = false;              // VESK_INTERP_DBG
    bool world_at_start = false;          // a switch asks for a world before the first frame
    std::optional<SaveShotSource> save_shot;  // VESK_SAVESHOT
    std::optional<uint64_t> gate_fp_slot;     // VESK_GATEFP: empty or unparsable gives 0
    std::optional<uint64_t> load_slot;        // VESK_LOADSLOT: empty or unparsable gives 9

    static StartupSwitches from_env();

    // The save screen starts open for saving only for the "grant" menu test.
    uint8_t save_menu_mode() const;
    bool menu_test_grant() const;
    bool storage_question_open() const;
    // The button the menu test presses.
    std::optional<UiButton> menu_test_button() const;
};

inline constexpr float MIN_RENDER_SCALE = 0.3f;
inline constexpr uint64_t AUTOSAVE_SLOT = 9;

}  // namespace vesk
