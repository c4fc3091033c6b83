// The build-site grid: one frame's evaluation (384 placement checks) over flat ground with
// 50 buildings, deposits and rocks, and a fresh layout of the largest grid.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/state/placement_checks.h"
#include "app/state/site_grid.h"
#include "scatter/rocks.h"
#include "bench_places.h"

namespace vesk {
namespace {

// Radians, equal to 50 degrees.
constexpr float FOV = 0.87266463f;

struct Ground {
    Terrain terrain = Terrain::flat_terrain();
    std::vector<Building> buildings;
    std::vector<Deposit> deposits;
    std::vector<scatter::Rock> rocks;

    // The scene is built once, before timing starts, so the loops pay only for queries on it. The
    // base plus the 49 buildings of the loop make the 50.
    Ground() {
        Building base = Building::create(BuildingKind::MainBase, bench::HERE, DVec3(0.0, 1.0, 0.0),
                                         BuildingState::operational());
        buildings.push_back(base);
        for (uint64_t i = 1; i < 50; ++i) {
            // 1 + i % 10 stays within 1 to 10: i = 9 gives 10 and i = 10 gives 1, so the loop
            // never produces value 0.
            const auto kind = static_cast<BuildingKind>(1 + i % 10);
            buildings.push_back(Building::create(kind, bench::around(i * 13, 900.0), DVec3(0.0, 1.0, 0.0),
                                                 BuildingState::operational()));
        }
        for (uint64_t i = 0; i < 40; ++i) {
            Deposit d;
            d.normal = bench::around(500 + i * 7, 1'200.0);
            d.radius_m = 15.0;
            deposits.push_back(d);
        }
        // Dividing metres by R turns a ground distance into the angle in radians that the rock
        // query takes.
        rocks = scatter::rocks_in_radius(42, bench::HERE, 1'500.0 / R);
    }

    bool accepts(const DVec3& p) const {
        PlacementInputs in;
        in.terrain = &terrain;
        in.buildings = buildings;
        in.deposits = deposits;
        in.rocks = rocks;
        // The kind matches the one the frame benchmark lays its grid out for; change both
        // together.
        return check_placement(BuildingKind::Reactor, p, 0, in).valid;
    }
};

void BM_SiteGridFrame(benchmark::State& state) {
    const Ground ground;
    const SiteGridSize size = site_grid_size(static_cast<double>(state.range(0)), FOV, 16.0f / 9.0f);
    SiteGrid grid;
    lay_out_site_grid(grid, bench::HERE, size, BuildingKind::Reactor);
    auto accepts = [&](const DVec3& p) { return ground.accepts(p); };
    auto height = [&](const DVec3& p) { return ground.terrain.height_at(p); };
    for (auto _ : state) {
        // Once every cell has been evaluated the count starts again at 0. Without this, later
        // iterations would find no cells left and time an almost empty call.
        if (grid.evaluated >= grid.cells.size()) grid.evaluated = 0;
        benchmark::DoNotOptimize(evaluate_site_cells(grid, accepts, height));
    }
    state.counters["rocks"] = static_cast<double>(ground.rocks.size());
}
// Close up most cells lie inside the base's zone and run every rule; far out most are refused
// by the zone at once.
BENCHMARK(BM_SiteGridFrame)->Arg(600)->Arg(5'000)->Unit(benchmark::kMillisecond);

void BM_SiteGridFullLayout(benchmark::State& state) {
    // The size is given directly instead of through site_grid_size, so the column count is the
    // maximum whatever the view.
    const SiteGridSize size{40.0, SITE_GRID_MAX_COLS};
    for (auto _ : state) {
        // A fresh grid each pass keeps cells of the previous layout from being reused, and puts
        // the cost of its storage into the figure.
        SiteGrid grid;
        lay_out_site_grid(grid, bench::HERE, size, BuildingKind::Reactor);
        benchmark::DoNotOptimize(grid.cells.data());
    }
}
BENCHMARK(BM_SiteGridFullLayout)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vesk
