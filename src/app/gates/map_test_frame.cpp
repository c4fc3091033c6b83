/*
 * Supplies the map fly-over with frame times and pack figures, and separately measures the terrain
 * seam. Both write to the same gate record: the seam check leaves its result there, apart from the
 * per-frame step.
 */
#include "app/gates/map_test_frame.h"

#include <chrono>
#include <cstdio>

#include <fmt/format.h>

#include "app/gates/app_gate_port.h"
#include "app/app_state.h"
#include "app/state/frame_stats.h"
#include "demo_gates/map_test.h"
#include "map_layers/sampling.h"
#include "map_pack/pack.h"

namespace vesk::app {
namespace {

demo_gates::MapTestView map_test_view(const AppState& app) {
    demo_gates::MapTestView v;
    v.frame_secs = app.frame_secs;
    // Without a pack the view still carries the frame times, and the pack's figures keep their
    // defaults.
    if (!app.pack) return v;
    v.decodes_on_render_thread = app.pack->main_thread_reads.load();
    v.height_lod = app.pack->layer_max_lod(LayerKind::Height);
    return v;
}

}  // namespace

void map_test_frame_step(AppState& app, float dt) {
    AppGatePort port{app};
    demo_gates::map_test_step(app.gates->map_test, port, map_test_view(app), dt);
}

void map_test_seam_check(AppState& app) {
    if (!app.gates->map_test.enabled || !app.pack_terrain || !app.pack) return;
    const Instant started = std::chrono::steady_clock::now();
    // The time is taken around this call alone, so the printed seconds cover the measurement and
    // not the printing. On failure the function returns early and the record's seam value stays as
    // it was.
    const Result<float> seam = map_layers::seam_error(*app.pack);
    if (!seam) {
        std::fputs(fmt::format("MAPTEST: шов-проверка не удалась: {}\n", seam.error().to_string()).c_str(), stderr);
        return;
    }
    const float took_s = seconds_between(started, std::chrono::steady_clock::now());
    std::fputs(fmt::format("MAPTEST: шов граней рельефа max {:.1f} м (12 рёбер × 32 пробы за {:.2f} с)\n", *seam, took_s)
                   .c_str(),
               stderr);
    app.gates->map_test.seam_m = *seam;
}

}  // namespace vesk::app
