/*
 * Checks the scripted opponent of side 1, which has two parts. run_enemy_script adds buildings to
 * its base at set ticks and, once a factory is finished, starts the war and switches the waves on.
 * run_enemy_waves then spawns units at the gate up to a cap that grows with time, and moves the
 * side's home site between its base and a strike point. The tests mostly set sim.tick by hand and
 * call one of the two directly, so nothing else in the world moves; the last one goes through step
 * to check which part runs in match mode.
 */
#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "core/log.h"
#include "simulation/simulation.h"
#include "simulation/order_site.h"

using namespace vesk;

namespace {

// A world without units whose enemy base stands at SITE.
Simulation enemy_world() {
    Simulation sim = order_site::empty_world();
    sim.scripted_enemy = 1;
    sim.enemy_base = order_site::SITE;
    return sim;
}

size_t scripted_enemy_unit(Simulation& sim, uint8_t faction, double east_m, double north_m = 0.0) {
    sim.spawn_unit(order_site::at(east_m, north_m), order_site::at(east_m, north_m), faction, 0.0);
    // The new unit is the last entry of the columns, so this is its index.
    return sim.units.size() - 1;
}

void factory(Simulation& sim, const DVec3& p, bool finished) {
    Building b = Building::create(BuildingKind::TessFactory, p, tangent_basis(p).north,
                                  finished ? BuildingState::operational() : BuildingState::construction(0.5f));
    // Set before add_building, so the building already belongs to side 1 when the world takes it
    // in.
    b.faction = 1;
    sim.add_building(b);
}

// Waves at this tick with this many live enemy units: the tick of the next spawn and the
// number of units spawned.
std::pair<uint64_t, size_t> spawn_at(uint64_t tick, size_t alive) {
    Simulation sim = enemy_world();
    sim.enemy_ai_on = 1;
    sim.enemy_gate = order_site::at(0.0, 11.0);
    sim.enemy_rally = order_site::at(0.0, 21.0);
    for (size_t k = 0; k < alive; k++) scripted_enemy_unit(sim, 1, 100.0 + 5.0 * k);
    sim.tick = tick;
    // Makes a spawn due right now, which leaves the cap as the thing that decides.
    sim.enemy_next_spawn_tick = tick;
    // Presets the phase that belongs to the tick, so the call has no phase change to handle. For
    // example 32400 % 7200 is 3600, below 4500, which gives 0.
    sim.enemy_attack_phase = tick % 7200 >= 4500 ? 1 : 0;
    sim.run_enemy_waves();
    return {sim.enemy_next_spawn_tick, sim.units.size() - alive};
}

}  // namespace

// The expected cap is 6 plus 4 for each full 3600 ticks (2 minutes), but at most 40. Tick 3599
// gives 6 and 3600 gives 10; 32399 gives 6 + 8 x 4 = 38, and 32400 would give 42 and is held at
// 40. Most caps are tried one unit below and exactly at the limit.
TEST(EnemyWaves, SpawnsUpToTheCapOfTheTime) {
    struct Case {
        uint64_t tick;
        size_t alive;
        size_t spawned;
    };
    const Case cases[] = {
        {3599, 5, 1}, {3599, 6, 0}, {3600, 9, 1}, {3600, 10, 0},
        {32399, 37, 1}, {32399, 38, 0}, {32400, 39, 1}, {32400, 40, 0}, {90000, 40, 0},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(spawn_at(k.tick, k.alive).second, k.spawned) << k.tick << " alive " << k.alive;
    }
}

// Fewer than 3 alive means a wait of 60 ticks (2 s), otherwise 150 (5 s). The count before the
// spawn decides: with 2 alive the new unit makes 3, yet the wait is still 60.
TEST(EnemyWaves, NextUnitComesSoonerWhileFewAreAlive) {
    EXPECT_EQ(spawn_at(1000, 2).first, 1060u);
    EXPECT_EQ(spawn_at(1000, 3).first, 1150u);
    EXPECT_EQ(spawn_at(1000, 0).first, 1060u);
}

TEST(EnemyWaves, SpawnedUnitAppearsAtTheGateWalkingToTheRally) {
    Simulation sim = enemy_world();
    sim.enemy_ai_on = 1;
    sim.enemy_gate = order_site::at(0.0, 11.0);
    sim.enemy_rally = order_site::at(0.0, 21.0);
    sim.tick = 200;
    sim.enemy_next_spawn_tick = 201;
    sim.run_enemy_waves();
    EXPECT_TRUE(sim.units.empty());  // not yet
    sim.tick = 201;
    sim.run_enemy_waves();
    ASSERT_EQ(sim.units.size(), 1u);
    EXPECT_EQ(sim.units.faction[0], 1);
    // The spawn may scatter up to 2.5 m around the gate, while the walking target is the rally
    // point itself.
    EXPECT_LE(ground_distance_m(sim.units.normal[0], sim.enemy_gate), 2.5 + 1e-6);
    EXPECT_LT(glm::length(sim.units.move_target[0] - sim.enemy_rally), 1e-12);
}

