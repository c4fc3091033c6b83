// Where a world frame's time goes on the device the game runs on, at 1280×800: the `--shot`
// start view and the AUTOPLAY battle (1,000 against 1,000 units, seen from 2,500 m, after 5 s of
// play). Each iteration is one shot warm-up frame (renderer updates, shadow and main passes,
// waiting for the device). Reported: the wall time, the process's CPU time (all the software
// driver's threads), and per render pass the device time from timer queries, as counters
// "<pass>_ms". With VESK_BENCH_PIPELINES=1 the passes are split by pipeline (the device is
// flushed between pipelines, so the frame gets a little slower); the table of stretches, with
// their share of the timed total, goes to standard error at the end of each benchmark.
// VESK_BENCH_SIZE=WxH renders at another size. The allocator keeps freed memory, as in `vesk`.

#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/app_state.h"
#include "app/shots/shot.h"
#include "app/shots/shot_target.h"
#include "core/env.h"
#include "gpu/context.h"
#include "platform/freed_memory.h"
#include "simulation/snapshot.h"

namespace {

using namespace vesk;

constexpr int WIDTH = 1280, HEIGHT = 800;

// VESK_BENCH_SIZE=WxH renders at another size (to split a pass's fixed cost from its pixels).
std::pair<int, int> bench_size() {
    int w = WIDTH, h = HEIGHT;
    if (const auto v = vesk::env::get("VESK_BENCH_SIZE"))
        if (std::sscanf(v->c_str(), "%dx%d", &w, &h) != 2 || w < 16 || h < 16) w = WIDTH, h = HEIGHT;
    return {w, h};
}

struct Scene {
    const char* name = "";
    std::vector<std::pair<const char*, const char*>> env{};  // switches set while it is staged
    uint32_t ticks = 0;                                      // steps of the staged world first
};

// Stretch times summed over the iterations, by "pass" or "pass / pipeline", in first-run order.
struct StretchTable {
    std::vector<std::string> order;
    std::map<std::string, double> sum_ms;

    void add(const std::vector<gpu::PassTime>& times) {
        for (const gpu::PassTime& t : times) {
            const std::string key = t.pipeline.empty() ? t.pass : t.pass + " / " + t.pipeline;
            if (!sum_ms.contains(key)) order.push_back(key);
            sum_ms[key] += t.ms;
        }
    }
    void print(const char* name, double iterations) const {
        double total = 0.0;
        for (const auto& [key, ms] : sum_ms) total += ms;
        std::fprintf(stderr, "%s: device time per frame, %.1f ms in all\n", name, total / iterations);
        for (const std::string& key : order) {
            const double ms = sum_ms.at(key);
            std::fprintf(stderr, "  %-48s %9.2f ms %5.1f %%\n", key.c_str(), ms / iterations,
                         total > 0.0 ? 100.0 * ms / total : 0.0);
        }
    }
};

void frame_passes(benchmark::State& state, const Scene& scene) {
    // As `vesk` does first thing in `main`: the frame's freed memory stays for the next frame.
    (void)platform::keep_freed_memory();
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vesk_frame_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    env::Override data("VESK_DATA_DIR", dir.string());
    env::Override windowed("VESK_FULLSCREEN", "0");
    env::Override full_scale("VESK_RSCALE", std::nullopt);
    std::list<env::Override> switches;
    for (const auto& [name, value] : scene.env) switches.emplace_back(name, value);
    if (!std::getenv("SDL_VIDEODRIVER")) ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    gpu::set_window_gl_attributes();
    const auto [width, height] = bench_size();
    SDL_Window* win = SDL_CreateWindow("frame-bench", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    auto made = AppState::create(gpu::share_window(win));
    if (!made) {
        state.SkipWithError(made.error().to_string().c_str());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return;
    }
    {
        AppState s = std::move(*made);
        const WorldSnapshot snap = app::stage_world_shot(s, scene.ticks);
        auto target = app::ShotTarget::create(s.gpu.device, "bench-frame", s.gpu.config.width, s.gpu.config.height,
                                              s.gpu.config.format);
        if (!target) {
            state.SkipWithError(target.error().to_string().c_str());
        } else {
            const bool pipelines = env::flag("VESK_BENCH_PIPELINES");
            // Two untimed frames: the globe's cap and the shaders' first use settle.
            std::optional<uint64_t> far_cap_drawn;
            for (int i = 0; i < 2; ++i) (void)app::shot_warmup_frame(s, snap, target->view, far_cap_drawn);
            s.gpu.device.set_pass_timing(pipelines ? gpu::PassTiming::Pipelines : gpu::PassTiming::Passes);
            (void)s.gpu.device.take_pass_times();
            StretchTable table, passes;
            for (auto _ : state) {
                if (auto r = app::shot_warmup_frame(s, snap, target->view, far_cap_drawn); !r) {
                    state.SkipWithError(r.error().to_string().c_str());
                    break;
                }
                const std::vector<gpu::PassTime> times = s.gpu.device.take_pass_times();
                table.add(times);
                std::vector<gpu::PassTime> by_pass = times;
                for (gpu::PassTime& t : by_pass) t.pipeline.clear();
                passes.add(by_pass);
            }
            const double n = std::max<double>(double(state.iterations()), 1.0);
            for (const auto& [key, ms] : passes.sum_ms) state.counters[key + "_ms"] = ms / n;
            table.print(scene.name, n);
            s.gpu.device.set_pass_timing(gpu::PassTiming::Off);
            target->release(s.gpu.device);
        }
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    std::filesystem::remove_all(dir);
}

void BM_ShotStartView1280x800(benchmark::State& state) { frame_passes(state, Scene{"shot start view"}); }
BENCHMARK(BM_ShotStartView1280x800)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(10);

void BM_AutoplayBattle1280x800(benchmark::State& state) {
    frame_passes(state, Scene{"autoplay battle", {{"VESK_AUTOPLAY", "1"}, {"VESK_ALT", "2500"}}, 150});
}
BENCHMARK(BM_AutoplayBattle1280x800)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(10);

}  // namespace
