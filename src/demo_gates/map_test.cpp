/*
 * Starts a game, waits out a warm-up, then flies the camera over a list of landmarks while
 * recording frame times, and ends with a report. map_test_step picks the stage from g.step; in the
 * flight each point runs on its own clock, point_s, which fly advances and resets. Frame times are
 * recorded only in the flight, so menu and warm-up frames stay out of the figures.
 */
#include "demo_gates/map_test.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/numeric.h"

namespace vesk::demo_gates {
namespace {

void start_game(MapTestGate& g, GatePort& port) {
    if (g.elapsed < MAPTEST_PLAY_AFTER_S) return;
    port.push(cmd::UiPress{UiButton{UiButtonKind::MenuPlay}});
    port.print_err("MAPTEST: Play через шину (конфиг включил бой 1000×1000)");
    g.step = 1;
    g.elapsed = 0.0f;
}

void warm_up(MapTestGate& g, GatePort& port) {
    if (g.elapsed < MAPTEST_WARMUP_S || !port.screen().playing) return;
    port.print_err(fmt::format("MAPTEST: прогрев окончен — облёт {} точек по {}с (зум 20000→~400 м + панорама)",
                               MAPTEST_POINTS.size(), shortest(MAPTEST_POINT_S)));
    g.step = 2;
    g.elapsed = 0.0f;
    g.point = 0;
    g.point_s = 0.0f;
    g.zoom_s = 0.0f;
    g.zooms = 0;
    g.aimed = false;
    g.panning = false;
}

void record_frame(MapTestGate& g, float secs) {
    g.frame_ms.push_back(1000.0f * secs);
    g.window_s += secs;
    g.window_frames += 1;
    if (g.window_s >= MAPTEST_WINDOW_S) {
        // The lowest rate is taken over whole windows, not single frames: 45 frames in 1.5 s give
        // 30 fps. An unfinished window at the end of the flight leaves fps_min alone.
        g.fps_min = std::min(g.fps_min, static_cast<float>(g.window_frames) / g.window_s);
        g.window_s = 0.0f;
        g.window_frames = 0;
    }
}

void aim(MapTestGate& g, GatePort& port) {
    const Landmark& m = MAPTEST_POINTS[g.point];
    port.push(cmd::CameraFocus{landmark_direction(m)});
    port.push(cmd::CameraSetAltitude{MAPTEST_START_ALT_M});
    port.print_err(fmt::format("MAPTEST: точка {}/{} — {}", g.point + 1, MAPTEST_POINTS.size(), m.name));
    g.aimed = true;
    g.zoom_s = 0.0f;
    g.zooms = 0;
}

void zoom_and_pan(MapTestGate& g, GatePort& port, float dt) {
    const float t = g.point_s;
    if (t > MAPTEST_ZOOM_FROM_S && t < MAPTEST_ZOOM_UNTIL_S) {
        // A step at the zoom's first frame and one each 0.4 s after: eight in its 3.2 s. The
        // small slack keeps f32 sums of frame times from pushing a step a frame late.
        const auto due = static_cast<uint32_t>(std::floor(g.zoom_s / MAPTEST_ZOOM_EVERY_S + 1e-4f)) + 1;
        // At most one step goes out per frame: after a long frame with zooms at 1 and due at 3,
        // the two missing steps take two frames.
        if (g.zooms < due) {
            port.push(cmd::CameraZoom{MAPTEST_ZOOM_FACTOR});
            g.zooms += 1;
        }
        g.zoom_s += dt;
    }
    if (t >= MAPTEST_PAN_FROM_S && t < MAPTEST_PAN_UNTIL_S) {
        if (!g.panning) {
            port.push(cmd::CameraPanBegin{glm::vec2(0.0f, 0.0f)});
            g.panning = true;
        } else {
            // The drag position is worked out from the pan's start rather than added up per frame,
            // so halfway through it is (0.225, 0.1) at any frame rate.
            const float u = std::clamp((t - MAPTEST_PAN_FROM_S) / (MAPTEST_PAN_UNTIL_S - MAPTEST_PAN_FROM_S), 0.0f, 1.0f);
            port.push(cmd::CameraPanDrag{glm::vec2(0.45f * u, 0.2f * u)});
        }
    } else if (g.panning) {
        // Runs in the first frame outside the pan range, even if that frame already belongs to the
        // next point, so each begun pan is closed before another begins.
        port.push(cmd::CameraPanEnd{});
        g.panning = false;
    }
}

void report(const MapTestGate& g, GatePort& port, const MapTestView& view) {
    const MapTestReport r = maptest_report(maptest_figures(g, view));
    for (const std::string& line : r.lines) port.print_err(line);
    GateEnd end;
    end.line = r.verdict;
    end.code = r.code;
    port.end(end);
}

void fly(MapTestGate& g, GatePort& port, const MapTestView& view, float dt) {
    // Records the view's frame_secs while the flight's timing runs on dt, which keeps the measured
    // frame time apart from the time that moves the camera.
    record_frame(g, view.frame_secs);
    g.point_s += dt;
    if (!g.aimed) aim(g, port);
    zoom_and_pan(g, port, dt);
    if (g.point_s < MAPTEST_POINT_S) return;
    g.point += 1;
    g.point_s = 0.0f;
    g.aimed = false;
    // The index has already moved on, so after the last landmark it equals the list's size and aim
    // must not be called with it.
    if (g.point < MAPTEST_POINTS.size()) return;
    g.step = MAPTEST_DONE;
    report(g, port, view);
}

}  // namespace

DVec3 landmark_direction(const Landmark& m) {
    return direction_of_lonlat(m.lon_deg, m.lat_deg);
}

MapTestFigures maptest_figures(const MapTestGate& g, const MapTestView& view) {
    MapTestFigures f;
    f.frame_ms = g.frame_ms;
    f.fps_min = g.fps_min;
    f.decodes_on_render_thread = view.decodes_on_render_thread;
    f.seam_m = g.seam_m;
    f.height_lod = view.height_lod;
    return f;
}

void map_test_step(MapTestGate& g, GatePort& port, const MapTestView& view, float dt) {
    switch (g.step) {
        case 0: return start_game(g, port);
        case 1: return warm_up(g, port);
        case 2: return fly(g, port, view, dt);
        default: return;
    }
}

}  // namespace vesk::demo_gates