// The phase follows tick % 7200: gathering below 4500, attack from there on. A log line is
// expected at a change of phase, and home_sites[1] shows where the side is being sent.
TEST(EnemyWaves, AttackAndGatheringPhasesAlternateWithTheirLines) {
    Simulation sim = enemy_world();
    sim.enemy_ai_on = 1;
    // Far beyond the ticks used here, so no spawn changes the count of one live enemy that the log
    // lines state.
    sim.enemy_next_spawn_tick = 1'000'000;
    const size_t a = scripted_enemy_unit(sim, 0, 300.0, 0.0);
    const size_t b = scripted_enemy_unit(sim, 0, 300.0, 100.0);
    scripted_enemy_unit(sim, 1, 5.0);
    // The strike point is the mean direction of the live side-0 units, brought back to unit
    // length.
    const DVec3 centre = normalize(sim.units.normal[a] + sim.units.normal[b]);

    log::Capture cap;
    for (const uint64_t t : {0ull, 4499ull}) {
        sim.tick = t;
        sim.run_enemy_waves();
        EXPECT_EQ(sim.enemy_attack_phase, 0) << t;
        EXPECT_EQ(sim.home_sites[1], sim.enemy_base) << t;
    }
    // The phase was 0 from the start, so neither call changed it and nothing was logged.
    EXPECT_FALSE(cap.contains("ВРАГ:"));

    sim.tick = 4500;
    sim.run_enemy_waves();
    EXPECT_EQ(sim.enemy_attack_phase, 1);
    EXPECT_TRUE(cap.contains("ВРАГ: ВОЛНА АТАКИ на игрока (живых 1, потолок 10, тик 4500)"));
    EXPECT_LT(glm::length(sim.enemy_strike_point - centre), 1e-15);
    EXPECT_EQ(sim.home_sites[1], sim.enemy_strike_point);

    // 7200 % 7200 is 0, so gathering starts again; the cap in the line is 6 + 2 x 4 = 14.
    sim.tick = 7200;
    sim.run_enemy_waves();
    EXPECT_EQ(sim.enemy_attack_phase, 0);
    EXPECT_TRUE(cap.contains("ВРАГ: отбой — сбор у базы (живых 1, потолок 14, тик 7200)"));
    EXPECT_EQ(sim.home_sites[1], sim.enemy_base);

    // Without live side-0 units the strike point falls back to the base.
    sim.units.state[a] = UNIT_DEAD;
    sim.units.state[b] = UNIT_DEAD;
    // 11700 % 7200 is 4500, the start of the next attack phase.
    sim.tick = 7200 + 4500;
    sim.run_enemy_waves();
    EXPECT_EQ(sim.enemy_attack_phase, 1);
    EXPECT_EQ(sim.home_sites[1], sim.enemy_base);
}

// The unfinished factory comes first in the list, so the script has to look past it and take the
// gate from the second. Run with and without a war under way: the war line may appear only if this
// call started it.
TEST(EnemyScript, TheFirstFinishedFactoryTriggersTheWaves) {
    for (const bool war_before : {false, true}) {
        Simulation sim = enemy_world();
        sim.war = war_before ? 1 : 0;
        sim.tick = 1234;
        factory(sim, order_site::at(100.0), false);
        factory(sim, order_site::at(-100.0), true);
        log::Capture cap;
        sim.run_enemy_script();

        EXPECT_EQ(sim.enemy_ai_on, 1);
        EXPECT_EQ(sim.enemy_trigger_done, 1);
        EXPECT_EQ(sim.war, 1);
        // 90 ticks, or 3 s, after the trigger at 1234.
        EXPECT_EQ(sim.enemy_next_spawn_tick, 1324u);
        // The gate lies 9 + 2 m, the rally point 9 + 12 m in front of the finished factory.
        const Building& f = sim.buildings[1];
        EXPECT_LT(glm::length(sim.enemy_gate - normalize(f.normal + (11.0 / R) * f.heading)), 1e-12);
        EXPECT_LT(glm::length(sim.enemy_rally - normalize(f.normal + (21.0 / R) * f.heading)), 1e-12);
        EXPECT_TRUE(cap.contains("ВРАГ: фабрика готова — ИИ-командир включён (в sim, тик 1234)"));
        EXPECT_EQ(cap.contains("ВОЙНА: инициатор — сторона 1, причина — явно включён скриптовый противник (тик 1234)"),
                  !war_before);

        // It fires once.
        log::Capture again;
        sim.tick = 1300;
        sim.run_enemy_script();
        EXPECT_FALSE(again.contains("ВРАГ: фабрика готова"));
        EXPECT_EQ(sim.enemy_next_spawn_tick, 1324u);
    }
}

