// Movement on flat ground: planning a group move (formation places, matching, the shared
// path and its flow field) and one tick of per-unit locomotion, for 500, 2000 and 5000 units.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "simulation/movement/flow_field.h"
#include "simulation/simulation.h"

using namespace vesk;

namespace {

const DVec3 HERE = normalize(DVec3(0.35, 0.25, 0.9));

DVec3 local_point(double east_m, double north_m) {
    const TangentBasis tb = tangent_basis(HERE);
    return offset_on_sphere(HERE, tb.east, tb.north, east_m / R, north_m / R);
}

// n units on a square lattice 2.5 m apart around HERE; with contacts, each unit carries the
// three circles of a row of rocks 6 m to its north.
Simulation lattice_world(size_t n, bool with_contacts) {
    Simulation sim;
    const size_t side = static_cast<size_t>(std::ceil(std::sqrt(static_cast<double>(n))));
    for (size_t i = 0; i < n; i++) {
        const double e = 2.5 * static_cast<double>(i % side);
        const double nn = 2.5 * static_cast<double>(i / side);
        UnitRecord r;
        r.normal = local_point(e, nn);
        r.prev_normal = r.normal;
        if (with_contacts) {
            for (double dx : {-4.0, 0.0, 4.0}) r.contacts.push_back(Circle{local_point(e + dx, nn + 6.0), 1.5 / R});
        }
        sim.units.push(r);
    }
    return sim;
}

std::vector<uint32_t> all_ids(const Simulation& sim) {
    std::vector<uint32_t> ids(sim.units.size());
    for (size_t i = 0; i < ids.size(); i++) ids[i] = static_cast<uint32_t>(i);
    return ids;
}

// Time per unit, printed in seconds with an SI prefix (e.g. "84ns").
void per_unit_counters(benchmark::State& state, size_t n) {
    state.counters["units"] = static_cast<double>(n);
    state.counters["per_unit"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One group move of every unit to a target 600 m away on open ground. A field is still built
// (the group might meet obstacles later), over open cells only.
void BM_GroupMovePlan(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    Simulation sim = lattice_world(n, false);
    const std::vector<uint32_t> ids = all_ids(sim);
    const DVec3 target = local_point(-600.0, 0.0);
    for (auto _ : state) {
        sim.group_move(target, ids);
        benchmark::DoNotOptimize(sim.units.move_target.data());
    }
    per_unit_counters(state, n);
}
BENCHMARK(BM_GroupMovePlan)->Arg(500)->Arg(2000)->Arg(5000)->Unit(benchmark::kMicrosecond);

// The same move with three buildings across the way: the group builds and traces a field.
void BM_GroupMovePlanAroundBuildings(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    Simulation sim = lattice_world(n, false);
    for (double north : {-40.0, 0.0, 40.0, 80.0, 120.0}) sim.obstacles.push_back(Circle{local_point(-300.0, north), 18.0 / R});
    const std::vector<uint32_t> ids = all_ids(sim);
    const DVec3 target = local_point(-600.0, 40.0);
    size_t fields = 0;
    for (auto _ : state) {
        sim.group_move(target, ids);
        fields = sim.flow_fields.size();
        benchmark::DoNotOptimize(sim.units.move_target.data());
    }
    state.counters["fields"] = static_cast<double>(fields);
    per_unit_counters(state, n);
}
BENCHMARK(BM_GroupMovePlanAroundBuildings)->Arg(500)->Arg(2000)->Arg(5000)->Unit(benchmark::kMicrosecond);

// One tick of walking: every unit steps toward a far target (5 m/s, 1/30 s), steering round
// and resolving its contact circles when it has them.
void BM_UnitLocomotionTick(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    const bool with_contacts = state.range(1) != 0;
    Simulation sim = lattice_world(n, with_contacts);
    const DVec3 far = local_point(-100000.0, 0.0);
    const double step = sim.walk_speed / 30.0;
    for (auto _ : state) {
        for (size_t u = 0; u < n; u++) sim.move_unit_toward(u, far, step);
        benchmark::DoNotOptimize(sim.units.normal.data());
    }
    per_unit_counters(state, n);
}
BENCHMARK(BM_UnitLocomotionTick)
    ->Args({500, 0})->Args({2000, 0})->Args({5000, 0})
    ->Args({500, 1})->Args({2000, 1})->Args({5000, 1})
    ->Unit(benchmark::kMicrosecond);

// Sampling the group's field for every unit, as the unit loop does when its line of sight is
// blocked.
void BM_FlowFieldSample(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    Simulation sim = lattice_world(n, false);
    const DVec3 start = local_point(60.0, 60.0);
    const std::vector<Circle> walls{Circle{local_point(-300.0, 40.0), 40.0 / R}};
    const auto field = flowfield::build(local_point(-600.0, 40.0), start, walls, sim.unit_radius, 200.0);
    if (!field) {
        state.SkipWithError("no field");
        return;
    }
    size_t hits = 0;
    for (auto _ : state) {
        for (size_t u = 0; u < n; u++) hits += field->sample(sim.units.normal[u]).has_value();
        benchmark::DoNotOptimize(hits);
    }
    per_unit_counters(state, n);
}
BENCHMARK(BM_FlowFieldSample)->Arg(500)->Arg(2000)->Arg(5000)->Unit(benchmark::kMicrosecond);

// One Move command for 50 selected robots to a point 600 m away, on open ground (0) or with
// five buildings across the way (1): formation, field and path included.
void BM_Move50(benchmark::State& state) {
    Simulation sim = lattice_world(50, false);
    if (state.range(0) != 0) {
        for (double north : {-40.0, 0.0, 40.0, 80.0, 120.0}) sim.obstacles.push_back(Circle{local_point(-300.0, north), 18.0 / R});
    }
    sim.apply(std::vector<Command>{cmd::Select{all_ids(sim), false}});
    const std::vector<Command> move{cmd::Move{local_point(-600.0, 40.0)}};
    for (auto _ : state) {
        sim.apply(move);
        benchmark::DoNotOptimize(sim.units.move_target.data());
    }
    state.counters["fields"] = static_cast<double>(sim.flow_fields.size());
}
BENCHMARK(BM_Move50)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
