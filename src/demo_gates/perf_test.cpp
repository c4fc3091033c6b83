/*
 * Loads the simulation with a large army marched through the enemy base and reports its tick rate
 * and step times. Perf_step runs one step per call: Play, camera, spawn clicks, move order,
 * measurement. The steps share the gate record, whose elapsed time must be advanced before the
 * call, while the march's own clock is advanced here from dt. The run gives figures, not a
 * judgement: once the march is timed it ends with EXIT_OK whatever the numbers are.
 */
#include "demo_gates/perf_test.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "geo/sphere.h"

namespace vesk::demo_gates {
namespace {

// The clock restarts with each step, so a delay counts from the step's beginning.
void perf_advance(PerfGate& g, uint32_t step) {
    g.step = step;
    g.elapsed = 0.0f;
}

void perf_start_game(PerfGate& g, GatePort& port) {
    if (g.elapsed < PERF_PLAY_AFTER_S) return;
    port.push(cmd::UiPress{UiButton{UiButtonKind::MenuPlay}});
    port.print_err("PERFTEST: Play через шину");
    perf_advance(g, 1);
}

void perf_aim_camera(PerfGate& g, GatePort& port, const PerfView& view) {
    if (!port.screen().playing) return;
    // The route is laid out around the base, so without one the run ends here.
    if (!view.enemy_base) {
        GateEnd end;
        end.line = "PERFTEST_RESULT FAIL: вражеской базы нет (VESK_NOENEMY выключи)";
        port.end(end);
        return;
    }
    // The negative offset puts the camera, and so the army, on the opposite side of the base from
    // the march target.
    port.push(cmd::CameraFocus{perf_point_by_base(*view.enemy_base, -PERF_OFFSET_M)});
    port.push(cmd::CameraSetAltitude{PERF_CAMERA_ALT_M});
    port.print_err("PERFTEST: камера в 500 м от вражеской базы (высота 700 м), через шину");
    g.spawn = {};
    perf_advance(g, 2);
}

void perf_spawn_clicks(PerfGate& g, GatePort& port, const PerfView& view) {
    // A click that is not due or not drawn is tried again next frame with the clock still running.
    switch (spawn_click(g.spawn, port, g.elapsed, view.live_units, "PERFTEST")) {
        case SpawnClick::NotDue: return;
        case SpawnClick::NotDrawn: return;
        case SpawnClick::Clicked: break;
    }
    g.elapsed = 0.0f;
    if (g.spawn.clicks >= PERF_CLICKS) perf_advance(g, 3);
}

void perf_send_march(PerfGate& g, GatePort& port, const PerfView& view) {
    if (g.elapsed < PERF_MOVE_AFTER_S || !view.enemy_base) return;
    march_order(port, view.own_alive, perf_point_by_base(*view.enemy_base, PERF_OFFSET_M));
    port.run_bus();
    port.print_err(fmt::format("PERFTEST: {} тессарин выделено, Move ЧЕРЕЗ базу (цель в 500 м за ней)",
                               view.own_alive.size()));
    // The figures are cleared only once the order has gone through the bus, so spawning does not
    // enter them.
    g.march_s = 0.0f;
    g.samples = 0;
    g.tps_sum = 0.0f;
    g.tps_min = 0.0f;
    g.step_max_ms = 0.0f;
    g.snapshot_max_ms = 0.0f;
    perf_advance(g, 4);
}

void perf_measure(PerfGate& g, GatePort& port, const PerfView& view, float dt) {
    g.march_s += dt;
    // Figures are sampled once per printed line, not every frame. Lines from the first
    // PERF_UNCOUNTED_S of the march are printed but left out of the result.
    if (g.elapsed >= PERF_LINE_EVERY_S) {
        g.elapsed = 0.0f;
        const PerfFigures& f = view.figures;
        port.print_err(perf_line(g.march_s, f));
        if (g.march_s > PERF_UNCOUNTED_S) {
            // The first sample replaces the cleared minimum, which would otherwise stay at 0.
            // Samples of 30, 28 and 29 give a minimum of 28 and an average of 29.
            g.tps_min = g.samples == 0 ? f.tps : std::min(g.tps_min, f.tps);
            g.samples += 1;
            g.tps_sum += f.tps;
            g.step_max_ms = std::max(g.step_max_ms, f.step_max_ms);
            g.snapshot_max_ms = std::max(g.snapshot_max_ms, f.snapshot_ms);
        }
    }
    // Tested after the sampling, so a line due in the final frame still counts. The wfps reported
    // is that frame's reading, not an average.
    if (g.march_s < PERF_MARCH_S) return;
    GateEnd end;
    end.line = perf_result_line(g, view.figures.wfps);
    end.code = EXIT_OK;
    port.end(end);
}

}  // namespace

// Adds a tangent step scaled by the planet's radius and normalises back to a direction; the sign
// of metres picks the side of the base.
DVec3 perf_point_by_base(const DVec3& base, double metres) {
    const DVec3 e = tangent_basis(base).east;
    return glm::normalize(base + (metres / PLANET_RADIUS_M) * e);
}

std::string perf_line(float march_s, const PerfFigures& f) {
    // The labels below rely on the order of the sections: roles, anchor, movement, separation, the
    // rest.
    const auto& s = f.section_ms;
    return fmt::format(
        "PERF t={:>3.0f}с wfps={:>4.0f} tps={:>5.1f} шаг={:>6.2f}мс макс={:>6.2f} сним={:>5.2f} | роли={:.2f} якорь={:.2f} "
        "движ={:.2f} разд={:.2f} проч={:.2f} | марш={} лос={}/{}к авойд={}к кламп={}к сосед={}к",
        march_s, f.wfps, f.tps, f.step_ms, f.step_max_ms, f.snapshot_ms, s[0], s[1], s[2], s[3], s[4], f.march,
        f.los / 1000, f.los_total / 1000, f.avoid / 1000, f.clamp / 1000, f.neighbours / 1000);
}

std::string perf_result_line(const PerfGate& g, float wfps) {
    // A march that ended before any sample was counted reports an average of 0 instead of dividing
    // by zero.
    const float avg = g.samples == 0 ? 0.0f : g.tps_sum / static_cast<float>(g.samples);
    return fmt::format(
        "PERFTEST_RESULT tps_min={:.1f} tps_avg={:.1f} шаг_макс={:.2f}мс сним_макс={:.2f}мс wfps={:.0f} "
        "(5000 тессарин маршем через вражескую базу)",
        g.tps_min, avg, g.step_max_ms, g.snapshot_max_ms, wfps);
}

void perf_step(PerfGate& g, GatePort& port, const PerfView& view, float dt) {
    switch (g.step) {
        case 0: return perf_start_game(g, port);
        case 1: return perf_aim_camera(g, port, view);
        case 2: return perf_spawn_clicks(g, port, view);
        case 3: return perf_send_march(g, port, view);
        case 4: return perf_measure(g, port, view, dt);
        default: return;
    }
}

}  // namespace vesk::demo_gates
