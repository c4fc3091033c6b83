// The hopper cockpit's interface per frame on one core: the overlay in the touch layout with
// the flight help open over it, at 1920×1080 and 1280×720, and how many of the canvas's
// 12,288 rectangles it takes (at 1920×1080 the two together are the largest interface; text
// takes one rectangle per run of lit pixels, which keeps them inside the budget).

#include <benchmark/benchmark.h>

#include "menu/cockpit.h"
#include "menu/hopper_help.h"
#include "menu/ui_canvas.h"

namespace {

using namespace vesk;

menu::CockpitInputs flight() {
    menu::CockpitInputs in;
    in.altitude = 412.0f;
    in.speed = 63.0f;
    in.climb = 1.4f;
    in.heading = 231.5f;
    in.fuel = 0.37f;
    in.throttle = 0.8f;
    in.rcs = 0.3f;
    in.pitch = 0.21f;
    in.pad = menu::PadFix{48.0f, 12'400.0};
    in.auto_horizon = true;
    in.touch_layout = true;
    in.stick = std::pair{glm::vec2(160.0f, 520.0f), glm::vec2(210.0f, 480.0f)};
    in.hold = std::pair<int8_t, int8_t>{1, 0};
    in.view = 2;
    return in;
}

void BM_CockpitWithHelpTouch(benchmark::State& state) {
    const auto w = static_cast<uint32_t>(state.range(0));
    const auto h = static_cast<uint32_t>(state.range(1));
    UiCanvas c = UiCanvas::cpu_only();
    c.touch_layout = true;
    const menu::CockpitInputs in = flight();
    float limit = 0.0f;
    for (auto _ : state) {
        menu::draw_hopper_cockpit(c, w, h, in);
        limit = menu::draw_hopper_help(c, w, h, true, 0.5f * limit);
        benchmark::DoNotOptimize(c.rects.data());
    }
    state.counters["rects"] = static_cast<double>(c.rects.size());
    state.counters["budget_share"] = static_cast<double>(c.rects.size()) / static_cast<double>(UI_RECT_LIMIT);
    state.counters["controls"] = static_cast<double>(c.buttons.size());
}
BENCHMARK(BM_CockpitWithHelpTouch)->Args({1920, 1080})->Args({1280, 720})->Unit(benchmark::kMicrosecond);

// The overlay alone, for the share the help adds.
void BM_CockpitTouch(benchmark::State& state) {
    const auto w = static_cast<uint32_t>(state.range(0));
    const auto h = static_cast<uint32_t>(state.range(1));
    UiCanvas c = UiCanvas::cpu_only();
    const menu::CockpitInputs in = flight();
    for (auto _ : state) {
        menu::draw_hopper_cockpit(c, w, h, in);
        benchmark::DoNotOptimize(c.rects.data());
    }
    state.counters["rects"] = static_cast<double>(c.rects.size());
}
BENCHMARK(BM_CockpitTouch)->Args({1920, 1080})->Args({1280, 720})->Unit(benchmark::kMicrosecond);

}  // namespace