TEST(EnemyScript, AnUnfinishedFactoryTriggersNothing) {
    Simulation sim = enemy_world();
    factory(sim, order_site::at(100.0), false);
    sim.run_enemy_script();
    EXPECT_EQ(sim.enemy_ai_on, 0);
    EXPECT_EQ(sim.enemy_trigger_done, 0);
    EXPECT_EQ(sim.war, 0);
}

// 5400 and 10800 ticks are 180 s and 360 s. One world goes through the steps in order, so the
// later rows also show that a stage already reached does not build again.
TEST(EnemyScript, TheBaseGrowsAtThreeAndSixMinutes) {
    Simulation sim = enemy_world();
    const TangentBasis e = tangent_basis(order_site::SITE);
    struct Step {
        uint64_t tick;
        uint8_t wave_state;
        size_t buildings;
    };
    const Step steps[] = {{5399, 0, 0}, {5400, 1, 1}, {5401, 1, 1}, {10799, 1, 1}, {10800, 2, 2}, {50000, 2, 2}};
    for (const Step& s : steps) {
        sim.tick = s.tick;
        sim.run_enemy_script();
        EXPECT_EQ(sim.wave_state, s.wave_state) << s.tick;
        EXPECT_EQ(sim.buildings.size(), s.buildings) << s.tick;
        EXPECT_EQ(sim.building_damage.size(), s.buildings) << s.tick;
    }
    const Building& w = sim.buildings[0];
    EXPECT_EQ(w.kind, BuildingKind::Warehouse);
    // The warehouse goes 30 m west and 22 m north of the base, the factory 30 m east and 20 m
    // north; dividing by R turns metres into angles.
    EXPECT_LT(glm::length(w.normal - offset_on_sphere(order_site::SITE, e.east, e.north, -30.0 / R, 22.0 / R)), 1e-15);
    EXPECT_LT(glm::length(w.heading - e.east), 1e-12);
    EXPECT_EQ(w.health, 800.0f);
    const Building& f = sim.buildings[1];
    EXPECT_EQ(f.kind, BuildingKind::TessFactory);
    EXPECT_LT(glm::length(f.normal - offset_on_sphere(order_site::SITE, e.east, e.north, 30.0 / R, 20.0 / R)), 1e-15);
    EXPECT_LT(glm::length(f.heading - e.north), 1e-12);
    EXPECT_EQ(f.health, 900.0f);
    for (const Building& b : sim.buildings) {
        EXPECT_EQ(b.faction, 1);
        EXPECT_TRUE(b.state.is_construction());
        // Only the script has run, never step, so construction has not advanced.
        EXPECT_EQ(b.state.progress, 0.0f);
        EXPECT_FALSE(b.rally.has_value());
        EXPECT_EQ(b.colony_id, 0u);
        EXPECT_EQ(b.carriers, 0u);
        EXPECT_EQ(b.powered, 1);
        EXPECT_EQ(b.enabled, 1);
    }
}

// At tick 20000 both stages are due, but one call advances wave_state by one, so the factory needs
// a second call.
TEST(EnemyScript, TheSecondGrowthNeedsTheFirst) {
    Simulation sim = enemy_world();
    sim.tick = 20000;
    sim.run_enemy_script();
    EXPECT_EQ(sim.wave_state, 1);
    ASSERT_EQ(sim.buildings.size(), 1u);
    EXPECT_EQ(sim.buildings[0].kind, BuildingKind::Warehouse);
    sim.run_enemy_script();
    EXPECT_EQ(sim.wave_state, 2);
    EXPECT_EQ(sim.buildings.size(), 2u);
}

// Tick 6000 is past the first growth at 5400, so a script that ran would leave a warehouse and
// wave_state 1. The one unit comes from the waves, whose spawn is due at this tick.
TEST(EnemyScript, InMatchModeTheStepSkipsTheScriptButRunsSwitchedOnWaves) {
    Simulation sim = enemy_world();
    sim.match_mode = 1;
    sim.enemy_ai_on = 1;
    sim.tick = 6000;
    sim.enemy_next_spawn_tick = 6000;
    sim.step(1.0f / 30.0f);
    EXPECT_EQ(sim.wave_state, 0);
    EXPECT_TRUE(sim.buildings.empty());
    EXPECT_EQ(sim.units.size(), 1u);
}
