/*
 * Answers the gates' questions by wrapping the application in a short-lived port and passing it to
 * the shared query functions. Missing or unreadable replies come back as empty optionals, while
 * the camera height and the named screenshot requests report to their gate's `fail` instead.
 */
#include "app/gate_queries.h"

#include "app/app_gate_port.h"
#include "app/app_state.h"

namespace vesk::demo_gates {

std::optional<Json> query_state(AppState& app) {
    app::AppGatePort port{app};
    return state_of(port);
}

std::optional<Json> query_ui_list(AppState& app) {
    app::AppGatePort port{app};
    return ui_list_of(port);
}

// Tick and probe are taken from one state reply, so they describe the same moment. A missing
// state, tick or hopper each gives an empty result.
std::optional<std::pair<uint64_t, HopperProbe>> query_hopper(AppState& app) {
    const auto state = query_state(app);
    if (!state) return std::nullopt;
    const auto tick = unsigned_of(field(*state, "tick"));
    if (!tick) return std::nullopt;
    auto probe = HopperProbe::from_state(*state);
    if (!probe) return std::nullopt;
    return std::pair{*tick, *probe};
}

// `fail` must not return, since no value follows it.
double hop_fp_camera_altitude(AppState& app) {
    const Reply r = app.bus_query(query::CameraPose{});
    if (const auto* cam = std::get_if<reply::Camera>(&r)) return cam->altitude_m;
    HopFpGate::fail("Query::CameraPose не вернул позу камеры");
}

bool request_screenshot(AppState& app, const std::filesystem::path& path) {
    app::AppGatePort port{app};
    return screenshot(port, path.string());
}

// This and the three functions below differ only in which gate fails and with what text.
void llm_hop_screenshot(AppState& app, const std::filesystem::path& path) {
    if (!request_screenshot(app, path)) LlmHopGate::fail("Query::Screenshot не принял кадр");
}
void save_screenshot_hopper(AppState& app, const std::filesystem::path& path) {
    if (!request_screenshot(app, path)) SaveGate::fail("Query::Screenshot не принял кадр хоппера");
}
void hop_fp_screenshot_cockpit(AppState& app, const std::filesystem::path& path) {
    if (!request_screenshot(app, path)) HopFpGate::fail("Query::Screenshot не принял кадр кабины");
}
void build_pad_screenshot_event(AppState& app, const std::filesystem::path& path) {
    if (!request_screenshot(app, path)) BuildPadGate::fail("Query::Screenshot не принял событийный кадр");
}

}  // namespace vesk::demo_gates
