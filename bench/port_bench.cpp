// One command-port state with match fog for 5,000 units and 500 buildings, half of each the
// port's side, and its state line: the main thread builds one every 15 ticks.

#include <benchmark/benchmark.h>

#include "bench_places.h"
#include "connector/port_state.h"
#include "connector/state_line.h"

using namespace vesk;

namespace {

using bench::around;

// Parity decides the side throughout: even indices are side 0, odd ones side 1. Side 0 gets the 5
// km disc and side 1 the 12 km one, so 2,500 units of each side are spread at different densities.
WorldSnapshot crowded_snapshot() {
    WorldSnapshot s;
    s.tick = 9000;
    for (uint64_t i = 0; i < 5000; ++i) {
        s.normal.push_back(around(i, i % 2 == 0 ? 5000.0 : 12000.0));
        s.faction.push_back(static_cast<uint8_t>(i % 2));
        s.state.push_back(0);
        // Seven and two share no factor, so both sides get every status from 0 to 6: status 3
        // falls on unit 3 (side 1) and again on unit 10 (side 0).
        s.ustatus.push_back(static_cast<uint8_t>(i % 7));
    }
    for (uint64_t i = 0; i < 500; ++i) {
        SnapshotBuilding b;
        b.normal = around(i * 7 + 3, 3000.0);
        b.kind = static_cast<BuildingKind>(i % BUILDING_KIND_COUNT);
        b.faction = static_cast<uint8_t>(i % 2);
        s.buildings.push_back(b);
    }
    for (uint64_t i = 0; i < 300; ++i) {
        Deposit d;
        d.normal = around(i * 13 + 1, 8000.0);
        d.amount = 100.0f;
        s.deposits.push_back(d);
    }
    return s;
}

// Times building the state and writing its line together, from one snapshot made beforehand.
void BM_PortStateWithFog(benchmark::State& state) {
    const WorldSnapshot snap = crowded_snapshot();
    connector::PortView view;
    view.side = 0;
    view.match_flag = true;
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string line = connector::write_state(connector::build_port_state(snap, view));
        // Kept outside the loop because the line itself dies with each iteration; the counter
        // reports the last one's length.
        bytes = line.size();
        benchmark::DoNotOptimize(line.data());
    }
    state.counters["line_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PortStateWithFog)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The state is built once before the loop, so only the text writing is timed. Set against the case
// above, it shows how much of the time goes into building the state.
void BM_PortStateLineOnly(benchmark::State& state) {
    const WorldSnapshot snap = crowded_snapshot();
    connector::PortView view;
    view.match_flag = true;
    const auto s = connector::build_port_state(snap, view);
    for (auto _ : state) {
        const std::string line = connector::write_state(s);
        benchmark::DoNotOptimize(line.data());
    }
}
BENCHMARK(BM_PortStateLineOnly)->Unit(benchmark::kMillisecond);

}  // namespace
