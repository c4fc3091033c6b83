#pragma once
// The gates' questions to the bus: the world state and interface list as JSON, the hopper,
// the camera height and the screenshot requests. Main thread only.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include "demo_gates/gate_result.h"
#include "demo_gates/state_probes.h"

namespace vesk {
struct AppState;
}

namespace vesk::demo_gates {

std::optional<Json> query_state(AppState& app);
std::optional<Json> query_ui_list(AppState& app);
// The tick and the first hopper, when the state parses and has both.
std::optional<std::pair<uint64_t, HopperProbe>> query_hopper(AppState& app);
// The camera's height in metres; any other reply ends the HOPFP run.
double hop_fp_camera_altitude(AppState& app);

// Asks for a picture at the path; true when the frame accepted it (taken at the frame's end).
bool request_screenshot(AppState& app, const std::filesystem::path& path);
// The requests whose refusal ends the run through the gate's failure writer.
void llm_hop_screenshot(AppState& app, const std::filesystem::path& path);
void save_screenshot_hopper(AppState& app, const std::filesystem::path& path);
void hop_fp_screenshot_cockpit(AppState& app, const std::filesystem::path& path);
void build_pad_screenshot_event(AppState& app, const std::filesystem::path& path);

}  // namespace vesk::demo_gates
