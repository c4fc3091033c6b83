// A side's logistics in steady state: 2,000 robots of one side at work in 40 colonies (each a
// main base, a warehouse, a reactor, two or three Fabricators, an extractor and five free
// deposits). Reports microseconds per tick of the colony and job phases (colony management,
// store synchronisation, the jobs step, the miners' drive, with builders and construction,
// which have nothing to do here) as the step itself times them, the worst such tick, and the
// colony economy on its own.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "simulation/production/colony_economy.h"
#include "simulation/simulation.h"

namespace {

using namespace vesk;

constexpr size_t COLONIES = 40;
constexpr size_t ROBOTS_PER_COLONY = 50;
constexpr uint64_t WARM_UP_TICKS = 3000;

Simulation logistics_world() {
    Simulation w = Simulation::create(0, 31, glm::vec3(0.3f, 0.5f, 0.8f));
    const DVec3 site = w.units.normal[0];
    const TangentBasis tb = tangent_basis(site);
    std::vector<DVec3> centres;
    for (size_t k = 0; k < COLONIES; k++) {
        const double east = static_cast<double>(k % 8) * 1200.0;
        const double north = static_cast<double>(k / 8) * 1200.0;
        const DVec3 c = offset_on_sphere(site, tb.east, tb.north, east / R, north / R);
        centres.push_back(c);
        const TangentBasis b = tangent_basis(c);
        const auto at = [&](double e, double n) { return offset_on_sphere(c, b.east, b.north, e / R, n / R); };
        const auto deposit = [&](const DVec3& p) {
            Deposit d;
            d.normal = p;
            d.radius_m = 6.0;
            d.max = 1e6f;
            d.amount = 1e6f;
            d.cell = {static_cast<int32_t>(w.deposits.size()), 4242};
            w.deposits.push_back(d);
        };
        deposit(at(90.0, 70.0));
        for (int i = 0; i < 5; i++) deposit(at(-120.0 + 60.0 * i, 150.0));
        const auto add = [&](BuildingKind kind, const DVec3& p) {
            Building bd = Building::create(kind, p, b.north, BuildingState::operational());
            if (kind == BuildingKind::MainBase) bd.colony_id = static_cast<uint32_t>(k + 1);
            if (kind == BuildingKind::Fabricator) bd.carriers = 3;
            w.buildings.push_back(bd);
            w.building_damage.push_back(0.0f);
        };
        add(BuildingKind::MainBase, at(0.0, 35.0));
        add(BuildingKind::Reactor, at(-50.0, 0.0));
        add(BuildingKind::Warehouse, at(50.0, 10.0));
        add(BuildingKind::Extractor, at(90.0, 70.0));
        const size_t fabricators = k < 20 ? 3 : 2;
        for (size_t i = 0; i < fabricators; i++) add(BuildingKind::Fabricator, at(-45.0 + 45.0 * i, -45.0));
    }
    w.next_colony_id = COLONIES;
    w.refresh_derived();
    for (const DVec3& c : centres) {
        for (size_t i = 0; i < ROBOTS_PER_COLONY; i++) w.spawn_unit(c, c, 0, 20.0);
    }
    // The first unit came with the world; it stays at the first colony.
    w.factions[0].resources = Resources{};
    for (uint64_t t = 0; t < WARM_UP_TICKS; t++) w.step(1.0f / 30.0f);
    return w;
}

const Simulation& warmed_world() {
    static const Simulation w = logistics_world();
    return w;
}

void BM_LogisticsPhases(benchmark::State& state) {
    Simulation w = warmed_world();
    float worst_ms = 0.0f;
    for (auto _ : state) {
        w.step(1.0f / 30.0f);
        const float ms = w.timings_ms[TIMING_ROLES];
        worst_ms = std::max(worst_ms, ms);
        state.SetIterationTime(static_cast<double>(ms) * 1e-3);
    }
    size_t working = 0;
    for (size_t u = 0; u < w.units.size(); u++) {
        working += (w.units.gather_deposit[u] >= 0 || w.units.workshop_shift[u] >= 0) ? 1 : 0;
    }
    const double ticks = static_cast<double>(state.iterations());
    state.counters["us_per_tick"] =
        benchmark::Counter(ticks * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["worst_tick_us"] = static_cast<double>(worst_ms) * 1e3;
    state.counters["working_units"] = static_cast<double>(working);
}
BENCHMARK(BM_LogisticsPhases)->UseManualTime()->Iterations(1800)->Unit(benchmark::kMicrosecond);

void BM_ColonyEconomy(benchmark::State& state) {
    Simulation w = warmed_world();
    for (auto _ : state) {
        simulation::run_colony_economy(w, 1.0f / 30.0f);
        benchmark::DoNotOptimize(w.factions[0].resources.metal);
    }
}
BENCHMARK(BM_ColonyEconomy)->Unit(benchmark::kMicrosecond);

// The whole step of the same world, for scale.
void BM_LogisticsWorldStep(benchmark::State& state) {
    Simulation w = warmed_world();
    for (auto _ : state) {
        w.step(1.0f / 30.0f);
        benchmark::DoNotOptimize(w.tick);
    }
}
BENCHMARK(BM_LogisticsWorldStep)->Iterations(600)->Unit(benchmark::kMicrosecond);

}  // namespace
