// The interface's cost per frame: building the in-game HUD with the catalogue open (CPU), the
// main menu's steady-state allocations, and uploading and drawing 12,288 text rectangles
// offscreen at 1280×720 (waiting for the GPU, so the figure is the whole draw on the software
// driver).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "gpu/headless.h"
#include "hud/game_hud.h"
#include "menu/font.h"
#include "menu/main_menu.h"
#include "menu/ui_canvas.h"

namespace {

// Counts heap allocations of the whole process while `counting` is set.
std::atomic<bool> counting{false};
std::atomic<uint64_t> allocations{0};

}  // namespace

// The replaced pair allocates with malloc and frees with free; the compiler cannot see that
// they match once inlined.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t n) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

using namespace vesk;

constexpr uint32_t W = 1280;
constexpr uint32_t H = 720;

hud::HudInputs sample_inputs() {
    hud::HudInputs in;
    in.player = {"ИГРОК", 340, 100, 150, 25, 40, 7};
    in.opponent = {"ПРОТИВНИК", 220, 60, 90, 0, 5, 3};
    in.follow_state = 2;
    in.has_selection = true;
    return in;
}

void BM_HudFrameCatalogueOpen(benchmark::State& state) {
    UiCanvas c = UiCanvas::cpu_only();
    c.catalogue_open = true;
    c.hud_collapsed = false;
    const hud::HudInputs in = sample_inputs();
    for (auto _ : state) {
        hud::draw_game_hud(c, W, H, in);
        benchmark::DoNotOptimize(c.rects.data());
    }
    state.counters["rects"] = static_cast<double>(c.rects.size());
}
BENCHMARK(BM_HudFrameCatalogueOpen)->Unit(benchmark::kMicrosecond);

void BM_MainMenuFrame(benchmark::State& state) {
    UiCanvas c = UiCanvas::cpu_only();
    menu::draw_main_menu(c, W, H, 0.0f);  // the first frame sizes the lists
    allocations = 0;
    counting = true;
    float t = 0.0f;
    for (auto _ : state) {
        menu::draw_main_menu(c, W, H, t);
        t += 1.0f / 60.0f;
    }
    counting = false;
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations.load()) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_MainMenuFrame)->Unit(benchmark::kMicrosecond);

// Full-budget text: rows of characters at pixel size 2 until 12,288 rectangles.
void fill_text(UiCanvas& c) {
    c.begin(W, H);
    for (float y = 0; c.rects.size() < UI_RECT_LIMIT; y += 16.0f)
        menu::draw_text(c, "ЖИЗНЬ НА ТЕССАРИНЕ 0123456789 HUD MENU", 4.0f, y, 2.0f, {0.9f, 1.0f, 1.0f, 0.9f});
    c.rects.resize(UI_RECT_LIMIT);
}

void BM_UploadAndDraw12288Rects(benchmark::State& state) {
    auto made = gpu::make_headless_device();
    if (!made) {
        state.SkipWithError(made.error().to_string().c_str());
        return;
    }
    gpu::Device& device = made->device;
    gpu::Queue& queue = made->queue;
    auto colour = device.create_texture({.label = "bench-colour",
                                         .size = {W, H, 1},
                                         .format = gpu::TextureFormat::Rgba8UnormSrgb,
                                         .usage = gpu::TextureUsage::RenderAttachment})
                      .value();
    auto colour_view = device.create_view(colour).value();
    auto depth = device.create_texture({.label = "bench-depth",
                                        .size = {W, H, 1},
                                        .format = gpu::TextureFormat::Depth32Float,
                                        .usage = gpu::TextureUsage::RenderAttachment})
                     .value();
    auto depth_view = device.create_view(depth).value();
    UiCanvas c = UiCanvas::create(device, gpu::TextureFormat::Rgba8UnormSrgb, 1).value();
    fill_text(c);
    for (auto _ : state) {
        c.upload(queue);
        auto enc = device.create_command_encoder("menu-enc");
        {
            auto pass = enc.begin_render_pass(
                {.label = "menu-pass",
                 .color_attachments = {{.view = colour_view, .clear_value = {0, 0, 0, 1}}},
                 .depth_stencil_attachment = gpu::RenderPassDepthAttachment{.view = depth_view}});
            c.draw(pass);
        }
        auto cmd = enc.finish();
        if (!cmd || !queue.submit(*cmd)) state.SkipWithError("submit failed");
        device.poll_wait();
    }
    state.counters["drawn"] = c.drawn;
    c.release(device);
    device.release(colour_view);
    device.release(colour);
    device.release(depth_view);
    device.release(depth);
}
BENCHMARK(BM_UploadAndDraw12288Rects)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
