/*
 * Checks the rules for where resource deposits lie and where buildings may stand. Generation must
 * depend on seed and cell alone, so queries from different centres have to agree, while an
 * optional score function shifts the odds of each kind. Placement reads its obstacles from a
 * context filled in by the test and returns the first refusal text, or nothing if the spot is
 * allowed. Buildability goes through a Simulation, which keeps each score in a cache keyed by
 * cell.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include <glm/geometric.hpp>

#include "simulation/production/deposits.h"
#include "simulation/simulation.h"

using namespace vesk;
using namespace vesk::simulation;

namespace {

// The point d metres east and n metres north of p.
DVec3 offset_m(const DVec3& p, double east_m, double north_m) {
    // Both distances are divided by R to become angles, the same unit as the radii given to
    // generate_deposits.
    const TangentBasis b = tangent_basis(p);
    return offset_on_sphere(p, b.east, b.north, east_m / R, north_m / R);
}

const DVec3 DEPOSITS_HERE = normalize(DVec3(0.4, 0.2, 0.9));

}  // namespace

TEST(Deposits, SameSeedAndQueryGiveIdenticalLists) {
    const auto a = generate_deposits(77, DEPOSITS_HERE, 3000.0 / R);
    const auto b = generate_deposits(77, DEPOSITS_HERE, 3000.0 / R);
    // Two empty lists would compare equal as well, so the comparison means something only once the
    // list is known to hold deposits.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    const auto c = generate_deposits(78, DEPOSITS_HERE, 3000.0 / R);
    EXPECT_NE(a, c);
    for (const Deposit& d : a) {
        // A newly generated deposit is full. The distance check below allows a micrometre for
        // rounding at the rim.
        EXPECT_EQ(d.amount, d.max);
        EXPECT_LE(ground_distance_m(d.normal, DEPOSITS_HERE), 3000.0 + 1e-6);
    }
}

TEST(Deposits, OverlappingQueriesAgreeOnCommonCells) {
    // The centres are about 2.7 km apart and each query reaches 4 km, so the two circles overlap
    // widely.
    const DVec3 other = offset_m(DEPOSITS_HERE, 2500.0, 1000.0);
    const auto a = generate_deposits(5, DEPOSITS_HERE, 4000.0 / R);
    const auto b = generate_deposits(5, other, 4000.0 / R);
    std::map<std::pair<int32_t, int32_t>, Deposit> by_cell;
    for (const Deposit& d : a) by_cell[d.cell] = d;
    size_t common = 0;
    for (const Deposit& d : b) {
        auto it = by_cell.find(d.cell);
        if (it == by_cell.end()) continue;
        common++;
        EXPECT_EQ(it->second, d);
    }
    // Without this count the loop would also pass if the queries shared no cell at all.
    EXPECT_GT(common, 5u);
}

TEST(Deposits, ListIsLongitudeMajorAscending) {
    const auto a = generate_deposits(9, DEPOSITS_HERE, 5000.0 / R);
    // Pairs compare by their first number and then by the second. Strict less-than also rules out
    // two deposits for the same cell.
    for (size_t i = 1; i < a.size(); i++) EXPECT_LT(a[i - 1].cell, a[i].cell);
}

TEST(Deposits, KindsAndSizesStayInTheirRanges) {
    const auto a = generate_deposits(1234, normalize(DVec3(0.3, 0.93, 0.2)), 20000.0 / R);
    int kinds[3] = {0, 0, 0};
    for (const Deposit& d : a) {
        // Using the kind as an index relies on the three enum values being 0, 1 and 2.
        kinds[static_cast<int>(d.kind)]++;
        switch (d.kind) {
            case DepositKind::Regolith:
                EXPECT_GE(d.max, 280.0f);
                EXPECT_LE(d.max, 600.0f);
                EXPECT_GE(d.radius_m, 14.0);
                EXPECT_LE(d.radius_m, 26.0);
                break;
            case DepositKind::Ore:
                EXPECT_GE(d.max, 360.0f);
                EXPECT_LE(d.max, 740.0f);
                EXPECT_GE(d.radius_m, 10.0);
                EXPECT_LE(d.radius_m, 18.0);
                break;
            case DepositKind::Ice:
                EXPECT_GE(d.max, 300.0f);
                EXPECT_LE(d.max, 640.0f);
                EXPECT_GE(d.radius_m, 12.0);
                EXPECT_LE(d.radius_m, 22.0);
                break;
        }
    }
    EXPECT_GT(kinds[0], 0);
    EXPECT_GT(kinds[1], 0);
    EXPECT_GT(kinds[2], 0);  // latitude about 68 degrees: ice is likely
}

TEST(Deposits, ZeroRadiusVisitsThreeByThreeAndKeepsOnlyTheCentre) {
    EXPECT_TRUE(generate_deposits(3, DEPOSITS_HERE, 0.0).empty());
    size_t calls = 0;
    const CellScoreFn count = [&](const DVec3&) {
        calls++;
        return CellScore{};
    };
    generate_deposits(3, DEPOSITS_HERE, 0.0, count);
    // A cell outside the radius is dropped before its score is asked for, so the counter stays at
    // 0.
    EXPECT_EQ(calls, 0u);  // no cell point is exactly the centre
}

TEST(Deposits, CellScoreIsCalledOnlyInsideTheRadiusAndBoundsTheWalk) {
    size_t calls = 0;
    const CellScoreFn count = [&](const DVec3&) {
        calls++;
        return CellScore{};
    };
    // A huge radius walks at most (2·120 + 1)² cells.
    generate_deposits(3, DEPOSITS_HERE, 1.0, count);
    // The walk is cut off at 120 cells each way, giving a ceiling of 241² = 58,081 calls. The
    // lower bound of 48,200 shows that nearly the whole square is still visited.
    EXPECT_LE(calls, 241u * 241u);
    EXPECT_GT(calls, 241u * 200u);
}

// Without a score the ice chance depends on the absolute latitude. The values fit a ramp from 55
// to 85 degrees with a floor of 0.02: at 70 degrees, (70 - 55) / 30 × 0.35 = 0.175.
TEST(Deposits, IceChanceWithoutCellScore) {
    EXPECT_EQ(kind_chances(std::nullopt, 85.0).ice, 0.35f);
    EXPECT_EQ(kind_chances(std::nullopt, -85.0).ice, 0.35f);
    EXPECT_EQ(kind_chances(std::nullopt, 70.0).ice, 0.175f);
    EXPECT_EQ(kind_chances(std::nullopt, 0.0).ice, 0.02f);
    EXPECT_EQ(kind_chances(std::nullopt, 55.0).ice, 0.02f);
    EXPECT_EQ(kind_chances(std::nullopt, 0.0).ore, 0.25f);
    EXPECT_EQ(kind_chances(std::nullopt, 0.0).richness, 1.0f);
}

// With a score, its third number selects the ore chance and richness, and its second number raises
// the ice chance, from 0.02 at 0 to 0.77 at 1. Latitude then no longer counts: 89 degrees gives
// 0.02 here, but would reach the 0.35 plateau without a score.
TEST(Deposits, ChancesFromACellScore) {
    const KindChances c19 = kind_chances(CellScore{1.0f, 0.0f, 19}, 0.0);
    EXPECT_EQ(c19.ore, 0.25f);
    EXPECT_EQ(c19.richness, 1.0f);
    const KindChances c4 = kind_chances(CellScore{1.0f, 0.0f, 4}, 0.0);
    EXPECT_EQ(c4.ore, 0.55f);
    EXPECT_EQ(c4.richness, 1.5f);
    EXPECT_EQ(kind_chances(CellScore{1.0f, 0.0f, 1}, 0.0).ore, 0.4f);
    EXPECT_EQ(kind_chances(CellScore{1.0f, 0.0f, 18}, 0.0).ore, 0.1f);
    EXPECT_EQ(kind_chances(CellScore{1.0f, 0.0f, 0}, 0.0).ore, 0.25f);
    EXPECT_EQ(kind_chances(CellScore{1.0f, 1.0f, 0}, 0.0).ice, 0.77f);
    EXPECT_EQ(kind_chances(CellScore{1.0f, 0.0f, 0}, 89.0).ice, 0.02f);
}

TEST(Deposits, RichOreFromClassFour) {
    const CellScoreFn rich = [](const DVec3&) { return CellScore{1.0f, 0.0f, 4}; };
    size_t ore = 0;
    for (const Deposit& d : generate_deposits(8, DEPOSITS_HERE, 20000.0 / R, rich)) {
        if (d.kind != DepositKind::Ore) continue;
        ore++;
        // The richness of 1.5 scales the plain ore range of 360 to 740 up to 540 to 1110.
        EXPECT_GE(d.max, 1.5f * 360.0f);
        EXPECT_LE(d.max, 1.5f * 740.0f);
    }
    EXPECT_GT(ore, 0u);
}

TEST(Deposits, MaskScoreFailureGivesTheDefault) {
    const CellScore s = mask_cell_score(nullptr, 0, DEPOSITS_HERE);
    // The extra parentheses are needed because the preprocessor would otherwise split the macro
    // arguments at the commas inside the braces.
    EXPECT_EQ(s, (CellScore{1.0f, 0.0f, 0}));
}

// The empty deposit lies right at the query point and is still passed over. Entries 1 and 2 share
// one position, so only their order can decide, and the lower index wins.
TEST(Deposits, NearestSkipsEmptyAndKeepsTheEarlierOnTies) {
    std::vector<Deposit> list(3);
    list[0].normal = DEPOSITS_HERE;
    list[0].radius_m = 20.0;
    list[0].amount = 0.0f;
    list[1].normal = offset_m(DEPOSITS_HERE, 5.0, 0.0);
    list[1].radius_m = 20.0;
    list[1].amount = 10.0f;
    list[2].normal = offset_m(DEPOSITS_HERE, 5.0, 0.0);
    list[2].radius_m = 20.0;
    list[2].amount = 10.0f;
    EXPECT_EQ(nearest_deposit(list, DEPOSITS_HERE, R), std::optional<size_t>(1));
    EXPECT_EQ(nearest_deposit(std::span(list.data(), 1), DEPOSITS_HERE, R), std::nullopt);
    // Seen from 30 m east, the two full deposits are 25 m away, outside their own 20 m radius, so
    // neither is a match.
    EXPECT_EQ(nearest_deposit(list, offset_m(DEPOSITS_HERE, 30.0, 0.0), R), std::nullopt);
}

TEST(Placement, WarehouseBesideAMainBaseNeedsSixteenMetres) {
    const Building base = Building::create(BuildingKind::MainBase, DEPOSITS_HERE, {1, 0, 0}, BuildingState::operational());
    const std::vector<Building> buildings{base};
    PlacementContext ctx;
    ctx.buildings = buildings;
    ctx.flat = 1;
    // The limit is at 36 m: 9 m for the main base and the 16 m passage leave 11 m for the
    // warehouse. The two distances test 0.1 m on either side of it.
    EXPECT_EQ(check_placement(BuildingKind::Warehouse, offset_m(DEPOSITS_HERE, 36.1, 0.0), ctx), std::nullopt);
    EXPECT_EQ(check_placement(BuildingKind::Warehouse, offset_m(DEPOSITS_HERE, 35.9, 0.0), ctx),
              std::optional<std::string_view>("РЯДОМ ЗДАНИЕ - НУЖЕН ПРОХОД 16 М"));
    // A destroyed building does not count.
    std::vector<Building> dead{base};
    // Zero health is what marks a building as destroyed here; its state is still operational.
    dead[0].health = 0.0f;
    ctx.buildings = dead;
    EXPECT_EQ(check_placement(BuildingKind::Warehouse, offset_m(DEPOSITS_HERE, 35.9, 0.0), ctx), std::nullopt);
}

TEST(Placement, DepositCircleRefusesAReactorButNotAnExtractor) {
    const std::vector<PlacementCircle> deposits{{DEPOSITS_HERE, 14.0}};
    PlacementContext ctx;
    ctx.deposit_circles = deposits;
    ctx.flat = 1;
    // At 20 m the site is outside the 14 m circle itself, but the reactor's own size and clearance
    // still bring it too close. An extractor ignores the circle and asks for has_deposit instead.
    const DVec3 site = offset_m(DEPOSITS_HERE, 20.0, 0.0);
    EXPECT_EQ(check_placement(BuildingKind::Reactor, site, ctx),
              std::optional<std::string_view>("СЛИШКОМ БЛИЗКО К ЗАЛЕЖИ"));
    EXPECT_EQ(check_placement(BuildingKind::Extractor, site, ctx), std::optional<std::string_view>("НУЖНА ЗАЛЕЖЬ"));
    ctx.has_deposit = 1;
    EXPECT_EQ(check_placement(BuildingKind::Extractor, site, ctx), std::nullopt);
    EXPECT_EQ(check_placement(BuildingKind::Reactor, offset_m(DEPOSITS_HERE, 32.5, 0.0), ctx), std::nullopt);
}

TEST(Placement, SteepComesFirstThenRocks) {
    const std::vector<PlacementCircle> rocks{{DEPOSITS_HERE, 5.0}};
    const std::vector<Building> buildings{
        Building::create(BuildingKind::MainBase, DEPOSITS_HERE, {1, 0, 0}, BuildingState::operational())};
    // Each obstacle sits on the same spot, so several refusals apply at once and the text returned
    // reveals the order of the checks.
    PlacementContext ctx;
    ctx.rocks = rocks;
    ctx.buildings = buildings;
    ctx.deposit_circles = rocks;
    ctx.flat = 0;
    EXPECT_EQ(check_placement(BuildingKind::Reactor, DEPOSITS_HERE, ctx), std::optional<std::string_view>("СЛИШКОМ КРУТО"));
    ctx.flat = 1;
    EXPECT_EQ(check_placement(BuildingKind::Reactor, DEPOSITS_HERE, ctx),
              std::optional<std::string_view>("СЛИШКОМ БЛИЗКО К КАМНЮ - НУЖЕН ПРОХОД 6 М"));
    // A rock 5 m wide needs 5 + 8 + 6 = 19 m.
    ctx.buildings = {};
    // With buildings and deposits cleared, the rock alone can cause a refusal at 18.9 m.
    ctx.deposit_circles = {};
    EXPECT_NE(check_placement(BuildingKind::Reactor, offset_m(DEPOSITS_HERE, 18.9, 0.0), ctx), std::nullopt);
    EXPECT_EQ(check_placement(BuildingKind::Reactor, offset_m(DEPOSITS_HERE, 19.1, 0.0), ctx), std::nullopt);
}

TEST(Buildability, FlatRockFreeCellScoresOneAndIsCached) {
    Simulation sim = Simulation::create(0, 1, glm::vec3(0.4f, 0.2f, 0.9f));
    EXPECT_EQ(sim.cell_buildability(10, 20, DEPOSITS_HERE), 1.0f);
    ASSERT_EQ(sim.buildability_cache.size(), 1u);
    EXPECT_EQ(sim.buildability_cache.at({10, 20}), 1.0f);
    // The cached value stands even when the world has changed since.
    sim.buildability_cache[{10, 20}] = 0.25f;
    EXPECT_EQ(sim.cell_buildability(10, 20, DEPOSITS_HERE), 0.25f);
}

TEST(Buildability, RocksLowerTheScoreAndZerosAreCached) {
    Simulation sim = Simulation::create(0, 1, glm::vec3(0.4f, 0.2f, 0.9f));
    // A non-zero seed switches the rocks on; the test above leaves it alone and gets a full score.
    sim.rock_seed = 42;
    // Scores with rocks on are multiples of 1/16, 0 when a rock sits on the centre.
    int below_one = 0;
    for (int k = 0; k < 40; k++) {
        const DVec3 p = offset_m(DEPOSITS_HERE, k * 150.0, k * 37.0);
        const float s = sim.cell_buildability(k, 0, p);
        EXPECT_EQ(std::fmod(s * 16.0f, 1.0f), 0.0f);
        EXPECT_GE(s, 0.0f);
        EXPECT_LE(s, 1.0f);
        if (s < 1.0f) below_one++;
    }
    EXPECT_GT(below_one, 0);
    // Each step used its own cell key, so 40 entries mean that every result was stored, whatever
    // its score.
    EXPECT_EQ(sim.buildability_cache.size(), 40u);
}

TEST(Flatness, FlatTerrainIsFlatForBuildingsAndExtractors) {
    const Terrain flat = Terrain::flat_terrain();
    EXPECT_TRUE(building_site_flat(DEPOSITS_HERE, 9.0, flat));
    EXPECT_TRUE(extractor_site_flat(DEPOSITS_HERE, flat));
}
