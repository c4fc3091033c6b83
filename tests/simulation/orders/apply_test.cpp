/*
 * Drives a small hand-built world with commands through Simulation::apply or apply_logged and
 * checks what they changed: unit columns, faction settings, buildings, the war state and the log.
 * Every test starts from an empty world, so units are numbered from 0 in spawn order and commands
 * can name them by plain numbers. Where a command must do nothing, state_hash is taken before and
 * after. Log captures open before the command, and tables of cases build a fresh world per row so
 * that war or selection cannot leak from one row to the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "core/log.h"
#include "simulation/simulation.h"
#include "simulation/state_hash.h"
#include "simulation/order_site.h"

using namespace vesk;

namespace {

// Returns the last row, so it relies on the spawn having appended exactly one unit.
size_t apply_unit(Simulation& sim, uint8_t faction, double east_m, double north_m = 0.0) {
    sim.spawn_unit(order_site::at(east_m, north_m), order_site::at(east_m, north_m), faction, 0.0);
    return sim.units.size() - 1;
}

void apply_apply1(Simulation& sim, const Command& c) { sim.apply(std::vector<Command>{c}); }

// Counts lines, not occurrences: a line holding the text twice adds one. Tests use it where a line
// must appear exactly once, which contains() cannot tell.
size_t count_lines(const log::Capture& cap, const std::string& needle) {
    size_t n = 0;
    for (const std::string& l : cap.lines()) n += l.find(needle) != std::string::npos ? 1 : 0;
    return n;
}

}  // namespace

// Side 0's units can be selected in all three rows. Side 1's unit joins in when match mode is on
// or when side 0 has a commander of its own; a dead unit never does.
TEST(ApplySelect, OtherSidesUnitsOnlyInMatchModeOrUnderSideZerosCommander) {
    struct Case {
        const char* name;
        bool match_mode;
        bool side0_ai;
        bool side1_selected;
    };
    const Case cases[] = {
        {"ordinary game", false, false, false},
        {"match mode", true, false, true},
        {"side 0 driven by its commander", false, true, true},
    };
    for (const Case& k : cases) {
        Simulation sim = order_site::empty_world();
        const size_t own = apply_unit(sim, 0, 0);
        const size_t other = apply_unit(sim, 1, 10);
        const size_t dead = apply_unit(sim, 0, 20);
        sim.units.state[dead] = UNIT_DEAD;
        sim.match_mode = k.match_mode ? 1 : 0;
        // Having a commander in slot 0 is enough to open the other side's units, with match mode
        // still off.
        if (k.side0_ai) sim.ai_commanders[0] = AiCommander::create(5, order_site::SITE, false);
        // The list mixes four kinds of id: own, other side, dead, and 999, which is beyond the
        // three-row table and must be passed over without spoiling the rest.
        apply_apply1(sim, cmd::Select{{static_cast<uint32_t>(own), static_cast<uint32_t>(other),
                                 static_cast<uint32_t>(dead), 999},
                                false});
        EXPECT_EQ(sim.units.selected[own], 1) << k.name;
        EXPECT_EQ(sim.units.selected[other], k.side1_selected ? 1 : 0) << k.name;
        EXPECT_EQ(sim.units.selected[dead], 0) << k.name;
    }
}

// The second field chooses between adding to the selection and replacing it. Replacing with an
// empty list therefore deselects everybody.
TEST(ApplySelect, AdditiveKeepsAndReplacingClears) {
    Simulation sim = order_site::empty_world();
    const size_t a = apply_unit(sim, 0, 0);
    const size_t b = apply_unit(sim, 0, 10);
    apply_apply1(sim, cmd::Select{{static_cast<uint32_t>(a)}, false});
    apply_apply1(sim, cmd::Select{{static_cast<uint32_t>(b)}, true});
    EXPECT_EQ(sim.units.selected[a], 1);
    EXPECT_EQ(sim.units.selected[b], 1);
    apply_apply1(sim, cmd::Select{{}, false});
    EXPECT_EQ(sim.units.selected[a], 0);
    EXPECT_EQ(sim.units.selected[b], 0);
    // Selects a unit again so that ClearSelection has something to clear.
    apply_apply1(sim, cmd::Select{{static_cast<uint32_t>(a)}, false});
    apply_apply1(sim, cmd::ClearSelection{});
    EXPECT_EQ(sim.units.selected[a], 0);
}

TEST(ApplyAttack, OwnSideOrdersNobodyAndDeclaresNoWar) {
    log::Capture cap;
    Simulation sim = order_site::empty_world();
    const size_t a = apply_unit(sim, 0, 0);
    const size_t b = apply_unit(sim, 0, 10);
    sim.units.selected[a] = 1;
    // The copy is taken after the selection is set, so equal hashes show that the attack command
    // itself changed nothing in the hashed state.
    const Simulation before = sim;
    apply_apply1(sim, cmd::Attack{static_cast<uint32_t>(b)});
    EXPECT_EQ(sim.war, 0);
    EXPECT_EQ(sim.units.attack_unit[a], -1);
    EXPECT_EQ(state_hash(sim), state_hash(before));
    EXPECT_FALSE(cap.contains("ВОЙНА"));
}

// Three units are selected, but one gets the order: the second is on the target's own side and the
// third is dead. The attacker also drops its group, its move and its deposit, since a unit follows
// one order at a time.
TEST(ApplyAttack, OrdersOnlyTheOtherSideAndLogsTheWarOnce) {
    log::Capture cap;
    Simulation sim = order_site::empty_world();
    sim.tick = 77;
    const size_t mine = apply_unit(sim, 0, 0);
    const size_t theirs = apply_unit(sim, 1, 30);
    const size_t target = apply_unit(sim, 1, 40);
    const size_t dead = apply_unit(sim, 0, 5);
    for (const size_t u : {mine, theirs, dead}) sim.units.selected[u] = 1;
    sim.units.state[dead] = UNIT_DEAD;
    sim.units.group[mine] = 4;
    sim.units.has_move[mine] = 1;
    sim.units.gather_deposit[mine] = 2;

    apply_apply1(sim, cmd::Attack{static_cast<uint32_t>(target)});
    EXPECT_EQ(sim.units.attack_unit[mine], static_cast<int32_t>(target));
    // A unit target and a building target are separate columns; the unused one holds -1.
    EXPECT_EQ(sim.units.attack_building[mine], -1);
    EXPECT_EQ(sim.units.group[mine], 0u);
    EXPECT_EQ(sim.units.has_move[mine], 0);
    EXPECT_EQ(sim.units.gather_deposit[mine], -1);
    EXPECT_EQ(sim.units.attack_unit[theirs], -1);
    EXPECT_EQ(sim.units.attack_unit[dead], -1);
    EXPECT_EQ(sim.war, 1);
    EXPECT_TRUE(cap.contains("ВОЙНА: инициатор — сторона 0, причина — ручная атака юнита (тик 77)"));

    // Every later reason finds the war declared and logs nothing.
    apply_apply1(sim, cmd::DeclareWar{1});
    apply_apply1(sim, cmd::SetEnemyAi{order_site::SITE, order_site::SITE, order_site::SITE, true});
    apply_apply1(sim, cmd::MatchAttack{0, {static_cast<uint32_t>(mine)}, static_cast<uint32_t>(target)});
    // Three further commands that can each declare war have run by now, and the count is still the
    // single line from the first attack.
    EXPECT_EQ(count_lines(cap, "ВОЙНА"), 1u);
}

// War follows only when a commander's order has both a living enemy target and at least one own
// unit to carry it out. In the row without own units, unit 1 is on the other side and 7 does not
// exist.
TEST(ApplyAttack, CommanderAttacksNeedOwnUnitsAndAnEnemy) {
    struct Case {
        const char* name;
        Command command;
        bool war;
    };
    // Units: 0 side 0, 1 side 1, 2 side 1 dead. Building 0 belongs to side 1.
    const Case cases[] = {
        {"unit of the own side", cmd::MatchAttack{1, {1}, 1}, false},
        {"dead enemy", cmd::MatchAttack{0, {0}, 2}, false},
        {"no own units listed", cmd::MatchAttack{0, {1, 7}, 1}, false},
        {"valid unit attack", cmd::MatchAttack{0, {0, 1}, 1}, true},
        {"own building", cmd::MatchAttackBuilding{1, {1}, 0}, false},
        {"building out of range", cmd::MatchAttackBuilding{0, {0}, 5}, false},
        {"valid building attack", cmd::MatchAttackBuilding{0, {0}, 0}, true},
    };
    for (const Case& k : cases) {
        log::Capture cap;
        Simulation sim = order_site::empty_world();
        apply_unit(sim, 0, 0);
        apply_unit(sim, 1, 20);
        apply_unit(sim, 1, 30);
        sim.units.state[2] = UNIT_DEAD;
        Building b = Building::create(BuildingKind::Reactor, order_site::at(100), {0, 0, 1}, BuildingState::operational());
        b.faction = 1;
        sim.buildings.push_back(b);
        // One damage entry per building, kept in step with the list.
        sim.building_damage.push_back(0.0f);
        apply_apply1(sim, k.command);
        EXPECT_EQ(sim.war, k.war ? 1 : 0) << k.name;
        EXPECT_EQ(cap.contains("ВОЙНА"), k.war) << k.name;
        // Nobody of side 1 is ever ordered by side 0's command.
        EXPECT_EQ(sim.units.attack_unit[1], -1) << k.name;
        EXPECT_EQ(sim.units.attack_building[1], -1) << k.name;
        if (k.war) {
            // The command's type decides which target column is filled. Target 1 is a unit index
            // in one case, target 0 a building index in the other, and the other column must stay
            // at -1.
            const bool on_unit = std::holds_alternative<cmd::MatchAttack>(k.command);
            EXPECT_EQ(sim.units.attack_unit[0], on_unit ? 1 : -1) << k.name;
            EXPECT_EQ(sim.units.attack_building[0], on_unit ? -1 : 0) << k.name;
        }
    }
}

// The logged side comes from a different place for each reason: DeclareWar prints its byte as
// given, even 7, SetEnemyAi names side 1, and an avatar's shot names the side of the firing unit.
TEST(ApplyAttack, WarReasonsNameTheirInitiator) {
    struct Case {
        Command command;
        std::string line;
    };
    const Case cases[] = {
        {cmd::DeclareWar{7}, "ВОЙНА: инициатор — сторона 7, причина — решение командира (тик 3)"},
        {cmd::SetEnemyAi{order_site::SITE, order_site::SITE, order_site::SITE, true}, "ВОЙНА: инициатор — сторона 1, причина — команда SetEnemyAi (тик 3)"},
    };
    for (const Case& k : cases) {
        log::Capture cap;
        Simulation sim = order_site::empty_world();
        sim.tick = 3;
        apply_apply1(sim, k.command);
        EXPECT_TRUE(cap.contains(k.line)) << k.line;
    }
    // The avatar's shot names the avatar's side.
    log::Capture cap;
    Simulation sim = order_site::empty_world();
    const size_t u = apply_unit(sim, 1, 0);
    // Firing needs an avatar. The same command is sent before and after AvatarCtl takes the unit
    // over, and only the second one starts the war.
    apply_apply1(sim, cmd::AvatarFire{static_cast<uint32_t>(u)});
    EXPECT_EQ(sim.war, 0);  // not an avatar yet
    apply_apply1(sim, cmd::AvatarCtl{static_cast<uint32_t>(u), 0, 0, 0.0f, 0.0f});
    apply_apply1(sim, cmd::AvatarFire{static_cast<uint32_t>(u)});
    EXPECT_EQ(sim.units.avatar_fire[u], 1);
    EXPECT_TRUE(cap.contains("ВОЙНА: инициатор — сторона 1, причина — выстрел аватара (тик 0)"));
}

// The first call asks for 5000 and gets 4096, on spiral places 0 to 4095. The second call starts
// at place 4096 because it counts the living units already around the centre.
TEST(ApplyDebugSpawn, CapsAt4096AndASecondCallContinuesTheSpiral) {
    log::Capture cap;
    Simulation sim = order_site::empty_world();
    const DVec3 c = order_site::at(0);
    apply_apply1(sim, cmd::DebugSpawn{c, 5000, 0});
    ASSERT_EQ(sim.units.size(), 4096u);
    EXPECT_TRUE(cap.contains("BUS DebugSpawn: +4096 тессарин у центра (спираль с 0), всего 4096 (тик 0)"));
    // Place x of the spiral lies sqrt(x)·3.2 m from the centre.
    EXPECT_NEAR(ground_distance_m(sim.units.normal[0], c), 0.0, 1e-6);
    // sqrt(100) · 3.2 = 32 m.
    EXPECT_NEAR(ground_distance_m(sim.units.normal[100], c), 32.0, 1e-6);
    EXPECT_NEAR(ground_distance_m(sim.units.normal[4095], c), std::sqrt(4095.0) * 3.2, 1e-6);

    apply_apply1(sim, cmd::DebugSpawn{c, 10, 3});
    ASSERT_EQ(sim.units.size(), 4106u);
    EXPECT_TRUE(cap.contains("BUS DebugSpawn: +10 тессарин у центра (спираль с 4096), всего 4106 (тик 0)"));
    // sqrt(4096) · 3.2 = 64 · 3.2 = 204.8 m, the first place outside those already taken.
    EXPECT_NEAR(ground_distance_m(sim.units.normal[4096], c), 204.8, 1e-6);
    EXPECT_EQ(sim.units.faction[4096], 1);  // any non-zero byte spawns side 1
    // No new unit stands on an old one.
    double closest = 1e9;
    // Compares each of the ten new units with all 4096 old ones and keeps the smallest distance.
    for (size_t n = 4096; n < 4106; n++) {
        for (size_t o = 0; o < 4096; o++) closest = std::min(closest, ground_distance_m(sim.units.normal[n], sim.units.normal[o]));
    }
    EXPECT_GT(closest, 1.0);
}

// Of three units one counts: the second is dead and the third stands 300 m away. The spiral
// therefore starts at 1, while the total of 4 is the number of rows, dead unit included.
TEST(ApplyDebugSpawn, DeadUnitsDoNotTakeSpiralPlaces) {
    log::Capture cap;
    Simulation sim = order_site::empty_world();
    apply_unit(sim, 0, 0);
    apply_unit(sim, 0, 1);
    apply_unit(sim, 1, 300);  // beyond 260 m
    sim.units.state[1] = UNIT_DEAD;
    apply_apply1(sim, cmd::DebugSpawn{order_site::at(0), 1, 0});
    EXPECT_TRUE(cap.contains("(спираль с 1), всего 4 (тик 0)"));
}

// A NaN, an infinity, a zero vector used as a direction or a negative deposit maximum makes the
// world refuse the command as a whole: the state hash stays the same, no war starts and one
// warning names the command and its sender.
TEST(ApplyUntrusted, UnsoundNumbersAreRefusedWithAWarnLine) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const float fnan = std::numeric_limits<float>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const float finf = std::numeric_limits<float>::infinity();
    const DVec3 zero{0.0, 0.0, 0.0};
    // Leaves the other fields at their defaults and spoils the maximum.
    Deposit negative_max;
    negative_max.max = -5.0f;
    Deposit nan_normal;
    nan_normal.normal = DVec3(nan, 0.0, 1.0);
    // One bad element is enough to refuse a whole list, as in SetBuildSites with a sound site and
    // a zero one. The QueueTessarin row with two bad vectors still expects a single line, so a
    // refusal is reported per command and not per field.
    const Command cases[] = {
        cmd::Move{zero},
        cmd::Move{DVec3(nan, 1.0, 0.0)},
        cmd::MatchOrder{0, {0}, DVec3(inf, 0.0, 0.0)},
        cmd::SetBuildings{{{order_site::SITE, nan}}},
        cmd::SetBuildings{{{zero, 1e-6}}},
        cmd::SetBuildSites{0, {order_site::SITE, zero}},
        cmd::SetColonyEconomy{0, 1.0f, fnan, 0.0f, 0.0f, 0.0f},
        cmd::SetFactories{0, {{order_site::SITE, zero}}},
        cmd::QueueTessarin{0, order_site::SITE, zero},
        cmd::QueueTessarin{0, zero, DVec3(nan, 0.0, 0.0)},
        cmd::UnqueueTessarin{0, DVec3(0.0, inf, 0.0)},
        cmd::SetWarehouses{0, {order_site::SITE}, finf},
        cmd::SetDeposits{{negative_max}},
        cmd::SetDeposits{{nan_normal}},
        cmd::RegenDeposits{zero, 1000.0},
        cmd::RegenDeposits{order_site::SITE, nan},
        cmd::SetWorkshops{0, {{zero, true, 2}}},
        cmd::SetEnemyAi{order_site::SITE, order_site::SITE, zero, true},
        cmd::GatherAt{0, {0}, {0, 0}, zero},
        cmd::AiCameraLook{0, order_site::SITE, nan},
        cmd::AiCameraLook{1, zero, 100.0},
        cmd::GrantResources{0, fnan, 0.0f, 0.0f},
        cmd::GrantResources{1, 0.0f, 0.0f, -finf},
        cmd::DebugSpawn{zero, 10, 0},
        cmd::AvatarCtl{0, 1, 0, finf, 0.0f},
        cmd::AvatarCtl{0, 1, 0, 0.0f, fnan},
        cmd::PlaceBuilding{0, BuildingKind::Reactor, order_site::SITE, zero},
        cmd::HopperLaunch{0, zero},
        cmd::HopperCtl{0, 0.0f, 0.0f, 0.0f, fnan, 0.0f},
        cmd::SetBuildingRally{0, 0, zero},
    };
    for (const Command& c : cases) {
        log::Capture cap;
        Simulation sim = order_site::empty_world();
        // A selected living unit gives the move, order and avatar commands somebody to act on, so
        // an unchanged hash comes from the refusal and not from a lack of units.
        apply_unit(sim, 0, 0);
        sim.units.selected[0] = 1;
        const uint64_t before = state_hash(sim);
        // The remote origin is passed along because the warning must quote it, peer number
        // included.
        sim.apply_logged(std::vector<std::pair<Command, CommandOrigin>>{{c, CommandOrigin::remote(101)}});
        EXPECT_EQ(state_hash(sim), before) << debug_text(c);
        EXPECT_EQ(sim.war, 0) << debug_text(c);
        // The expected text stops before the field's name, which differs from command to command.
        const std::string head = "WARNING vesk::simulation: КОМАНДА " + std::string(command_name(c)) +
                                 " от Remote { peer: 101 } отклонена: поле ";
        EXPECT_EQ(count_lines(cap, head), 1u) << debug_text(c);
    }
}

// Odd but finite values are accepted and then limited where needed, in contrast to the refusals of
// the test before.
TEST(ApplyUntrusted, SoundBoundaryValuesPass) {
    Simulation sim = order_site::empty_world();
    apply_unit(sim, 0, 0);
    sim.apply(std::vector<Command>{
        cmd::GrantResources{0, -1000.0f, 0.0f, 0.0f},                // negative grants subtract
        cmd::GrantResources{1, std::numeric_limits<float>::max(), 0.0f, 0.0f},
        cmd::GrantResources{1, std::numeric_limits<float>::max(), 0.0f, 0.0f},
        cmd::AiCameraLook{0, DVec3(0.0, 5.0, 0.0), 1e12},            // unnormalised focus, huge altitude
    });
    // The side starts with 250 metal, so the result is -750: a negative grant may take the stock
    // below zero.
    EXPECT_EQ(sim.factions[0].resources.metal, 250.0f - 1000.0f);
    // Two grants of the largest float would add up to infinity, so the sum is held at that largest
    // value.
    EXPECT_EQ(sim.factions[1].resources.metal, std::numeric_limits<float>::max());  // stays finite
    EXPECT_EQ(sim.ai_cameras[0].target, DVec3(0.0, 1.0, 0.0));
    // The altitude of 1e12 m is cut to 24,000,000 m.
    EXPECT_EQ(sim.ai_cameras[0].target_altitude_m, 24'000'000.0);
    EXPECT_FALSE(sim.ai_cameras[0].settled_since_tick.has_value());
    EXPECT_EQ(sim.ai_look_commanded[0], 1);
    // Looking with side 0's camera must not mark side 1's as commanded.
    EXPECT_EQ(sim.ai_look_commanded[1], 0);
}

// Two commands with different origins go in as one batch, which shows both the wording of the
// trace lines and their place ahead of any effect.
TEST(ApplyLogged, TraceLineNamesTheOriginAndTheCommand) {
    auto& lg = log::target("vesk::simulation");
    // The log target is shared, so its level is remembered here and put back after the call.
    const auto old_level = lg.level();
    lg.set_level(log::Level::trace);
    log::Capture cap;
    Simulation sim = order_site::empty_world();
    sim.apply_logged(std::vector<std::pair<Command, CommandOrigin>>{{cmd::DeclareWar{1}, CommandOrigin::ai(1)},
                                                                    {cmd::SetMatchMode{true}, CommandOrigin::pc()}});
    // Restored before the first ASSERT, because a failing ASSERT leaves the test at once and would
    // keep later tests at trace level.
    lg.set_level(old_level);
    const auto lines = cap.lines();
    // Two trace lines plus the war line and the match mode line. The check also guards the
    // indexing below.
    ASSERT_GE(lines.size(), 4u);
    // Both trace lines come before the effects of either command.
    EXPECT_EQ(lines[0], "TRACE vesk::simulation: sim.apply от Ai { id: 1 }: DeclareWar { faction: 1 }");
    EXPECT_EQ(lines[1], "TRACE vesk::simulation: sim.apply от Pc: SetMatchMode { on: true }");
    EXPECT_TRUE(cap.contains("BUS SetMatchMode: симметричный матч = true (тик 0)"));
    EXPECT_EQ(sim.match_mode, 1);
    EXPECT_EQ(sim.war, 1);
}

// The two commands read the same out-of-range byte differently: a stance for side 2 is dropped,
// while an economy for side 2 goes to side 1, as any non-zero byte does.
TEST(ApplySettings, FactionBytesPickSidesAndStancesOnlyForZeroAndOne) {
    Simulation sim = order_site::empty_world();
    const auto stance = sim.aggressive_stance;
    apply_apply1(sim, cmd::FactionStance{2, false});
    EXPECT_EQ(sim.aggressive_stance, stance);
    apply_apply1(sim, cmd::FactionStance{1, false});
    EXPECT_EQ(sim.aggressive_stance[1], 0);
    apply_apply1(sim, cmd::SetColonyEconomy{2, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f});
    const FactionState& f = sim.factions[1];
    EXPECT_EQ(f.e_produce, 1.0f);
    EXPECT_EQ(f.e_consume, 2.0f);
    EXPECT_EQ(f.regolith_produce, 3.0f);
    EXPECT_EQ(f.metal_produce, 4.0f);
    EXPECT_EQ(f.tessarin_rate, 5.0f);
    // Side 0 keeps its zero, so the values went to one side alone.
    EXPECT_EQ(sim.factions[0].e_produce, 0.0f);
}

// In the expected lists the ones fill up from the end as capacity grows: none at 0.0005, the last
// of three at 1000, all three at 2500. With two positions, 9000 stops at two, and no positions
// give empty lists.
TEST(ApplySettings, WarehouseColoniesFromCapacity) {
    struct Case {
        size_t positions;
        float capacity;
        std::vector<uint8_t> kinds;
    };
    const Case cases[] = {
        {3, 2500.0f, {1, 1, 1}},
        {3, 1000.0f, {0, 0, 1}},
        {3, 0.0005f, {0, 0, 0}},
        {2, 9000.0f, {1, 1}},
        {0, 5000.0f, {}},
    };
    for (const Case& k : cases) {
        Simulation sim = order_site::empty_world();
        std::vector<DVec3> pos;
        // Places lie 100 m apart and are made three times too long, so the unit length checked
        // below must come from the command.
        for (size_t i = 0; i < k.positions; i++) pos.push_back(order_site::at(100.0 * static_cast<double>(i)) * 3.0);
        apply_apply1(sim, cmd::SetWarehouses{1, pos, k.capacity});
        const FactionState& f = sim.factions[1];
        EXPECT_EQ(f.colony_kinds, k.kinds) << k.capacity;
        ASSERT_EQ(f.colony_centres.size(), k.positions);
        ASSERT_EQ(f.colony_frames.size(), k.positions);
        for (size_t i = 0; i < k.positions; i++) {
            EXPECT_NEAR(glm::length(f.colony_centres[i]), 1.0, 1e-15);
            EXPECT_EQ(f.colony_frames[i].radius_m, 11.0);
            // With no direction in the command, a colony's frame faces local east at its centre.
            EXPECT_EQ(f.colony_frames[i].forward, tangent_basis(f.colony_centres[i]).east);
        }
        // The capacity is stored as given, not divided among the positions.
        EXPECT_EQ(f.warehouse_capacity, k.capacity);
    }
}

// SetBuildings rebuilds the obstacle list in the order pre, commanded, post. The radii 1e-6, 3e-6
// and 2e-6 all differ, so each position in the result can be told by its radius.
TEST(ApplySettings, ObstaclesFactoriesAndExtractors) {
    Simulation sim = order_site::empty_world();
    apply_unit(sim, 0, 0);
    sim.units.contacts_built[0] = 1;
    sim.pre_obstacles = {Circle{order_site::at(1), 1e-6}};
    sim.post_obstacles = {Circle{order_site::at(2), 2e-6}};
    apply_apply1(sim, cmd::SetBuildings{{{order_site::at(3) * 2.0, 3e-6}}});
    ASSERT_EQ(sim.obstacles.size(), 3u);
    EXPECT_EQ(sim.obstacles[0].radius, 1e-6);
    EXPECT_NEAR(glm::length(sim.obstacles[1].centre - order_site::at(3)), 0.0, 1e-15);
    EXPECT_EQ(sim.obstacles[1].radius, 3e-6);
    EXPECT_EQ(sim.obstacles[2].radius, 2e-6);
    // New obstacles make the unit's recorded contacts stale, so the mark set above has to be
    // cleared.
    EXPECT_EQ(sim.units.contacts_built[0], 0);

    apply_apply1(sim, cmd::SetFactories{0, {{order_site::at(10) * 5.0, order_site::at(20)}, {order_site::at(30), order_site::at(40)}}});
    const FactionState& f = sim.factions[0];
    ASSERT_EQ(f.factory_gates.size(), 2u);
    EXPECT_NEAR(glm::length(f.factory_gates[0]), 1.0, 1e-15);
    // One spread counter per factory, starting at zero; the lists for gates, spread and frames
    // share their indices.
    EXPECT_EQ(f.factory_spread, (std::vector<uint8_t>{0, 0}));
    ASSERT_EQ(f.factory_frames.size(), 2u);
    EXPECT_EQ(f.factory_frames[1].up, f.factory_gates[1]);
    EXPECT_EQ(f.factory_frames[1].radius_m, 0.0);

    sim.factions[1].extractor_buildings = {4};
    apply_apply1(sim, cmd::SetExtractors{5, {7, 8}});
    EXPECT_EQ(sim.factions[1].extractor_deposits, (std::vector<uint64_t>{7, 8}));
    // The old building 4 belonged to the previous deposits, so replacing the deposit list empties
    // its partner list. Byte 5 again means side 1.
    EXPECT_TRUE(sim.factions[1].extractor_buildings.empty());
}

// A setting takes effect when the building index exists, the building belongs to the commanding
// side and its kind has that setting. Each rule is tried with a command that breaks it and one
// that meets it.
TEST(ApplySettings, BuildingSettingsByKindAndFaction) {
    Simulation sim = order_site::empty_world();
    // Places buildings 100 m apart by using the current count, so the first stands at 0 m and the
    // fourth at 300 m.
    const auto add = [&](BuildingKind k, uint8_t faction) {
        Building b = Building::create(k, order_site::at(100.0 * static_cast<double>(sim.buildings.size())), {0, 0, 1},
                                      BuildingState::operational());
        b.faction = faction;
        sim.buildings.push_back(b);
        sim.building_damage.push_back(0.0f);
        return sim.buildings.size() - 1;
    };
    const size_t ex = add(BuildingKind::Extractor, 0);
    const size_t reactor = add(BuildingKind::Reactor, 0);
    const size_t factory = add(BuildingKind::TessFactory, 0);
    const size_t fab = add(BuildingKind::Fabricator, 1);

    apply_apply1(sim, cmd::SetBuildingCarriers{0, ex, 50});
    // A request for 50 carriers is cut to the limit of 20.
    EXPECT_EQ(sim.buildings[ex].carriers, 20u);
    apply_apply1(sim, cmd::SetBuildingCarriers{0, reactor, 5});
    EXPECT_EQ(sim.buildings[reactor].carriers, 0u);
    // Remembers the starting value, so the check after side 0's command does not depend on what a
    // new fabricator begins with.
    const uint32_t fab_carriers = sim.buildings[fab].carriers;
    apply_apply1(sim, cmd::SetBuildingCarriers{0, fab, 5});  // side 1's building
    EXPECT_EQ(sim.buildings[fab].carriers, fab_carriers);
    apply_apply1(sim, cmd::SetBuildingCarriers{1, fab, 5});
    EXPECT_EQ(sim.buildings[fab].carriers, 5u);

    apply_apply1(sim, cmd::SetBuildingEnabled{1, fab, false});
    EXPECT_EQ(sim.buildings[fab].enabled, 0);
    apply_apply1(sim, cmd::SetBuildingEnabled{0, ex, false});  // not a factory kind
    EXPECT_EQ(sim.buildings[ex].enabled, 1);

    apply_apply1(sim, cmd::SetBuildingRally{0, reactor, order_site::at(5)});
    EXPECT_FALSE(sim.buildings[reactor].rally.has_value());
    apply_apply1(sim, cmd::SetBuildingRally{0, factory, order_site::at(5) * 2.0});
    ASSERT_TRUE(sim.buildings[factory].rally.has_value());
    EXPECT_NEAR(glm::length(*sim.buildings[factory].rally - order_site::at(5)), 0.0, 1e-15);
    // An empty optional removes the rally point set just before.
    apply_apply1(sim, cmd::SetBuildingRally{0, factory, std::nullopt});
    EXPECT_FALSE(sim.buildings[factory].rally.has_value());
    apply_apply1(sim, cmd::SetBuildingRally{0, 99, order_site::at(5)});  // out of range: nothing
}

// Follows one unit through being taken over, turned, pitched and released. Taking over cancels its
// attack, group and move and makes it idle, so that old orders do not compete with direct control.
TEST(ApplyAvatar, TakesOverTurnsPitchesAndReleases) {
    Simulation sim = order_site::empty_world();
    const size_t u = apply_unit(sim, 0, 0);
    sim.units.attack_unit[u] = 3;
    sim.units.group[u] = 2;
    sim.units.state[u] = UNIT_MOVING;
    const DVec3 heading = sim.units.heading[u];

    apply_apply1(sim, cmd::AvatarCtl{static_cast<uint32_t>(u), -7, 5, 0.0f, 1.0f});
    EXPECT_EQ(sim.units.avatar[u], 1);
    // Forward and strafe inputs are cut to the range -1 to 1: -7 gives -1 and 5 gives 1.
    EXPECT_EQ(sim.units.avatar_fwd[u], -1);
    EXPECT_EQ(sim.units.avatar_strafe[u], 1);
    EXPECT_EQ(sim.units.attack_unit[u], -1);
    EXPECT_EQ(sim.units.group[u], 0u);
    EXPECT_EQ(sim.units.has_move[u], 0);
    EXPECT_EQ(sim.units.state[u], UNIT_IDLE);
    // A turn of zero must leave the heading untouched, with no rounding from a needless rotation.
    EXPECT_EQ(sim.units.heading[u], heading);  // bit for bit
    EXPECT_EQ(sim.units.avatar_pitch[u], 1.0f);
    apply_apply1(sim, cmd::AvatarCtl{static_cast<uint32_t>(u), 0, 0, 0.0f, 1.0f});
    // Pitch adds up over commands: 1.0 + 1.0 = 2.0, which is held at 1.4. The movement inputs are
    // replaced instead, so forward is 0 again.
    EXPECT_EQ(sim.units.avatar_pitch[u], 1.4f);
    EXPECT_EQ(sim.units.avatar_fwd[u], 0);

    // A quarter turn about the normal: heading becomes n x h.
    const DVec3 n = sim.units.normal[u];
    apply_apply1(sim, cmd::AvatarCtl{static_cast<uint32_t>(u), 0, 0, static_cast<float>(M_PI / 2.0), 0.0f});
    // The angle travels as a float, whose quarter turn is off by about 4e-8, hence a tolerance of
    // 1e-7 rather than 1e-15.
    EXPECT_NEAR(glm::length(sim.units.heading[u] - glm::cross(n, heading)), 0.0, 1e-7);

    sim.units.avatar_fire[u] = 1;
    // The unit dies while controlled. Releasing it must clear the avatar and fire marks without
    // bringing it back to idle.
    sim.units.state[u] = UNIT_DEAD;
    apply_apply1(sim, cmd::AvatarRelease{static_cast<uint32_t>(u)});
    EXPECT_EQ(sim.units.avatar[u], 0);
    EXPECT_EQ(sim.units.avatar_fire[u], 0);
    EXPECT_EQ(sim.units.state[u], UNIT_DEAD);

    // A dead unit cannot be taken over.
    apply_apply1(sim, cmd::AvatarCtl{static_cast<uint32_t>(u), 1, 0, 0.0f, 0.0f});
    EXPECT_EQ(sim.units.avatar[u], 0);
}

// Switching the enemy off still stores the normalised points and sets the spawn timer to 1000 + 90
// = 1090, but declares no war. Switching it on does.
TEST(ApplyControl, EnemyAiSwitchAndSpawnTimer) {
    Simulation sim = order_site::empty_world();
    sim.tick = 1000;
    apply_apply1(sim, cmd::SetEnemyAi{order_site::at(1) * 4.0, order_site::at(2), order_site::at(3), false});
    EXPECT_EQ(sim.enemy_ai_on, 0);
    EXPECT_EQ(sim.war, 0);
    EXPECT_NEAR(glm::length(sim.enemy_gate - order_site::at(1)), 0.0, 1e-15);
    EXPECT_EQ(sim.enemy_next_spawn_tick, 1090u);
    apply_apply1(sim, cmd::SetEnemyAi{order_site::at(1), order_site::at(2), order_site::at(3), true});
    EXPECT_EQ(sim.enemy_ai_on, 1);
    EXPECT_EQ(sim.war, 1);
}

namespace {

// Takes the colony id and the building state as parameters because the move tests need bases that
// do not qualify as a home.
size_t main_base(Simulation& sim, double east_m, uint8_t faction, uint32_t colony, bool operational = true) {
    Building b = Building::create(BuildingKind::MainBase, order_site::at(east_m), {0, 0, 1},
                                  operational ? BuildingState::operational() : BuildingState::construction(0.5f));
    b.faction = faction;
    b.colony_id = colony;
    sim.buildings.push_back(b);
    sim.building_damage.push_back(0.0f);
    return sim.buildings.size() - 1;
}

}  // namespace

// For side 0 the bases at 150 m and 120 m are passed over, one being unfinished and the other
// without a colony, so 200 m with colony 8 wins over 1000 m. Side 1's unit takes its own base at
// 210 m, colony 9.
TEST(ApplyMove, SelectedUnitsOfEverySideWalkAndTakeTheirSidesNearestColony) {
    Simulation sim = order_site::empty_world();
    main_base(sim, 1000, 0, 5);
    main_base(sim, 150, 0, 6, false);  // under construction: not a home
    main_base(sim, 120, 0, 0);         // no colony id
    main_base(sim, 200, 0, 8);
    main_base(sim, 210, 1, 9);
    const size_t a = apply_unit(sim, 0, 0);
    const size_t b = apply_unit(sim, 1, 10);
    const size_t idle = apply_unit(sim, 0, 20);
    const size_t dead = apply_unit(sim, 0, 30);
    sim.units.state[dead] = UNIT_DEAD;
    sim.units.selected[dead] = 1;
    sim.units.gather_deposit[a] = 3;
    sim.units.has_move[a] = 0;
    // Full records of the unselected and the dead unit, compared at the end to show that no column
    // of theirs changed.
    const auto idle_before = sim.units.get(idle);
    const auto dead_before = sim.units.get(dead);

    // Selecting and moving in one list moves the newly selected units (side 1's unit was
    // selected in match mode).
    sim.units.selected[b] = 1;
    // The commands run in order, so the move already sees the new selection. The select is
    // additive and keeps side 1's unit in it.
    sim.apply(std::vector<Command>{cmd::Select{{static_cast<uint32_t>(a)}, true}, cmd::Move{order_site::at(100) * 7.0}});
    EXPECT_EQ(sim.units.home_colony[a], 8u);
    EXPECT_EQ(sim.units.home_colony[b], 9u);
    EXPECT_EQ(sim.units.gather_deposit[a], -1);
    for (const size_t u : {a, b}) {
        EXPECT_EQ(sim.units.has_move[u], 1) << u;
        // Group 0 means no group, so a moving unit must have been given another number.
        EXPECT_NE(sim.units.group[u], 0u) << u;
        EXPECT_LT(ground_distance_m(sim.units.group_target[u], order_site::at(100)), 1e-6) << u;
    }
    EXPECT_EQ(sim.units.get(idle), idle_before);
    EXPECT_EQ(sim.units.get(dead), dead_before);
}

// With nobody to move, neither the selection-driven order nor the commander's order may leave a
// trace in the state.
TEST(ApplyMove, NothingSelectedOrNoOwnUnitsChangesNothing) {
    Simulation sim = order_site::empty_world();
    apply_unit(sim, 0, 0);
    apply_unit(sim, 1, 10);
    const uint64_t before = state_hash(sim);
    apply_apply1(sim, cmd::Move{order_site::at(50)});
    EXPECT_EQ(state_hash(sim), before);
    apply_apply1(sim, cmd::MatchOrder{0, {1, 5}, order_site::at(50)});  // side 1's unit and one beyond the table
    EXPECT_EQ(state_hash(sim), before);
}

// A commander's order works from its id list, without any selection. The listed side 0 unit is
// left alone, and the home is side 1's colony 4 although side 0's base is nearer.
TEST(ApplyMove, CommanderOrderMovesListedOwnUnitsHomeToTheCommandSidesColony) {
    Simulation sim = order_site::empty_world();
    main_base(sim, 100, 1, 4);
    main_base(sim, 90, 0, 2);
    const size_t mine = apply_unit(sim, 1, 0);
    const size_t other = apply_unit(sim, 0, 5);
    sim.units.attack_unit[mine] = 1;
    const auto other_before = sim.units.get(other);
    apply_apply1(sim, cmd::MatchOrder{1, {static_cast<uint32_t>(mine), static_cast<uint32_t>(other)}, order_site::at(100)});
    EXPECT_EQ(sim.units.home_colony[mine], 4u);
    EXPECT_EQ(sim.units.attack_unit[mine], -1);
    EXPECT_EQ(sim.units.has_move[mine], 1);
    EXPECT_EQ(sim.units.get(other), other_before);
}

// Byte 9 stands for side 1. Clearing that side's sites also frees its builder, whose index would
// point at nothing; side 0's unit holds the same index 0, but into its own side's list.
TEST(ApplySettings, BuildSitesAndWorkshopsFollowTheSideByte) {
    Simulation sim = order_site::empty_world();
    const size_t builder = apply_unit(sim, 1, 0);
    const size_t own = apply_unit(sim, 0, 10);
    sim.factions[1].build_sites = {order_site::at(50)};
    sim.factions[1].build_site_ready = {1};
    sim.units.build_site[builder] = 0;
    sim.units.build_site[own] = 0;
    apply_apply1(sim, cmd::SetBuildSites{9, {}});
    EXPECT_TRUE(sim.factions[1].build_sites.empty());
    EXPECT_EQ(sim.units.build_site[builder], -1);
    EXPECT_EQ(sim.units.build_site[own], 0);  // side 0's unit keeps its site

    apply_apply1(sim, cmd::SetWorkshops{1, {{order_site::at(60) * 2.0, true, 3}, {order_site::at(70), false, 1}}});
    const FactionState& f = sim.factions[1];
    ASSERT_EQ(f.workshops.size(), 2u);
    EXPECT_NEAR(glm::length(f.workshops[0]), 1.0, 1e-15);
    // Position, enabled mark and wanted number end up in three parallel lists, in the order of the
    // command.
    EXPECT_EQ(f.workshop_enabled, (std::vector<uint8_t>{1, 0}));
    EXPECT_EQ(f.workshop_wanted, (std::vector<uint32_t>{3, 1}));
}

// These commands are meant for the application around the world, so the world neither acts on them
// nor reports them. The camera focus carries a zero vector, which would be refused in a world
// command, and still no line is logged.
TEST(ApplyDispatch, ApplicationCommandsLeaveTheWorldAlone) {
    Simulation sim = order_site::empty_world();
    apply_unit(sim, 0, 0);
    sim.units.selected[0] = 1;
    const uint64_t before = state_hash(sim);
    log::Capture cap;
    sim.apply(std::vector<Command>{cmd::DemolishAt{0, order_site::SITE}, cmd::LlmInput{2, "key"}, cmd::CameraZoom{2.0},
                                   cmd::CameraFocus{DVec3(0.0)}, cmd::BuildConfirm{},
                                   cmd::BuildAt{0, BuildingKind::Reactor, order_site::SITE}});
    EXPECT_EQ(state_hash(sim), before);
    EXPECT_TRUE(cap.lines().empty());  // not refused either: they are simply not the world's
}
