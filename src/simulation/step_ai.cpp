// The AI phases of the step: deposit regrowth, the easing of the AI look cameras, the
// commanders' turns and the refresh of the views of camera-steered sides.

#include <chrono>
#include <cmath>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>

#include "core/log.h"
#include "simulation/simulation.h"

namespace vesk {
namespace {

using Clock = std::chrono::steady_clock;

float step_ai_ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<float, std::milli>(b - a).count();
}

constexpr double CAMERA_EASE_RATE = 2.4;      // 1/s, altitude easing
constexpr double CAMERA_MIN_SPEED = 900.0;    // m/s
constexpr double CAMERA_SNAP_M = 0.05;
constexpr double CAMERA_SETTLED_M = 0.1;

void ease_camera(AiLookCamera& cam, double dt, uint64_t tick) {
    const double d = ground_distance_m(cam.focus, cam.target);
    if (d > CAMERA_SNAP_M) {
        // Speed from the altitude before this step's easing: high cameras pan faster.
        const double travel = std::min(std::max(2.0 * cam.altitude_m, CAMERA_MIN_SPEED) * dt, d);
        const DVec3 along = cam.target - glm::dot(cam.target, cam.focus) * cam.focus;
        const double len = glm::length(along);
        const DVec3 t = len < 1e-12 ? tangent_basis(cam.focus).east : along / len;
        const double angle = travel / R;
        cam.focus = normalize(cam.focus * std::cos(angle) + t * std::sin(angle));
    } else {
        cam.focus = cam.target;
    }
    const double k = 1.0 - std::exp(-CAMERA_EASE_RATE * dt);
    cam.altitude_m += (cam.target_altitude_m - cam.altitude_m) * k;
    if (std::abs(cam.target_altitude_m - cam.altitude_m) < CAMERA_SNAP_M) cam.altitude_m = cam.target_altitude_m;
    const bool settled = ground_distance_m(cam.focus, cam.target) < CAMERA_SETTLED_M &&
                         std::abs(cam.altitude_m - cam.target_altitude_m) < CAMERA_SETTLED_M;
    if (!settled) {
        cam.settled_since_tick.reset();
    } else if (!cam.settled_since_tick) {
        cam.settled_since_tick = tick;
    }
}

}  // namespace

void Simulation::phase_deposit_regrowth() { regrow_deposits(); }

void Simulation::phase_ai_cameras(float dt) {
    for (AiLookCamera& cam : ai_cameras) ease_camera(cam, static_cast<double>(dt), tick);
}

void Simulation::phase_ai_turns() {
    const Clock::time_point phase_start = Clock::now();
    // Side 1 first: its commands of this step are applied before side 0 thinks.
    for (const uint8_t side : {uint8_t{1}, uint8_t{0}}) {
        std::optional<AiCommander> commander = std::move(ai_commanders[side]);
        ai_commanders[side].reset();
        if (!commander) continue;
        if (ai_standby[side] == 0 && tick >= commander->next_think_tick) {
            const Clock::time_point turn_start = Clock::now();
            AiWorldView view = ai_screen(side);
            const Clock::time_point view_done = Clock::now();
            std::vector<Command> commands = commander->tick(view);
            ai_views[side] = std::move(view);
            const Clock::time_point think_done = Clock::now();
            if (side == 1) {
                timings_ms[TIMING_AI_VIEW] = step_ai_ms_between(turn_start, view_done);
                timings_ms[TIMING_AI_THINK] = step_ai_ms_between(view_done, think_done);
            }
            std::vector<std::pair<Command, CommandOrigin>> items;
            items.reserve(commands.size());
            for (Command& c : commands) items.emplace_back(std::move(c), CommandOrigin::ai(side));
            apply_logged(items);
        }
        // Back into the slot, replacing whatever its commands may have put there.
        ai_commanders[side] = std::move(commander);
    }
    timings_ms[TIMING_AI] = step_ai_ms_between(phase_start, Clock::now());
}

void Simulation::phase_ai_view_refresh() {
    // Sides with a built-in commander get their view during their turns instead.
    if (ai_look_commanded[0] != 0) ai_views[0] = ai_screen(0);
    if ((!ai_commanders[1] || ai_standby[1] != 0) && ai_look_commanded[1] != 0) ai_views[1] = ai_screen(1);
}

void Simulation::set_ai_standby(uint8_t side, bool on) {
    const size_t s = side != 0 ? 1 : 0;
    if ((ai_standby[s] != 0) == on) return;
    ai_standby[s] = on ? 1 : 0;
    if (!ai_commanders[s]) return;
    auto& lg = log::target("vesk::simulation");
    if (on)
        lg.info("ИИ стороны {}: сторону ведёт внешний командир — встроенный ИИ ждёт (тик {})", s, tick);
    else
        lg.info("ИИ стороны {}: внешний командир ушёл — сторону снова ведёт встроенный ИИ (тик {})", s, tick);
}

}  // namespace vesk
