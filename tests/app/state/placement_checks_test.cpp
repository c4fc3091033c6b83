/*
 * Checks the verdict, and the message shown to the player, when a building is to be placed at a
 * point. The Site fixture holds a small world with one main base, and its check method packs that
 * world into PlacementInputs for check_placement. Tests change one thing in the world at a time,
 * such as a building state, a unit or a deposit, so that a single rule decides the verdict. The
 * shortage message is tested apart from that, as it depends on the building kind and the stock.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "geo/sphere.h"
#include "app/state/placement_checks.h"
#include "world/units.h"

#include "app/ground_points.h"

namespace vesk {
namespace {

const DVec3 BASE = glm::normalize(DVec3(0.3, 0.2, 0.9));

using test::east_of;

// Sets the faction after create, which takes no side, so tests can place buildings of either
// player.
Building placement_checks_building(BuildingKind kind, const DVec3& at, uint8_t faction, BuildingState state = BuildingState::operational()) {
    Building b = Building::create(kind, at, DVec3(0.0, 1.0, 0.0), state);
    b.faction = faction;
    return b;
}

// A flat world with the side-0 main base at BASE.
struct Site {
    Terrain terrain = Terrain::flat_terrain();
    std::vector<Building> buildings{placement_checks_building(BuildingKind::MainBase, BASE, 0)};
    std::vector<Deposit> deposits;
    WorldSnapshot units;

    // Adds one entry to each of three parallel arrays; the lengths must stay equal for an index to
    // mean one unit.
    void unit(const DVec3& p, uint8_t faction, uint8_t state) {
        units.normal.push_back(p);
        units.faction.push_back(faction);
        units.state.push_back(state);
    }
    // Passes terrain and units as pointers to this fixture's own members. A null units pointer
    // leaves out the test for units in the way.
    PlacementVerdict check(BuildingKind kind, const DVec3& p, uint8_t side = 0, bool with_units = true) const {
        PlacementInputs in;
        in.terrain = &terrain;
        in.buildings = buildings;
        in.deposits = deposits;
        in.units = with_units ? &units : nullptr;
        return check_placement(kind, p, side, in);
    }
};

TEST(PlacementCheck, MainBaseZoneOf250Metres) {
    Site s;
    // Sites at 249 and 251 m bracket the 250 m limit, measured from the base's position to the new
    // building's centre.
    EXPECT_EQ(s.check(BuildingKind::Reactor, east_of(BASE, 249.0)), (PlacementVerdict{true, "МОЖНО СТРОИТЬ"}));
    EXPECT_EQ(s.check(BuildingKind::Reactor, east_of(BASE, 251.0)).message, "ВНЕ ЗОНЫ СТРОИТЕЛЬСТВА ШТАБА (250 М)");
    // Another side's base opens no zone; a ghost of a base is no base.
    const std::string no_base = "СНАЧАЛА ПОСТРОЙ ШТАБ - ОН ОТКРОЕТ ЗОНУ СТРОИТЕЛЬСТВА";
    EXPECT_EQ(s.check(BuildingKind::Reactor, east_of(BASE, 100.0), 1).message, no_base);
    Site ghost;
    ghost.buildings[0].state.tag = static_cast<BuildingState::Tag>(0);
    EXPECT_EQ(ghost.check(BuildingKind::Reactor, east_of(BASE, 100.0)).message, no_base);
    Site empty;
    empty.buildings.clear();
    EXPECT_EQ(empty.check(BuildingKind::Reactor, east_of(BASE, 100.0)).message, no_base);
    // A main base needs no zone at all.
    EXPECT_TRUE(empty.check(BuildingKind::MainBase, east_of(BASE, 5000.0)).valid);
}

TEST(PlacementCheck, LandingPadNeedsAnOperationalFuelPlant) {
    Site s;
    // The plant stands on the opposite side of the base, 220 m from the pad, so its state decides
    // the verdict and not the gap between buildings. Changing that state alone then makes the same
    // site valid.
    s.buildings.push_back(placement_checks_building(BuildingKind::FuelPlant, east_of(BASE, -100.0), 0, BuildingState::construction(0.5f)));
    const DVec3 pad = east_of(BASE, 120.0);
    EXPECT_EQ(s.check(BuildingKind::LandingPad, pad).message, "СНАЧАЛА ТОПЛИВНЫЙ ЗАВОД - ПАД БЕЗ ТОПЛИВА БЕСПОЛЕЗЕН");
    s.buildings.back().state = BuildingState::operational();
    EXPECT_EQ(s.check(BuildingKind::LandingPad, pad), (PlacementVerdict{true, "МОЖНО СТРОИТЬ"}));
}

TEST(PlacementCheck, LiveUnitsWithinTwoMetresOfTheEdgeBlock) {
    const DVec3 site = east_of(BASE, 150.0);
    const double r = spec(BuildingKind::Reactor).radius_m;
    struct Row {
        double from_centre_m;
        uint8_t faction;
        uint8_t state;
        bool blocked;
    };
    // The limit is the building radius plus 2 m, bracketed by 1.9 and 2.1 m beyond the edge.
    const Row rows[] = {
        {r + 1.9, 0, 0, true},
        {r + 1.9, 1, 0, true},  // either side
        {r + 2.1, 0, 0, false},
        {r + 1.9, 0, UNIT_DEAD, false},
    };
    for (const Row& row : rows) {
        // A fresh world per row, so that a blocking unit from an earlier row cannot decide a later
        // one.
        Site s;
        s.unit(east_of(site, row.from_centre_m), row.faction, row.state);
        const PlacementVerdict v = s.check(BuildingKind::Reactor, site);
        EXPECT_EQ(v.message, row.blocked ? "МЕШАЕТ ТЕССАРИНА" : "МОЖНО СТРОИТЬ") << row.from_centre_m;
        // The site grid asks without units.
        EXPECT_TRUE(s.check(BuildingKind::Reactor, site, 0, false).valid);
    }
}

TEST(PlacementCheck, SiteRulesFollowTheZoneAndUnitTests) {
    Site s;
    // The simulation's gap between buildings: 16 m beyond both radii.
    EXPECT_EQ(s.check(BuildingKind::Reactor, east_of(BASE, 10.0)).message, "РЯДОМ ЗДАНИЕ - НУЖЕН ПРОХОД 16 М");
    EXPECT_EQ(s.check(BuildingKind::Extractor, east_of(BASE, 150.0)).message, "НУЖНА ЗАЛЕЖЬ");
    Deposit d;
    d.normal = east_of(BASE, 150.0);
    d.radius_m = 20.0;
    d.amount = 5.0f;
    s.deposits.push_back(d);
    EXPECT_TRUE(s.check(BuildingKind::Extractor, east_of(BASE, 150.0)).valid);
    // 170 m is 20 m from the deposit's centre, which equals its radius. The point lies inside the
    // 250 m zone, so the deposit is what rules it out. The extractor needs the very ground that is
    // refused to other kinds.
    EXPECT_EQ(s.check(BuildingKind::Reactor, east_of(BASE, 170.0)).message, "СЛИШКОМ БЛИЗКО К ЗАЛЕЖИ");
    s.deposits[0].amount = 0.0f;  // an exhausted deposit feeds no extractor
    EXPECT_EQ(s.check(BuildingKind::Extractor, east_of(BASE, 150.0)).message, "НУЖНА ЗАЛЕЖЬ");

    PlacementInputs no_terrain;
    // Default inputs carry no terrain, and that alone refuses even a main base, the kind that
    // needs no zone.
    EXPECT_EQ(check_placement(BuildingKind::MainBase, BASE, 0, no_terrain), (PlacementVerdict{false, "ИГРА НЕ ГОТОВА"}));
}

TEST(PlacementCheck, ShortageMessageShowsWholeUnits) {
    // Fractions are cut off, not rounded: 59.9 shows as 59. Rounding would print 60 of 60 needed
    // and still call it a shortage.
    EXPECT_EQ(shortage_message(BuildingKind::MainBase, Resources{59.9f, 100.0f, 0.0f, 0.0f}),
              "НЕ ХВАТАЕТ РЕСУРСОВ: НУЖНО 60М/40Р - ЕСТЬ 59М/100Р");
    // A negative stock is shown as 0, and 39.5 as 39 for the same reason as above.
    EXPECT_EQ(shortage_message(BuildingKind::MainBase, Resources{-5.0f, 39.5f, 0.0f, 0.0f}),
              "НЕ ХВАТАЕТ РЕСУРСОВ: НУЖНО 60М/40Р - ЕСТЬ 0М/39Р");
    EXPECT_EQ(shortage_message(BuildingKind::MainBase, Resources{60.0f, 40.0f, 0.0f, 0.0f}), "");
}

}  // namespace
}  // namespace vesk
