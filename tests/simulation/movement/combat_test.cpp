/*
 * Runs whole simulation ticks in a small world and checks what shooting does to health, unit
 * state, building orders and the log. Each test starts from empty_world, adds its own units
 * through add_idle_unit at distances laid out by combat_east_of, and then calls sim.step with a
 * fixed tick of 1/30 s. The indices taken at setup are the handles for the checks afterwards, so a
 * building's removal shows up as changed order indices.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/log.h"
#include "simulation/simulation.h"

using namespace vesk;

namespace {

constexpr float COMBAT_DT = 1.0f / 30.0f;
const glm::vec3 COMBAT_SITE{0.3f, 0.5f, 0.8f};

// Goes along the great circle that leaves p toward its east: metres / R is the angle, and p must
// be a unit vector for the cos/sin mix to land at that distance.
DVec3 combat_east_of(const DVec3& p, double metres) {
    const double a = metres / R;
    return normalize(p * std::cos(a) + tangent_basis(p).east * std::sin(a));
}

// A world whose placeholder unit is dead, so the tests' units are alone.
Simulation empty_world() {
    Simulation sim = Simulation::create(0, 5, COMBAT_SITE);
    sim.units.state[0] = UNIT_DEAD;
    return sim;
}

size_t add_idle_unit(Simulation& sim, const DVec3& p, uint8_t faction) {
    UnitRecord r;
    r.normal = p;
    r.prev_normal = p;
    r.move_target = p;
    r.has_move = 0;
    r.state = UNIT_IDLE;
    r.faction = faction;
    r.heading = tangent_basis(p).east;
    sim.units.push(r);
    return sim.units.size() - 1;
}

}  // namespace

TEST(Combat, IdleUnitsAtWarTradeAShotEverySixTicksAndTheDyingStillFire) {
    Simulation sim = empty_world();
    const DVec3 c = normalize(DVec3(COMBAT_SITE));
    const size_t a = add_idle_unit(sim, c, 0);
    const size_t b = add_idle_unit(sim, combat_east_of(c, 11.9), 1);
    sim.war = 1;
    // Health after steps 1..13: a shot in the 1st, 7th and 13th step from each side.
    for (int s = 1; s <= 13; s++) {
        sim.step(COMBAT_DT);
        // A shot takes 34: 100 falls to 66, then to 32, and the third leaves 0 rather than -2.
        const float want = s < 7 ? 66.0f : (s < 13 ? 32.0f : 0.0f);
        EXPECT_FLOAT_EQ(sim.units.health[a], want) << "step " << s;
        EXPECT_FLOAT_EQ(sim.units.health[b], want) << "step " << s;
    }
    // Both died on the third shot, each having fired it in that same step.
    EXPECT_EQ(sim.units.state[a], UNIT_DEAD);
    EXPECT_EQ(sim.units.state[b], UNIT_DEAD);
}

TEST(Combat, WithoutWarIdleUnitsHoldFire) {
    Simulation sim = empty_world();
    const DVec3 c = normalize(DVec3(COMBAT_SITE));
    const size_t a = add_idle_unit(sim, c, 0);
    const size_t b = add_idle_unit(sim, combat_east_of(c, 5.0), 1);
    for (int s = 0; s < 10; s++) sim.step(COMBAT_DT);
    EXPECT_EQ(sim.units.health[a], 100.0f);
    EXPECT_EQ(sim.units.health[b], 100.0f);
}

TEST(Combat, BuildingHitByTwoIsDestroyedOnceAndLaterOrdersFollow) {
    Simulation sim = empty_world();
    const DVec3 c = normalize(DVec3(COMBAT_SITE));
    for (int i = 0; i < 4; i++) {
        Building b = Building::create(BuildingKind::Warehouse, combat_east_of(c, 200.0 * i), tangent_basis(c).east,
                                      BuildingState::operational());
        b.faction = 1;
        sim.buildings.push_back(b);
    }
    // Exactly one shot's worth of health, so either attacker alone brings it down and the other's
    // hit in the same tick must not destroy it again.
    sim.buildings[1].health = 34.0f;
    const DVec3 target = sim.buildings[1].normal;
    const DVec3 last = sim.buildings[3].normal;
    const size_t s1 = add_idle_unit(sim, combat_east_of(target, 5.0), 0);
    const size_t s2 = add_idle_unit(sim, combat_east_of(target, 6.0), 0);
    const size_t far = add_idle_unit(sim, combat_east_of(last, 100.0), 0);
    sim.units.attack_building[s1] = 1;
    sim.units.attack_building[s2] = 1;
    sim.units.attack_building[far] = 3;
    log::Capture cap;
    sim.step(COMBAT_DT);
    ASSERT_EQ(sim.buildings.size(), 3u);
    // Removal keeps the list order: building 3 slides to index 2 and the order aimed at it slides
    // along, while orders on the removed building become -1.
    EXPECT_EQ(sim.buildings[2].normal, last);
    EXPECT_EQ(sim.units.attack_building[s1], -1);
    EXPECT_EQ(sim.units.attack_building[s2], -1);
    EXPECT_EQ(sim.units.attack_building[far], 2);
    size_t lines = 0;
    for (const std::string& l : cap.lines()) {
        if (l.find("БОЙ: уничтожено здание") != std::string::npos) {
            lines++;
            EXPECT_NE(l.find("БОЙ: уничтожено здание Warehouse стороны 1 (тик 0)"), std::string::npos) << l;
        }
    }
    EXPECT_EQ(lines, 1u);
}
