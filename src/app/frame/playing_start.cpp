// Step 7 of a playing frame: the world moves onto the simulation thread in the first playing
// frame, deposits are asked for around the camera, the bus runs once and the frame reads the
// one snapshot all its later steps use.

#include <algorithm>
#include <chrono>
#include <cmath>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "app/app_state.h"
#include "app/frame/autoplay_step.h"
#include "app/state/frame_stats.h"
#include "app/remote/net_frame.h"
#include "app/frame/playing_start.h"
#include "geo/sphere.h"
#include "sim_thread/sim_thread.h"

namespace vesk {
namespace app {

// The floor holds up to a camera distance of 200 m (2.5·200 + 2500 = 3000) and the ceiling is
// reached at 23000 m (57500 + 2500 = 60000); between them the radius grows linearly.
double regen_radius(double camera_distance) { return std::clamp(2.5 * camera_distance + 2500.0, 3000.0, 60000.0); }

// Any one of the three tests is enough. At a distance of 1000 m the radius is 5000 m, so a focus
// shift above 1750 m is due, as is a zoom out beyond 1600 m or in below 600 m when the last
// request was made at 1000 m. The last distance is raised to at least 1 to keep the division
// finite.
bool regen_due(const DVec3& focus, double distance, const DVec3& last_focus, double last_distance) {
    const double r = regen_radius(distance);
    const double d = ground_distance_m(focus, last_focus);
    const double ratio = distance / std::max(last_distance, 1.0);
    return d > 0.35 * r || ratio > 1.6 || ratio < 0.6;
}

// The snapshot keeps showing the same refusal frame after frame, so its tick must exceed `seen` to
// be reported; storing the tick makes each refusal appear once.
std::optional<std::string> refusal_notice(const std::optional<PlacementRefusal>& refusal, uint64_t& seen) {
    if (!refusal || refusal->tick <= seen) return std::nullopt;
    seen = refusal->tick;
    return fmt::format("СТРОЙКА ОТКЛОНЕНА: {}", refusal->text);
}

// The count is a running total: going from 2 to 5 reports 3. The text has to be formatted before
// `seen` moves, or the difference would be zero.
std::optional<std::string> release_notice(uint32_t released, uint32_t& seen) {
    if (released <= seen) return std::nullopt;
    std::string text = fmt::format("СИСТЕМА РАЗЖАЛА ЗАСТРЯВШИХ ТЕССАРИН: {}", released - seen);
    seen = released;
    return text;
}

}  // namespace app

namespace {

using Clock = std::chrono::steady_clock;
constexpr float NOTICE_SECS = 3.0f;

}  // namespace

std::shared_ptr<const WorldSnapshot> AppState::playing_frame_start(float dt) {
    app::autoplay_step(*this);
    camera.update(dt);
    if (!sim_thread && sim) {
        // The origin takes the recorded start focus if there is one, else the camera's current
        // focus.
        sim_thread::WorldOrigin origin{world_seed, start_focus.value_or(camera.focus), pack_terrain};
        Simulation world = std::move(*sim);
        // Moving out of the optional leaves it engaged with a moved-from world; the reset lets
        // later code that tests `sim` see that the world has left this thread.
        sim.reset();
        sim_thread.emplace(sim_thread::SimThread::spawn(std::move(world), origin, app::match_spawn_options(*this)));
    }
    if (terrain && !app::network_match(*this) &&
        app::regen_due(camera.focus, camera.distance, regen_focus, regen_distance)) {
        bus.push(cmd::RegenDeposits{camera.focus, app::regen_radius(camera.distance)}, CommandOrigin::system());
        // The request's focus and distance become the reference for the next `regen_due`, so a
        // still camera asks once.
        regen_focus = glm::normalize(camera.focus);
        regen_distance = camera.distance;
    }
    // The bus runs after the deposit request is queued, so the request is handled in this frame,
    // and before the terrain check, so queued commands run even without terrain.
    bus_exec();
    if (!terrain) return nullptr;
    app::hand_match_selection(*this);

    const Instant t0 = Clock::now();
    std::shared_ptr<const WorldSnapshot> snap = refresh_frame_lists();
    if (!snap) return nullptr;
    if (app::match_selection(*this)) {
        // The match's selection marks go into the frame's own copy; the shared one stays as published.
        auto own = std::make_shared<WorldSnapshot>(*snap);
        app::show_match_selection(*this, *own);
        snap = std::move(own);
    }
    if (snap->deposits_version != deposits_version) deposits_version = snap->deposits_version;
    // Refusals and releases are stored per side; only those of the player's own side become
    // notices.
    const uint8_t side = own_side;
    if (auto text = app::refusal_notice(snap->placement_refusals[side], refusal_seen)) {
        status_message = *text;
        status_timer = NOTICE_SECS;
    }
    if (auto text = app::release_notice(snap->abandoned_tasks[side], released_seen)) {
        status_message = *text;
        status_timer = NOTICE_SECS;
    }
    stage_ms[app::STAGE_SNAPSHOT] += app::ms_between(t0, Clock::now());
    return snap;
}

}  // namespace vesk
