// The AI observation and one think of the built-in commander for a side with 5,000 units and
// 500 buildings: with the side's deposit cache warm (a held camera) and cold (a moved one).
// One development think of a large side whose expansion trigger sends three parties, and the
// AI's share of the step over a whole AI-against-AI match.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ai_commander/ai_commander.h"
#include "bench_places.h"
#include "simulation/simulation.h"
#include "simulation/step_phase.h"

using namespace vesk;

namespace {

using bench::around;
using bench::HERE;

// Side 1 with 5,000 units within 5 km and 500 buildings within 3 km of its camera, which looks
// from 14 km (about 3.2 km of ground radius); side 0 has a few of each among them.
Simulation crowded_world() {
    Simulation sim = Simulation::create(0, 9, glm::vec3(HERE));
    sim.units = UnitColumns{};
    sim.units.reserve(5200);
    for (uint64_t i = 0; i < 5200; i++) {
        UnitRecord r;
        r.normal = around(i, 5000.0);
        r.faction = i < 5000 ? 1 : 0;
        sim.units.push(r);
    }
    sim.buildings.clear();
    sim.building_damage.clear();
    for (uint64_t i = 0; i < 520; i++) {
        const BuildingKind kind = ALL_BUILDING_KINDS[i % ALL_BUILDING_KINDS.size()];
        Building b = Building::create(kind, around(i * 7 + 3, 3000.0), DVec3(0, 0, 1), BuildingState::operational());
        b.faction = i < 500 ? 1 : 0;
        sim.buildings.push_back(b);
        sim.building_damage.push_back(0.0f);
    }
    sim.refresh_derived();
    AiLookCamera& cam = sim.ai_cameras[1];
    cam.focus = cam.target = HERE;
    cam.altitude_m = cam.target_altitude_m = 14000.0;
    cam.settled_since_tick = 0;
    return sim;
}

void BM_AiScreenAndThinkWarm(benchmark::State& state) {
    Simulation sim = crowded_world();
    AiCommander commander = AiCommander::create(5, HERE, false);
    for (int i = 0; i < 100; i++) sim.ai_screen(1);  // deposits generated and their cells scored
    size_t commands = 0;
    for (auto _ : state) {
        sim.tick += 10;
        const AiWorldView view = sim.ai_screen(1);
        commands += commander.tick(view).size();
        benchmark::DoNotOptimize(view.units.data());
    }
    state.counters["units_seen"] = static_cast<double>(sim.ai_screen(1).units.size());
    state.counters["remembered_units"] = static_cast<double>(commander.seen_units.size());
    state.counters["commands"] = static_cast<double>(commands);
}
BENCHMARK(BM_AiScreenAndThinkWarm)->Unit(benchmark::kMicrosecond);

void BM_AiScreenColdDepositCache(benchmark::State& state) {
    Simulation sim = crowded_world();
    for (auto _ : state) {
        sim.ai_deposit_caches[1] = AiDepositCache{};
        sim.buildability_cache.clear();
        const AiWorldView view = sim.ai_screen(1);
        benchmark::DoNotOptimize(view.deposits.data());
    }
}
BENCHMARK(BM_AiScreenColdDepositCache)->Unit(benchmark::kMicrosecond);

// A side of 30 colonies 3 km apart, remembering 600 buildings (a sixth of them the enemy's)
// and 3000 rich deposits over 40 km, with 500 units in view: the expansion trigger fires at the
// colony with free hands and `expand` runs three times.
struct LargeSide {
    AiCommander commander = AiCommander::create(3, HERE, false);
    AiWorldView view;
};

LargeSide large_side() {
    LargeSide s;
    AiCommander& c = s.commander;
    const TangentBasis b = tangent_basis(HERE);
    const auto at = [&](double east_m, double north_m) {
        return offset_on_sphere(HERE, b.east, b.north, east_m / R, north_m / R);
    };
    for (int i = 0; i < 30; i++) {
        AiColony colony;
        colony.site = at(3000.0 * (i % 6), 3000.0 * (i / 6));
        colony.deposit = colony.site;
        colony.founded_tick = 9000;
        c.colonies.push_back(colony);
    }
    c.mission = AiMission{AiMission::Kind::Colony, 0};
    c.next_counter_reset_tick = c.next_colony_switch_tick = 1'000'000;
    for (uint64_t i = 0; i < 600; i++) {
        const BuildingKind kind = ALL_BUILDING_KINDS[i % ALL_BUILDING_KINDS.size()];
        AiVisibleBuilding v;
        v.index = i;
        v.kind = kind;
        v.faction = i % 6 == 0 ? 1 : 0;
        v.normal = i % 6 == 0 ? around(i, 40000.0) : at(3000.0 * (i % 30 % 6) + 40.0, 3000.0 * (i % 30 / 6));
        v.state = BuildingState::operational();
        c.seen_buildings[i] = SeenBuilding{v, 9000};
    }
    for (int32_t i = 0; i < 3000; i++) {
        AiVisibleDeposit d{{i % 60, i / 60}, around(static_cast<uint64_t>(i) * 13 + 1, 40000.0), 12.0,
                           i % 7 == 0 ? DepositKind::Ice : DepositKind::Regolith, 400.0f, 500.0f, true};
        c.seen_deposits[d.cell] = SeenDeposit{d, 9000};
    }
    AiWorldView& v = s.view;
    v.tick = 10000;
    v.faction = 0;
    v.camera = AiCameraView{HERE, HERE, 14000.0, 14000.0, 3200.0, 0};
    v.resources = Resources{240.0f, 230.0f, 0.0f, 0.0f};
    v.regolith_capacity = 230.0f;
    for (uint32_t i = 0; i < 500; i++) {
        const AiColony& home = c.colonies[i % 30];
        const TangentBasis h = tangent_basis(home.site);
        const DVec3 p = offset_on_sphere(home.site, h.east, h.north, (5.0 + i % 7) / R, (i % 11) / R);
        v.units.push_back(AiVisibleUnit{i, 0, p, h.east, 0, 100.0f, i % 3 == 0 ? UnitActivity::Free : UnitActivity::Gathering});
    }
    return s;
}

void BM_AiDevelopmentThinkLargeSide(benchmark::State& state) {
    const LargeSide side = large_side();
    size_t orders = 0;
    for (auto _ : state) {
        state.PauseTiming();
        AiCommander c = side.commander;
        state.ResumeTiming();
        const std::optional<Command> got = c.develop(side.view);
        orders += c.queued_commands.size() + (got ? 1 : 0);
        benchmark::DoNotOptimize(got);
    }
    state.counters["orders_per_think"] = static_cast<double>(orders) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AiDevelopmentThinkLargeSide)->Unit(benchmark::kMillisecond);

// The AI slot of the step timings (both sides' views, thinks and commands) over the headless
// AI-against-AI match of twenty minutes: mean and worst per tick.
void BM_AiVsAiMatchAiSlot(benchmark::State& state) {
    for (auto _ : state) {
        const glm::vec3 site = glm::vec3(normalize(DVec3(0.3, 0.2, 0.9)));
        Simulation sim = Simulation::create(0, 20261216, site);
        sim.seed = 20261216;
        sim.rock_seed = 20261216;
        const DVec3 q = normalize(DVec3(site));
        sim.regen_deposits(q, 15000.0);
        sim.spawn_enemy_side(q);
        sim.setup_ai_vs_ai(q);
        // The match's report lines go to standard error; keep them out of the figures.
        std::fflush(stderr);
        const int saved = dup(2);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        double sum = 0.0;
        double worst = 0.0;
        uint64_t ticks = 0;
        while (sim.tick <= 36'000) {
            sim.step(1.0f / 30.0f);
            const double ai = sim.timings_ms[TIMING_AI];
            sum += ai;
            worst = std::max(worst, ai);
            ticks++;
        }
        std::fflush(stderr);
        dup2(saved, 2);
        close(null);
        close(saved);
        state.counters["ai_mean_ms"] = sum / static_cast<double>(ticks);
        state.counters["ai_worst_ms"] = worst;
    }
}
BENCHMARK(BM_AiVsAiMatchAiSlot)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
