/*
 * Checks the orders that place and remove buildings: which sites are refused and with what text,
 * what is paid or refunded, and what happens to data that refers to buildings by index. The
 * helpers put units and buildings straight into a Simulation, then a single command goes through
 * apply. Results are read from the building list, the side's resources, its slot in
 * placement_refusals and the log. Buildings are known by their position in a list, so a removal
 * shifts the later ones and attack orders have to follow.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "core/log.h"
#include "simulation/production/deposits.h"
#include "simulation/simulation.h"
#include "simulation/order_site.h"

using namespace vesk;

namespace {

// The deposit list is emptied so that the extractor test can tell what the order itself brought
// in.
Simulation placement_orders_empty_world() {
    Simulation sim = order_site::empty_world();
    sim.deposits.clear();
    return sim;
}

// Returns the index of the last unit, which relies on spawning at the end of the arrays.
size_t placement_orders_unit(Simulation& sim, uint8_t faction, double east_m, double north_m = 0.0) {
    sim.spawn_unit(order_site::at(east_m, north_m), order_site::at(east_m, north_m), faction, 0.0);
    return sim.units.size() - 1;
}

// Adds the building directly, without payment or site checks, so tests can set up layouts that an
// order would refuse. An unfinished one starts at 30% progress. The returned index goes stale once
// an earlier building is removed.
size_t placement_orders_building(Simulation& sim, BuildingKind kind, uint8_t faction, const DVec3& p, bool operational = true) {
    Building b = Building::create(kind, p, tangent_basis(p).north,
                                  operational ? BuildingState::operational() : BuildingState::construction(0.3f));
    b.faction = faction;
    sim.add_building(b);
    return sim.buildings.size() - 1;
}

void placement_orders_apply1(Simulation& sim, const Command& c) { sim.apply(std::vector<Command>{c}); }

cmd::PlaceBuilding placement_orders_place(BuildingKind kind, const DVec3& p, uint8_t faction = 0) {
    return cmd::PlaceBuilding{faction, kind, p, tangent_basis(p).east};
}

}  // namespace

// The site is always the origin and the distances are metres to the east of it. When a site breaks
// several rules the player sees one text, so the order of the checks is part of the behaviour.
TEST(PlaceBuilding, RefusalsComeInTheirOrder) {
    struct Case {
        const char* name;
        BuildingKind kind;
        double unit_east_m;                   // the side's own unit
        std::optional<double> base_east_m;    // the side's main base
        bool base_finished;
        std::optional<double> enemy_east_m;   // a live enemy warehouse
        float metal;
        const char* refusal;  // nullptr: accepted
    };
    // Some rows break more than one rule to pin that order. The main base 520 m from its unit also
    // has an enemy 30 m away and no metal, yet the distance is reported. Other rows bracket a
    // limit: a reactor passes 240 m from the base and fails at 260, and a base fails 250 m from an
    // enemy building and passes at 270.
    const Case cases[] = {
        {"no own unit or building within 500 m", BuildingKind::Reactor, 520.0, std::nullopt, true, std::nullopt, 500.0f,
         "ДАЛЬШЕ 500 М ОТ КОЛОНИИ"},
        {"far from everything, even when poor", BuildingKind::MainBase, 520.0, std::nullopt, true, 30.0, 0.0f,
         "ДАЛЬШЕ 500 М ОТ КОЛОНИИ"},
        {"reactor 240 m from a finished base", BuildingKind::Reactor, 10.0, 240.0, true, std::nullopt, 500.0f, nullptr},
        {"reactor 240 m from a base under construction", BuildingKind::Reactor, 10.0, 240.0, false, std::nullopt,
         500.0f, nullptr},
        {"reactor 260 m from the base", BuildingKind::Reactor, 10.0, 260.0, true, std::nullopt, 500.0f,
         "ВНЕ ЗОНЫ СТРОИТЕЛЬСТВА ШТАБА (250 М)"},
        {"reactor without any base", BuildingKind::Reactor, 10.0, std::nullopt, true, std::nullopt, 500.0f,
         "СНАЧАЛА ПОСТРОЙ ШТАБ - ОН ОТКРОЕТ ЗОНУ СТРОИТЕЛЬСТВА"},
        {"first base among units", BuildingKind::MainBase, 10.0, std::nullopt, true, std::nullopt, 500.0f, nullptr},
        {"base 250 m from an enemy building", BuildingKind::MainBase, 10.0, std::nullopt, true, 250.0, 500.0f,
         "ТЕРРИТОРИЯ ЗАНЯТА ПРОТИВНИКОМ"},
        {"base next to an enemy building", BuildingKind::MainBase, 10.0, std::nullopt, true, 20.0, 500.0f,
         "ТЕРРИТОРИЯ ЗАНЯТА ПРОТИВНИКОМ"},
        {"base 270 m from an enemy building", BuildingKind::MainBase, 10.0, std::nullopt, true, 270.0, 500.0f,
         nullptr},
        {"reactor next to the own base", BuildingKind::Reactor, 10.0, 20.0, true, std::nullopt, 500.0f,
         "РЯДОМ ЗДАНИЕ - НУЖЕН ПРОХОД 16 М"},
        {"reactor too poor", BuildingKind::Reactor, 10.0, 100.0, true, std::nullopt, 79.98f, "НЕ ХВАТАЕТ РЕСУРСОВ"},
    };
    for (const Case& k : cases) {
        // A new world for each row, so a refusal left by an earlier one cannot be mistaken for
        // this one's.
        Simulation sim = placement_orders_empty_world();
        // An arbitrary tick that has to turn up again in the stored refusal and in the log line.
        sim.tick = 321;
        placement_orders_unit(sim, 0, k.unit_east_m);
        if (k.base_east_m) placement_orders_building(sim, BuildingKind::MainBase, 0, order_site::at(*k.base_east_m), k.base_finished);
        if (k.enemy_east_m) placement_orders_building(sim, BuildingKind::Warehouse, 1, order_site::at(*k.enemy_east_m));
        sim.factions[0].resources.metal = k.metal;
        // The number of buildings set up differs from row to row, so the result is compared with
        // this count and not with a constant.
        const size_t before = sim.buildings.size();
        // Copied after the metal is set, because a refusal must leave the resources exactly as
        // they were.
        const Resources res = sim.factions[0].resources;

        log::Capture cap;
        placement_orders_apply1(sim, placement_orders_place(k.kind, order_site::at(0.0)));

        const std::string name(debug_name(k.kind));
        if (k.refusal == nullptr) {
            EXPECT_EQ(sim.buildings.size(), before + 1) << k.name;
            EXPECT_FALSE(sim.placement_refusals[0].has_value()) << k.name;
            EXPECT_TRUE(cap.contains("sim PlaceBuilding: сторона 0 закладывает " + name + " (тик 321)")) << k.name;
        } else {
            EXPECT_EQ(sim.buildings.size(), before) << k.name;
            EXPECT_EQ(sim.factions[0].resources, res) << k.name;
            // Stops the test here if there is no refusal, since the next lines dereference it.
            ASSERT_TRUE(sim.placement_refusals[0].has_value()) << k.name;
            EXPECT_EQ(sim.placement_refusals[0]->tick, 321u) << k.name;
            EXPECT_EQ(sim.placement_refusals[0]->text, k.refusal) << k.name;
            EXPECT_TRUE(cap.contains("sim PlaceBuilding: сторона 0 " + name + " — ОТКАЗ: " + k.refusal + " (тик 321)"))
                << k.name;
        }
    }
}

TEST(PlaceBuilding, AcceptedSiteIsPaidWithinTheSlackAndLaidOut) {
    Simulation sim = placement_orders_empty_world();
    placement_orders_unit(sim, 0, 10.0);
    // The base 100 m to the west opens the building zone and leaves the passage free, so the price
    // is the one thing in question.
    placement_orders_building(sim, BuildingKind::MainBase, 0, order_site::at(-100.0));
    sim.factions[0].resources.metal = 39.995f;  // a Fabricator costs 40 metal and 40 regolith
    sim.factions[0].resources.regolith = 100.0f;
    const DVec3 heading(0.0, 0.0, 2.0);

    // The position has three times and the heading twice its proper length. The building must
    // store both at length one.
    placement_orders_apply1(sim, cmd::PlaceBuilding{0, BuildingKind::Fabricator, order_site::at(0.0) * 3.0, heading});

    ASSERT_EQ(sim.buildings.size(), 2u);
    EXPECT_FLOAT_EQ(sim.factions[0].resources.metal, 39.995f - 40.0f);
    // Being 0.005 short is accepted and the full price is still taken, so the stock ends slightly
    // below zero instead of stopping there.
    EXPECT_LT(sim.factions[0].resources.metal, 0.0f);
    EXPECT_FLOAT_EQ(sim.factions[0].resources.regolith, 60.0f);
    const Building& b = sim.buildings[1];
    EXPECT_TRUE(b.state.is_construction());
    EXPECT_EQ(b.state.progress, 0.0f);
    EXPECT_LT(glm::length(b.normal - order_site::at(0.0)), 1e-15);
    EXPECT_EQ(b.heading, DVec3(0.0, 0.0, 1.0));
    EXPECT_EQ(b.health, 700.0f);
    EXPECT_EQ(b.carriers, 2u);
    EXPECT_EQ(b.faction, 0);
    EXPECT_EQ(b.colony_id, 0u);
    EXPECT_FALSE(b.rally.has_value());
    // building_damage runs parallel to buildings and has to grow with it, or the new index would
    // point past its end.
    EXPECT_EQ(sim.building_damage.size(), 2u);
    EXPECT_EQ(sim.factions[0].build_sites.size(), 1u);  // the derived state was refreshed
}

TEST(PlaceBuilding, AnExtractorNeedsADepositAndBringsItIntoTheList) {
    Simulation sim = placement_orders_empty_world();
    // A deposit of the world's seed some way from the site, not yet in the world's list.
    const std::vector<Deposit> around = simulation::generate_deposits(sim.seed, order_site::SITE, 3000.0 / R);
    ASSERT_FALSE(around.empty());
    const Deposit d = around.front();
    const TangentBasis tb = tangent_basis(d.normal);
    // At 120 m the base has the site within its 250 m zone without crowding it, and the unit on
    // the site meets the 500 m rule.
    const DVec3 base_at = offset_on_sphere(d.normal, tb.east, tb.north, 120.0 / R, 0.0);
    sim.spawn_unit(d.normal, d.normal, 0, 0.0);
    placement_orders_building(sim, BuildingKind::MainBase, 0, base_at);
    // With an empty list beforehand, the deposits found after the order can only have come from
    // the order.
    ASSERT_TRUE(sim.deposits.empty());

    placement_orders_apply1(sim, placement_orders_place(BuildingKind::Extractor, d.normal));
    ASSERT_EQ(sim.buildings.size(), 2u) << (sim.placement_refusals[0] ? sim.placement_refusals[0]->text : "");
    EXPECT_EQ(sim.buildings[1].carriers, 4u);
    EXPECT_FALSE(sim.deposits.empty());

    // A point with no generated deposit anywhere under it.
    std::optional<DVec3> off;
    // Walks north in 80 m steps, up to 39·80 = 3120 m, until the generator has no deposit under
    // the point.
    for (int k = 1; k < 40 && !off; k++) {
        const DVec3 p = offset_on_sphere(d.normal, tb.east, tb.north, 0.0, 80.0 * k / R);
        if (!simulation::nearest_deposit(simulation::generate_deposits(sim.seed, p, 3000.0 / R), p, R)) off = p;
    }
    ASSERT_TRUE(off.has_value());
    // Starts over, because the first world now holds deposits and an extractor. The point was
    // searched with sim.seed, so the test relies on this world having the same seed.
    Simulation bare = placement_orders_empty_world();
    bare.spawn_unit(*off, *off, 0, 0.0);
    // Base and unit are in place again, which leaves the missing deposit as the reason for the
    // refusal.
    placement_orders_building(bare, BuildingKind::MainBase, 0, offset_on_sphere(*off, tb.east, tb.north, -100.0 / R, 0.0));
    placement_orders_apply1(bare, placement_orders_place(BuildingKind::Extractor, *off));
    EXPECT_EQ(bare.buildings.size(), 1u);
    ASSERT_TRUE(bare.placement_refusals[0].has_value());
    EXPECT_EQ(bare.placement_refusals[0]->text, "НУЖНА ЗАЛЕЖЬ");
}

// The refund is a share of the full price, here 50 metal and 30 regolith. A finished warehouse
// returns half: 100 + 25 and 100 + 15. An unfinished one returns three quarters, 37.5 and 22.5,
// although it is just 30% built.
TEST(RemoveBuilding, RefundsHalfOrThreeQuartersOfTheCost) {
    for (const bool finished : {true, false}) {
        Simulation sim = placement_orders_empty_world();
        sim.factions[0].resources = Resources{100.0f, 100.0f, 0.0f, 0.0f};
        placement_orders_building(sim, BuildingKind::Warehouse, 0, order_site::at(0.0), finished);
        log::Capture cap;
        placement_orders_apply1(sim, cmd::RemoveBuilding{0, 0});
        EXPECT_TRUE(sim.buildings.empty());
        // The parallel damage list has to shrink together with the buildings.
        EXPECT_TRUE(sim.building_damage.empty());
        EXPECT_FLOAT_EQ(sim.factions[0].resources.metal, finished ? 125.0f : 137.5f);
        EXPECT_FLOAT_EQ(sim.factions[0].resources.regolith, finished ? 115.0f : 122.5f);
        EXPECT_TRUE(cap.contains(finished ? "sim RemoveBuilding: снос здания #0 стороны 0 (возврат 50%)"
                                          : "sim RemoveBuilding: снос здания #0 стороны 0 (возврат 75%)"));
    }
}

TEST(RemoveBuilding, WrongIndexOrOtherSidesBuildingChangesNothing) {
    Simulation sim = placement_orders_empty_world();
    placement_orders_building(sim, BuildingKind::Warehouse, 1, order_site::at(0.0));
    const Resources before = sim.factions[0].resources;
    log::Capture cap;
    // Index 0 exists but belongs to side 1. The next command has the right side but an index one
    // past the end.
    placement_orders_apply1(sim, cmd::RemoveBuilding{0, 0});
    placement_orders_apply1(sim, cmd::RemoveBuilding{1, 1});
    EXPECT_EQ(sim.buildings.size(), 1u);
    EXPECT_EQ(sim.factions[0].resources, before);
    EXPECT_FALSE(cap.contains("sim RemoveBuilding"));
}

// Removing number 3 of six moves 4 and 5 down by one. The three attackers aim above, at and below
// the gap, which covers the ways an index can be affected.
TEST(RemoveBuilding, AttackOrdersFollowTheBuildingsThatMoveDown) {
    Simulation sim = placement_orders_empty_world();
    for (int i = 0; i < 6; i++) placement_orders_building(sim, BuildingKind::Reactor, 0, order_site::at(100.0 * i));
    const size_t on5 = placement_orders_unit(sim, 1, 10.0, 30.0);
    const size_t on3 = placement_orders_unit(sim, 1, 20.0, 30.0);
    const size_t on1 = placement_orders_unit(sim, 1, 30.0, 30.0);
    sim.units.attack_building[on5] = 5;
    sim.units.attack_building[on3] = 3;
    sim.units.attack_building[on1] = 1;

    placement_orders_apply1(sim, cmd::RemoveBuilding{0, 3});

    ASSERT_EQ(sim.buildings.size(), 5u);
    // The reactor from 400 m now has index 3, so the order of the list is kept. Filling the gap
    // with the last building would have put the one from 500 m here.
    EXPECT_LT(glm::length(sim.buildings[3].normal - order_site::at(400.0)), 1e-15);
    // Left at 5, this order would point past the end of the five remaining buildings. The order on
    // the removed one is cancelled with -1, and the one below the gap stays.
    EXPECT_EQ(sim.units.attack_building[on5], 4);
    EXPECT_EQ(sim.units.attack_building[on3], -1);
    EXPECT_EQ(sim.units.attack_building[on1], 1);
}
