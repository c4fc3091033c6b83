// Step 2 of the jobs step (fuel and ISRU carriers) for a side with 30 plants of each chemical
// kind, 10 FuelPlants, 10 pads and 5,000 robots: once with the carriers already drafted (a
// running colony) and once drafting them afresh every tick.

#include <benchmark/benchmark.h>

#include <cmath>

#include "bench_places.h"
#include "simulation/simulation.h"

using namespace vesk;

namespace {

using bench::around;
using bench::HERE;

Simulation chemical_colony() {
    Simulation sim = Simulation::create(0, 9, glm::vec3(HERE));
    // Drops the units that came with the created world, so that exactly the 5,000 pushed below
    // remain.
    sim.units = UnitColumns{};
    sim.units.reserve(5000);
    for (uint64_t i = 0; i < 5000; i++) {
        UnitRecord r;
        r.normal = around(i, 1500.0);
        sim.units.push(r);
    }
    struct Row {
        BuildingKind kind;
        int count;
        float store, store2;
    };
    // Counts and starting stores per kind; with the single main base they add up to 111 buildings.
    const Row rows[] = {{BuildingKind::MainBase, 1, 0.0f, 0.0f},        {BuildingKind::Compressor, 30, 200.0f, 0.0f},
                        {BuildingKind::Electrolyzer, 30, 300.0f, 300.0f}, {BuildingKind::Sabatier, 30, 100.0f, 0.0f},
                        {BuildingKind::FuelPlant, 10, 1000.0f, 0.0f},     {BuildingKind::LandingPad, 10, 0.0f, 0.0f}};
    uint64_t n = 0;
    for (const Row& row : rows) {
        for (int i = 0; i < row.count; i++) {
            // `n` runs on across the rows instead of restarting: the main base takes place index
            // 3, the first Compressor 10, the next 17. Restarting it per row would ask for the
            // same places again for each kind.
            Building b = Building::create(row.kind, around(n++ * 7 + 3, 1200.0), DVec3(0, 0, 1),
                                          BuildingState::operational());
            b.store = row.store;
            b.store2 = row.store2;
            sim.buildings.push_back(b);
            // One damage entry per building, kept in step with `buildings`.
            sim.building_damage.push_back(0.0f);
        }
    }
    // Comes after the last building is added, since it works from the finished world.
    sim.refresh_derived();
    sim.factions[0].resources.water = 1000.0f;
    return sim;
}

void BM_CarriersRunningColony(benchmark::State& state) {
    Simulation sim = chemical_colony();
    // Twenty untimed calls let the drafting settle first; the timed calls then carry on with the
    // same world, without any reset.
    for (int i = 0; i < 20; i++) sim.fuel_and_isru_carriers();
    for (auto _ : state) {
        sim.fuel_and_isru_carriers();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CarriersRunningColony)->Unit(benchmark::kMicrosecond);

void BM_CarriersDraftedAfresh(benchmark::State& state) {
    const Simulation fresh = chemical_colony();
    Simulation sim = fresh;
    for (auto _ : state) {
        state.PauseTiming();
        // Only the units go back to their undrafted state, and copying 5,000 of them stays outside
        // the measured time. Whatever else the call changes carries over to the next iteration.
        sim.units = fresh.units;
        state.ResumeTiming();
        sim.fuel_and_isru_carriers();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CarriersDraftedAfresh)->Unit(benchmark::kMicrosecond);

}  // namespace
