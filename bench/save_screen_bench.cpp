// The save/load screen's menu frame with ten slot files of 10 MB each: every frame reads the
// ten headers afresh and draws the screen. The header read alone is measured beside it.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "app/app_state.h"
#include "app/interface/saves_screens.h"
#include "savegame/codec.h"
#include "savegame/slots.h"
#include "savegame/support.h"

using namespace vesk;

namespace {

constexpr size_t SLOT_BYTES = 10u << 20;

// Ten slots of a real header padded to 10 MB.
void fill_slots(const test::TempDataRoot& root) {
    std::filesystem::create_directories(root.saves());
    std::vector<uint8_t> bytes = savegame::encode(test::sample_save());
    bytes.resize(SLOT_BYTES, 0);
    for (int i = 0; i < savegame::SLOT_COUNT; ++i) test::write_file(root.saves() / savegame::slot_file_name(i), bytes);
}

void BM_SaveScreenFrame(benchmark::State& state) {
    test::TempDataRoot root;
    fill_slots(root);
    AppState s;
    s.gpu.config.width = 1920;
    s.gpu.config.height = 1080;
    s.save_menu_mode = 0;
    for (auto _ : state) {
        app::draw_save_load_screen(s);
        benchmark::DoNotOptimize(s.ui.rects.data());
    }
    state.counters["rects"] = static_cast<double>(s.ui.rects.size());
}
BENCHMARK(BM_SaveScreenFrame)->Unit(benchmark::kMicrosecond);

void BM_SlotHeaders(benchmark::State& state) {
    test::TempDataRoot root;
    fill_slots(root);
    for (auto _ : state) benchmark::DoNotOptimize(savegame::slot_list());
}
BENCHMARK(BM_SlotHeaders)->Unit(benchmark::kMicrosecond);

}  // namespace
