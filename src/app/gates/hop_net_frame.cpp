#include "app/gates/hop_net_frame.h"

#include <filesystem>

#include <fmt/format.h>

#include "app/gates/app_gate_port.h"
#include "app/app_state.h"
#include "app/remote/net_frame.h"
#include "core/env.h"
#include "demo_gates/hop_net.h"
#include "net_match/driver.h"

namespace vesk::app {

void hop_net_frame_step(AppState& app, float dt) {
    if (!app.net->match || !app.net->match->clock_started) return;
    AppGatePort port{app};
    demo_gates::hop_net_step(app.gates->hop_net, port, dt);
}

bool match_live_shot_due(std::optional<uint64_t> last_tick, uint64_t tick) {
    if (!last_tick) return tick >= MATCH_LIVE_FIRST_TICK;
    return tick >= *last_tick && tick - *last_tick >= MATCH_LIVE_EVERY_TICKS;
}

std::string match_live_shot_name(uint64_t tick) { return fmt::format("t{:06}.png", tick); }

void match_live_shots_step(AppState& app, const WorldSnapshot& snap) {
    if (!network_match(app) && !app.match_flag) return;
    if (app.match_end.end_tick) return;
    // Read anew every frame: the gate's own picture must not be crowded out.
    if (env::get("VESK_HOPNETTEST")) return;
    if (!match_live_shot_due(app.match_live_tick, snap.tick)) return;
    std::error_code ec;
    std::filesystem::create_directories(MATCH_LIVE_FOLDER, ec);  // a failure shows when the picture is written
    // Beside any picture another step asked for in this frame: the frame writes each.
    app.screenshot_paths.push_back((std::filesystem::path(MATCH_LIVE_FOLDER) / match_live_shot_name(snap.tick)).string());
    app.screenshot_requested = true;
    app.match_live_tick = snap.tick;
}

}  // namespace vesk::app
