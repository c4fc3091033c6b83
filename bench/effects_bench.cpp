// The effect renderers' CPU steps on a built, non-flat terrain: the order markers with 4 main
// bases and 16 routes of 3 km (a first frame, which builds the discs and samples the route
// heights, against a repeated frame that reuses both), and the laser beams and status windows
// of a 2,000-unit battle.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "bench_places.h"
#include "bubbles/bubble_windows.h"
#include "lasers/laser_beams.h"
#include "markers/marker_geometry.h"

using namespace vesk;

namespace {

// Argument: the camera's distance; 16 km frames the whole scene on a 1080p surface, 4 km
// shows its middle with many more, smaller dashes.
markers::MarkerView marker_view(double distance) {
    Camera c;
    c.focus = bench::HERE;
    c.distance = c.target_distance = distance;
    return markers::MarkerView::of(c, 16.0f / 9.0f, 1920.0f, 1080.0f);
}

std::vector<Building> four_bases() {
    std::vector<Building> out;
    for (uint64_t i = 1; i <= 4; ++i) {
        Building b = Building::create(BuildingKind::MainBase, bench::around(i * 37, 1500.0), {0.0, 1.0, 0.0},
                                      BuildingState::operational());
        b.faction = static_cast<uint8_t>(i % 2);
        out.push_back(b);
    }
    return out;
}

// 16 routes of 3 km from points around the focus, 31 points each.
std::vector<markers::MarkerOrder> sixteen_routes() {
    std::vector<markers::MarkerOrder> out;
    const TangentBasis b = tangent_basis(bench::HERE);
    for (uint64_t i = 0; i < 16; ++i) {
        const DVec3 from = bench::around(i * 11 + 3, 800.0);
        const double a = 0.4 * double(i);
        markers::MarkerOrder o;
        for (int k = 0; k <= 30; ++k) {
            const double m = 100.0 * k;
            o.route.push_back(offset_on_sphere(from, b.east, b.north, m * std::cos(a) / R, m * std::sin(a) / R));
        }
        o.target = o.route.back();
        out.push_back(std::move(o));
    }
    return out;
}

void BM_MarkersFirstFrame(benchmark::State& state) {
    const Terrain& t = *bench::relief();
    const markers::MarkerView v = marker_view(double(state.range(0)));
    const std::vector<Building> bases = four_bases();
    const std::vector<markers::MarkerOrder> routes = sixteen_routes();
    for (auto _ : state) {
        markers::MarkerScene scene;
        scene.orders = routes;
        scene.build(v, t, bases);
        benchmark::DoNotOptimize(scene.vertices.data());
    }
}
BENCHMARK(BM_MarkersFirstFrame)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

void BM_MarkersRepeatedFrame(benchmark::State& state) {
    const Terrain& t = *bench::relief();
    const markers::MarkerView v = marker_view(double(state.range(0)));
    const std::vector<Building> bases = four_bases();
    markers::MarkerScene scene;
    scene.orders = sixteen_routes();
    scene.build(v, t, bases);
    for (auto _ : state) {
        scene.build(v, t, bases);
        benchmark::DoNotOptimize(scene.vertices.data());
    }
    state.counters["vertices"] = double(scene.vertices.size());
}
BENCHMARK(BM_MarkersRepeatedFrame)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

// 2,000 units within 50 m of the focus; 1,500 of them fire, all are busy.
struct Battle {
    std::vector<DVec3> positions;
    std::vector<double> ground;
    std::vector<uint8_t> status, life, faction;
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    DVec3 eye;

    Battle() {
        const Terrain& t = *bench::relief();
        for (uint32_t i = 0; i < 2000; ++i) {
            positions.push_back(bench::around(i, 50.0));
            ground.push_back(t.height_at(positions.back()));
            status.push_back(static_cast<uint8_t>(1 + i % 29));
            life.push_back(0);
            faction.push_back(static_cast<uint8_t>(i % 2));
            if (i < 1500) pairs.push_back({i, (i + 1000) % 2000});
        }
        eye = bench::HERE * (R + t.height_at(bench::HERE) + 60.0);
    }
};

void BM_LasersBattle(benchmark::State& state) {
    const Battle b;
    std::vector<lasers::LaserVertex> out;
    out.reserve(lasers::MAX_BEAMS * 4);
    for (auto _ : state) {
        lasers::build_beams(out, {b.pairs, b.ground, b.positions, b.eye, 60.0});
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_LasersBattle)->Unit(benchmark::kMicrosecond);

void BM_StatusWindowsBattle(benchmark::State& state) {
    const Battle b;
    bubbles::BubbleScene scene;
    scene.text_widths = bubbles::build_label_atlas().text_widths;
    for (auto _ : state) {
        scene.step({b.status, b.life, b.faction, b.ground, b.positions, b.eye, 60.0, 1.0f / 60.0f});
        benchmark::DoNotOptimize(scene.instances.data());
    }
    state.counters["windows"] = double(scene.instances.size());
}
BENCHMARK(BM_StatusWindowsBattle)->Unit(benchmark::kMicrosecond);

}  // namespace
