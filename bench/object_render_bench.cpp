// The object renderers' CPU steps on a built, non-flat terrain: the unit records of 14,288 far
// units and of 1,000 near units standing among ramps, and the records of 2,000 standing
// buildings (footprints cached after the first frame).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "bench_places.h"
#include "structures/kind_meshes.h"
#include "structures/render/structure_instances.h"
#include "structures/walkable.h"
#include "units/render/unit_instances.h"

using namespace vesk;

namespace {

// Builds the columns by hand, so each one must end up with n entries: index i means the same unit
// in all of them. The first loop fills what depends on the place, with the ground height read from
// the same relief that the snapshot carries; the assigns after it give every unit the same
// faction, state and animation values.
WorldSnapshot units_around(size_t n, double disc_m) {
    WorldSnapshot s;
    s.terrain = bench::relief();
    for (size_t i = 0; i < n; ++i) {
        const DVec3 d = bench::around(i, disc_m);
        s.normal.push_back(d);
        s.heading.push_back(tangent_basis(d).north);
        s.ground_height.push_back(s.terrain->height_at(d));
    }
    s.faction.assign(n, 0);
    s.state.assign(n, 0);
    s.selected.assign(n, 0);
    s.anim_phase.assign(n, 0.3f);
    s.anim_speed.assign(n, 1.0f);
    s.targeted.assign(n, 0);
    return s;
}

// Shared body of both unit cases. Snapshot, camera, buildings and surfaces are made once before
// the loop, so the time covers `rebuild` alone, repeated on unchanged input.
void run_units(benchmark::State& state, size_t n, double disc_m, double distance, bool ramps) {
    const WorldSnapshot snap = units_around(n, disc_m);
    const Camera camera = bench::camera_over(*snap.terrain, distance);
    std::vector<Building> buildings;
    if (ramps)
        for (uint64_t i = 0; i < 6; ++i) {
            // Place indices 0, 131, 262 and so on up to 655, all within the 20 m disc, so the six
            // warehouses stand among the near units.
            Building b = Building::create(BuildingKind::Warehouse, bench::around(i * 131, 20.0),
                                          tangent_basis(bench::HERE).north, BuildingState::operational());
            buildings.push_back(b);
        }
    // Without ramps the building list is empty here. The search for surfaces is not part of the
    // measured time.
    const auto surfaces =
        structures::walkable_surfaces_near(buildings, camera.focus, camera.distance, *snap.terrain, false);
    units::UnitBatch batch;
    batch.scale = units::measured_unit_scale();
    // Room for a full batch is set aside up front, so filling either list up to `capacity` needs
    // no reallocation inside the timed loop.
    batch.near.reserve(batch.capacity);
    batch.far.reserve(batch.capacity);
    // Holds pointers to `snap` and `camera`, so both must outlive the loop and stay unchanged
    // during it.
    const units::UnitFrameInput in{&snap, &camera, 16.0f / 9.0f, snap.normal, snap.heading, false, std::nullopt, surfaces};
    for (auto _ : state) {
        batch.rebuild(in);
        benchmark::DoNotOptimize(batch.near.data());
    }
    // Sizes after the last rebuild. They show how the units were split, and so whether a case
    // still measures the far or near records it is named after.
    state.counters["near"] = static_cast<double>(batch.near.size());
    state.counters["far"] = static_cast<double>(batch.far.size());
    state.counters["surfaces"] = static_cast<double>(surfaces.size());
}

void BM_UnitRecordsFar(benchmark::State& state) { run_units(state, 14288, 500.0, 3000.0, false); }
BENCHMARK(BM_UnitRecordsFar)->Unit(benchmark::kMicrosecond);

void BM_UnitRecordsNearAmongRamps(benchmark::State& state) { run_units(state, 1000, 11.0, 50.0, true); }
BENCHMARK(BM_UnitRecordsNearAmongRamps)->Unit(benchmark::kMicrosecond);

void BM_StructureRecordsStanding(benchmark::State& state) {
    const TerrainRef terrain = bench::relief();
    std::vector<Building> buildings;
    for (uint64_t i = 0; i < 2000; ++i)
        buildings.push_back(Building::create(static_cast<BuildingKind>(i % BUILDING_KIND_COUNT),
                                             bench::around(i, 3000.0), tangent_basis(bench::HERE).north,
                                             BuildingState::operational()));
    // Entry k belongs to `ALL_BUILDING_KINDS[k]`, so the table must keep that order.
    std::array<structures::KindScales, BUILDING_KIND_COUNT> scales;
    for (size_t k = 0; k < scales.size(); ++k) {
        const auto s = structures::kind_scale(ALL_BUILDING_KINDS[k]);
        scales[k] = {static_cast<float>(s.vertical), static_cast<float>(s.horizontal)};
    }
    const DVec3 eye = bench::HERE * (R + 3000.0);
    structures::StructureBatch batch;
    batch.rebuild(*terrain, eye, true, scales, buildings, {}, std::nullopt);  // the first frame fills the cache
    // The counter runs on from the first frame, so its value here is the baseline. The difference
    // reported below sums over all timed frames, not per frame; zero means that no footprint was
    // queried again.
    const uint64_t measured = batch.footprint_queries;
    for (auto _ : state) {
        batch.rebuild(*terrain, eye, true, scales, buildings, {}, std::nullopt);
        benchmark::DoNotOptimize(batch.instances.data());
    }
    state.counters["footprints_after_first"] = static_cast<double>(batch.footprint_queries - measured);
}
BENCHMARK(BM_StructureRecordsStanding)->Unit(benchmark::kMicrosecond);

}  // namespace
