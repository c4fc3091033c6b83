/*
 * Plays a full scripted match twice from the same seed and demands that it stays valid and ends in
 * the same state both times. scripted_game() builds the starting position, the test steps it at a
 * fixed rate, and expect_sound() inspects the whole world at intervals and once more at the end.
 * The final state hash of each run is kept, and the two are compared after both runs are over.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "simulation/simulation.h"
#include "simulation/state_hash.h"

using namespace vesk;

namespace {

const glm::vec3 SCRIPTED_GAME_SITE{0.3f, 0.5f, 0.8f};
constexpr float SCRIPTED_GAME_DT = 1.0f / 30.0f;
// Counted in steps: 20 minutes × 60 seconds × 30 steps per second = 36,000. It must change
// together with the step length.
constexpr uint64_t TWENTY_MINUTES = 36'000;

// A game against the scripted enemy: a few units each, side 0 starting its main base, the
// enemy's unit factory under construction 600 m away.
Simulation scripted_game(uint64_t seed) {
    Simulation sim = Simulation::create(4, seed, SCRIPTED_GAME_SITE);
    const DVec3 home = sim.units.normal[0];
    const TangentBasis e = tangent_basis(home);
    // Offsets are angles, so metres are divided by the sphere's radius R. This puts the base 30 m
    // north of the first unit.
    Building base = Building::create(BuildingKind::MainBase, offset_on_sphere(home, e.east, e.north, 0.0, 30.0 / R),
                                     e.north, BuildingState::construction(0.0f));
    sim.add_building(base);

    sim.scripted_enemy = 1;
    sim.enemy_base = offset_on_sphere(home, e.east, e.north, 600.0 / R, 0.0);
    Building factory = Building::create(BuildingKind::TessFactory, sim.enemy_base, -e.east,
                                        BuildingState::construction(0.0f));
    // Set before add_building, so that the record already names its side when it enters the world.
    factory.faction = 1;
    sim.add_building(factory);
    return sim;
}

bool scripted_game_finite(const DVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A negative value means "none" and passes. It is tested before the cast, since -1 as size_t would
// be a huge number and fail the bound.
template <class T>
bool index_ok(T v, size_t n) {
    return v < 0 || static_cast<size_t>(v) < n;
}

// Every number finite and every index naming something that exists.
void expect_sound(const Simulation& sim) {
    const UnitColumns& u = sim.units;
    // Comes first because the loop reads many columns with the one size u.size().
    ASSERT_TRUE(u.consistent());
    for (size_t i = 0; i < u.size(); i++) {
        ASSERT_TRUE(scripted_game_finite(u.normal[i]) && scripted_game_finite(u.heading[i]) && scripted_game_finite(u.move_target[i])) << "unit " << i;
        ASSERT_TRUE(std::isfinite(u.health[i]) && std::isfinite(u.weapon_cooldown[i])) << "unit " << i;
        ASSERT_TRUE(index_ok(u.attack_unit[i], u.size())) << "unit " << i;
        ASSERT_TRUE(index_ok(u.shot_target[i], u.size())) << "unit " << i;
        ASSERT_TRUE(index_ok(u.attack_building[i], sim.buildings.size())) << "unit " << i;
        // A site number counts within the unit's own side, so the bound is that side's list and
        // not the list of buildings.
        ASSERT_TRUE(index_ok(u.build_site[i], sim.factions[side_index(u.faction[i])].build_sites.size())) << i;
        ASSERT_TRUE(index_ok(u.gather_deposit[i], sim.deposits.size())) << "unit " << i;
        ASSERT_TRUE(index_ok(u.tow_hopper[i], sim.hoppers.size())) << "unit " << i;
        ASSERT_TRUE(index_ok(u.isru_from[i], sim.buildings.size())) << "unit " << i;
        ASSERT_TRUE(index_ok(u.isru_to[i], sim.buildings.size())) << "unit " << i;
    }
    ASSERT_EQ(sim.building_damage.size(), sim.buildings.size());
    for (const Building& b : sim.buildings) {
        ASSERT_TRUE(scripted_game_finite(b.normal) && scripted_game_finite(b.heading) && std::isfinite(b.health));
        // Holds for finished buildings too: live progress stays below 1, and completion isn't
        // expressed by reaching 1.0.
        ASSERT_TRUE(std::isfinite(b.state.progress) && b.state.progress >= 0.0f && b.state.progress < 1.0f);
    }
    for (const FactionState& f : sim.factions) {
        ASSERT_EQ(f.build_site_ready.size(), f.build_sites.size());
        ASSERT_TRUE(std::isfinite(f.resources.metal) && std::isfinite(f.resources.regolith));
        ASSERT_TRUE(std::isfinite(f.resources.energy) && std::isfinite(f.resources.water));
    }
    ASSERT_TRUE(scripted_game_finite(sim.enemy_gate) && scripted_game_finite(sim.enemy_rally) && scripted_game_finite(sim.enemy_strike_point));
    ASSERT_TRUE(scripted_game_finite(sim.home_sites[0]) && scripted_game_finite(sim.home_sites[1]));
}

}  // namespace

TEST(ScriptedGame, TwentyMinutesStaySoundAndRepeatExactly) {
    std::vector<uint64_t> hashes;
    for (int run = 0; run < 2; run++) {
        Simulation sim = scripted_game(2024);
        for (uint64_t t = 0; t < TWENTY_MINUTES; t++) {
            sim.step(SCRIPTED_GAME_DT);
            // Checks after the first step and then every 3,600 steps, two minutes of game time, so
            // a broken value is caught near where it arose.
            if (t % 3600 == 0) {
                expect_sound(sim);
                // A failed ASSERT leaves just expect_sound(), not the test, so the failure has to
                // be picked up here. Returning also avoids reading hashes that were never stored.
                if (HasFatalFailure()) return;
            }
        }
        expect_sound(sim);
        if (HasFatalFailure()) return;
        EXPECT_EQ(sim.tick, TWENTY_MINUTES);
        // The script ran: the factory switched the waves on and the base grew twice.
        EXPECT_EQ(sim.enemy_trigger_done, 1);
        EXPECT_EQ(sim.enemy_ai_on, 1);
        EXPECT_EQ(sim.war, 1);
        EXPECT_EQ(sim.wave_state, 2);
        size_t enemy_units = 0;
        // Counts every side 1 entry whatever its state, so units that have died are included if
        // they still hold a slot.
        for (size_t i = 0; i < sim.units.size(); i++) enemy_units += sim.units.faction[i] == 1 ? 1 : 0;
        EXPECT_GT(enemy_units, 4u);
        hashes.push_back(state_hash(sim));
    }
    // Any dependence on something other than the seed and the steps, such as uninitialised memory,
    // could make the runs diverge here.
    EXPECT_EQ(hashes[0], hashes[1]);
}
