// Start-up cost of the meshes: every building kind (import attempt included), the kind-scale
// measurement, and the unit, rock, ring and pillar meshes. The main() of vesk_bench lives in
// another bench file; this one only registers its cases.
#include <benchmark/benchmark.h>

#include "mesh/primitives.h"
#include "structures/kind_meshes.h"
#include "unit_meshes/unit_meshes.h"

namespace {

void BM_AllBuildingMeshes(benchmark::State& state) {
    for (auto _ : state) {
        auto meshes = vesk::structures::building_meshes(vesk::ALL_BUILDING_KINDS);
        benchmark::DoNotOptimize(meshes[0].second.vertices.data());
    }
}
BENCHMARK(BM_AllBuildingMeshes)->Unit(benchmark::kMillisecond);

void BM_MeasureKindScales(benchmark::State& state) {
    for (auto _ : state) {
        auto scales = vesk::structures::measure_kind_scales();
        benchmark::DoNotOptimize(scales.data());
    }
}
BENCHMARK(BM_MeasureKindScales)->Unit(benchmark::kMillisecond);

void BM_UnitRockRingPillarMeshes(benchmark::State& state) {
    for (auto _ : state) {
        vesk::Mesh meshes[] = {vesk::mesh::unit_mesh(), vesk::mesh::unit_mesh_low(), vesk::mesh::rock_mesh(),
                               vesk::mesh::progress_ring(), vesk::mesh::building_pillars()};
        benchmark::DoNotOptimize(meshes[0].vertices.data());
    }
}
BENCHMARK(BM_UnitRockRingPillarMeshes)->Unit(benchmark::kMillisecond);

}  // namespace
