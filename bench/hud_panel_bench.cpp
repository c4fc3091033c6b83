// The selection panel's cost per frame at 1920×1080: `AppState::info_panel` for a selected
// building of each kind, then the whole HUD with that panel (CPU only). The counters give the
// canvas's rectangles and controls of the frame.

#include <benchmark/benchmark.h>

#include "app/app_state.h"
#include "hud/game_hud.h"

namespace {

using namespace vesk;

constexpr uint32_t W = 1920;
constexpr uint32_t H = 1080;

void BM_InfoPanelAndHud(benchmark::State& state) {
    const auto kind = static_cast<BuildingKind>(state.range(0));
    AppState s;
    Building b = Building::create(kind, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}, BuildingState::operational());
    b.carriers = 3;
    b.queue = 2;
    b.rally = DVec3{0.0, 1.0, 0.0};
    s.frame_buildings = {b, Building::create(BuildingKind::Warehouse, {1.0, 0.0, 0.0}, {0.0, 0.0, 1.0},
                                             BuildingState::operational())};
    s.selected_building = 0;
    WorldSnapshot snap;
    for (const Building& f : s.frame_buildings) {
        SnapshotBuilding sb;
        sb.kind = f.kind;
        sb.state = f.state;
        sb.store = 120.0f;
        snap.buildings.push_back(sb);
    }
    SnapshotHopper h;
    h.fuel_kg = 5000.0f;
    snap.hoppers = {h};
    snap.sides[0].factory_metal = 55.0f;

    UiCanvas c = UiCanvas::cpu_only();
    hud::HudInputs in;
    in.player = {"ИГРОК", 340, 100, 150, 25, 40, 7};
    in.opponent = {"ПРОТИВНИК", 220, 60, 90, 0, 5, 3};
    in.has_selection = true;
    for (auto _ : state) {
        in.panel = s.info_panel(snap);
        hud::draw_game_hud(c, W, H, in);
        benchmark::DoNotOptimize(c.rects.data());
    }
    state.counters["rects"] = static_cast<double>(c.rects.size());
    state.counters["controls"] = static_cast<double>(c.buttons.size());
    state.SetLabel(std::string(debug_name(kind)));
}
BENCHMARK(BM_InfoPanelAndHud)->DenseRange(0, BUILDING_KIND_COUNT - 1)->Unit(benchmark::kMicrosecond);

}  // namespace
