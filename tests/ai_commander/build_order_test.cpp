/*
 * Checks two steps of the commander's build planning: picking a kind when the economy calls for
 * one, and turning a kind into a command. The first group starts from a view in which no rule
 * fires and adds one cause at a time, so each answer can be traced to its rule. The second group
 * starts with ample resources and checks where the building lands, then what comes back when no
 * place fits or metal is short. NO_BUILD_KIND and an empty optional are ordinary answers meaning
 * that nothing is to be built.
 */
#include <cmath>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "ai_commander/view_checks.h"
#include "core/log.h"
#include "ai_commander/fixtures.h"
#include "world/rng.h"

using namespace vesk;
using namespace vesk::ai_test;

namespace {

using K = BuildingKind;
constexpr uint8_t build_order_idx(K k) { return static_cast<uint8_t>(k); }

AiVisibleBuilding with_store(AiVisibleBuilding b, float frac) {
    b.store_frac = frac;
    return b;
}
AiVisibleBuilding unpowered(AiVisibleBuilding b) {
    b.powered = false;
    return b;
}

// A quiet economy: nothing due unless a test adds the reason.
AiWorldView quiet_view() {
    AiWorldView v = view_at(100);
    v.regolith_capacity = 1000.0f;
    // Well above 220, where the low-power rule stops asking for a Reactor.
    v.power_balance = 500.0f;
    return v;
}

}  // namespace

TEST(AiEconomyKind, OneSiteAtATime) {
    AiWorldView v = quiet_view();
    // The stock now equals the capacity of 1000 and the Warehouse below is full, yet the
    // unfinished Reactor alone keeps the answer at NO_BUILD_KIND.
    v.resources.regolith = 1000.0f;
    const std::vector<AiVisibleBuilding> l = {building(0, K::MainBase, 0, HOME),
                                              with_store(building(1, K::Warehouse, 0, at(40, 0)), 1.0f),
                                              building(2, K::Reactor, 0, at(80, 0), BuildingState::construction(0.5f))};
    EXPECT_EQ(economy_build_kind(v, l, 30, 0, HOME), NO_BUILD_KIND);
}

TEST(AiEconomyKind, FullStoresCallForWarehouseInSinglePrecision) {
    const AiWorldView v = quiet_view();
    const auto list = [](float second) {
        return std::vector<AiVisibleBuilding>{with_store(building(0, K::MainBase, 0, HOME), 0.9f),
                                              with_store(building(1, K::Warehouse, 0, at(40, 0)), second),
                                              with_store(building(2, K::Reactor, 0, at(80, 0)), -1.0f)};
    };
    // The limit must be a float too: 0.9f is about 0.89999998, so comparing it with a double 0.9
    // would find the stores not yet full. The Reactor's fraction of -1 does not hold the rule
    // back, but a single real store at 0.89 does.
    EXPECT_EQ(economy_build_kind(v, list(0.9f), 0, 0, HOME), build_order_idx(K::Warehouse));
    EXPECT_EQ(economy_build_kind(v, list(0.89f), 0, 0, HOME), NO_BUILD_KIND);
    EXPECT_EQ(economy_build_kind(v, list(0.9f), 0, 1u << 5, HOME), NO_BUILD_KIND);  // Warehouse skipped
}

TEST(AiEconomyKind, UnpoweredBuildingsAndPowerBalance) {
    const AiWorldView v = quiet_view();
    struct Row {
        K unpowered_kind;
        size_t reactors;
        uint8_t expected;
    };
    // An unpowered Extractor or LandingPad is no reason for a Reactor, an unpowered Fabricator is.
    // Even then the rule stops at five Reactors: with four it asks for another, with five it does
    // not. The balance stays at 500 here, so the low-power rule plays no part.
    const Row rows[] = {{K::Extractor, 0, NO_BUILD_KIND},
                        {K::LandingPad, 0, NO_BUILD_KIND},
                        {K::Fabricator, 0, build_order_idx(K::Reactor)},
                        {K::Fabricator, 4, build_order_idx(K::Reactor)},
                        {K::Fabricator, 5, NO_BUILD_KIND}};
    for (const Row& row : rows) {
        std::vector<AiVisibleBuilding> l = {building(0, K::MainBase, 0, HOME),
                                            unpowered(building(1, row.unpowered_kind, 0, at(40, 0)))};
        // The Extractor rule would fire for an unpowered Extractor only with deposits; there are none.
        for (size_t i = 0; i < row.reactors; i++) l.push_back(building(10 + i, K::Reactor, 0, at(0, 30.0 * i + 60)));
        EXPECT_EQ(economy_build_kind(v, l, 0, 0, HOME), row.expected) << debug_name(row.unpowered_kind) << row.reactors;
    }
    AiWorldView low = v;
    // The limit itself is enough power: 219 asks for a Reactor, 220 does not.
    low.power_balance = 219.0f;
    const std::vector<AiVisibleBuilding> base = {building(0, K::MainBase, 0, HOME)};
    EXPECT_EQ(economy_build_kind(low, base, 0, 0, HOME), build_order_idx(K::Reactor));
    low.power_balance = 220.0f;
    EXPECT_EQ(economy_build_kind(low, base, 0, 0, HOME), NO_BUILD_KIND);
}

TEST(AiEconomyKind, ExtractorOnRichDepositsThenFirstFabricator) {
    AiWorldView v = quiet_view();
    v.deposits = {deposit({1, 1}, at(100, 0), DepositKind::Ore, 60.0f)};
    const std::vector<AiVisibleBuilding> base = {building(0, K::MainBase, 0, HOME)};
    EXPECT_EQ(economy_build_kind(v, base, 0, 0, HOME), build_order_idx(K::Extractor));
    v.deposits[0].amount = 50.0f;  // not above 50
    // With the deposit out of the running the Fabricator rule gets its turn, and it needs a
    // workforce of 2; with 1 nothing is due.
    EXPECT_EQ(economy_build_kind(v, base, 2, 0, HOME), build_order_idx(K::Fabricator));
    EXPECT_EQ(economy_build_kind(v, base, 1, 0, HOME), NO_BUILD_KIND);
}

namespace {

// Stocks of 1000 cover the costs in these tests, so place_building goes on to look for a place
// instead of sending gatherers.
AiWorldView rich_view() {
    AiWorldView v = view_at(100);
    v.resources = Resources{1000.0f, 1000.0f, 0.0f, 0.0f};
    return v;
}

AiColony colony_with(const DVec3& site, const DVec3& dep, uint32_t refusals = 0, uint64_t founded = 0) {
    AiColony c = colony(site, founded);
    c.deposit = dep;
    c.refusals = refusals;
    return c;
}

// EXPECT_TRUE does not end the test: with no command the caller's checks run on against a default
// PlaceBuilding, and with another kind of command std::get throws.
cmd::PlaceBuilding placed(const std::optional<Command>& c) {
    EXPECT_TRUE(c && std::holds_alternative<cmd::PlaceBuilding>(*c));
    return c ? std::get<cmd::PlaceBuilding>(*c) : cmd::PlaceBuilding{};
}

}  // namespace

TEST(AiPlacement, FirstMainBaseOnTheSiteFacingEast) {
    AiCommander c = commander();
    // Zero refusals put the base on the site itself. From there no direction leads back to the
    // site, so the expected heading is east.
    const auto cmd = c.place_building(rich_view(), colony_with(HOME, at(55, 0)), build_order_idx(K::MainBase), {});
    const auto p = placed(cmd);
    EXPECT_EQ(p.kind, K::MainBase);
    EXPECT_LT(ground_distance_m(p.normal, HOME), 1e-6);
    EXPECT_LT(glm::length(p.heading - tangent_basis(HOME).east), 1e-9);
}

TEST(AiPlacement, MainBaseSpiralStartsAtTheRefusalCount) {
    AiCommander c = commander();
    // Each refusal turns the spiral by the golden angle, about 2.39996 radians. Three refusals
    // give 7.19989, which is one full turn plus about 0.9167 radians, at a radius of 49 m.
    const double theta = 3 * 2.399963229728653;
    const DVec3 expected = at(49 * std::cos(theta), 49 * std::sin(theta));
    const auto p = placed(c.place_building(rich_view(), colony_with(HOME, at(0, -300), 3), build_order_idx(K::MainBase), {}));
    EXPECT_LT(ground_distance_m(p.normal, expected), 1e-6);
    EXPECT_NEAR(ground_distance_m(p.normal, HOME), 49.0, 1e-6);
    // The heading points back to the site.
    const DVec3 back = tangent_direction(p.normal, HOME);
    EXPECT_LT(glm::length(p.heading - back), 1e-6);
}

TEST(AiPlacement, ExtractorGoesOnTheDepositEvenWhenOccupied) {
    AiCommander c = commander();
    const DVec3 dep = at(50, 10);
    // The Reactor stands exactly on the deposit, so any overlap check applied to the Extractor
    // would turn this place down.
    const std::vector<AiVisibleBuilding> l = {building(0, K::Reactor, 0, dep)};
    const auto p = placed(c.place_building(rich_view(), colony_with(HOME, dep), build_order_idx(K::Extractor), l));
    EXPECT_LT(ground_distance_m(p.normal, dep), 1e-6);
}

TEST(AiPlacement, BigColonyUsesOnlyTheOuterRings) {
    AiCommander c = commander(5);
    std::vector<AiVisibleBuilding> l;
    // Eight buildings are enough to make the colony big. They stand 250 m out, 20 m beyond the
    // largest radius allowed below, so they raise the count while leaving most of the rings free.
    for (uint64_t i = 0; i < 8; i++) l.push_back(building(i, K::Warehouse, 0, at(-250, 0)));
    // The commander is shared between passes, so its generator state carries over and the passes
    // differ in more than the founding tick.
    for (uint64_t founded : {0u, 7u, 123u}) {
        const auto p = placed(c.place_building(rich_view(), colony_with(HOME, at(0, -500), 0, founded), build_order_idx(K::Reactor), l));
        const double r = ground_distance_m(p.normal, HOME);
        EXPECT_GE(r, 90.0 - 1e-6);
        EXPECT_LE(r, 230.0 + 1e-6);
    }
}

TEST(AiPlacement, GeneratorKeepsEveryDrawWhenNothingFits) {
    AiCommander c = commander();
    c.verbose = true;
    SeenDeposit huge;
    huge.deposit = deposit({0, 0}, HOME, DepositKind::Regolith);
    huge.deposit.radius_m = 1000.0;  // covers every ring
    // The deposit goes into the commander's own record of seen deposits and not into the view, and
    // it still has to block the search.
    c.seen_deposits[{0, 0}] = huge;
    uint64_t expected = c.rng;
    // A search that finds nothing costs 64 draws. Leaving early, or skipping the draw for a place
    // already ruled out, would change every random choice that follows.
    for (int i = 0; i < 64; i++) expected = rng::advance(expected);
    // Must be open before the call, or the message is logged with nothing to catch it.
    log::Capture capture;
    EXPECT_FALSE(c.place_building(rich_view(), colony_with(HOME, at(0, -500)), build_order_idx(K::Reactor), {}).has_value());
    EXPECT_EQ(c.rng, expected);
    EXPECT_TRUE(capture.contains("ИИ-0: нет площадки под Reactor в колонии (центр покрыт), пропускаю"));
}

TEST(AiPlacement, ShortResourcesSendGatherersInstead) {
    AiCommander c = commander();
    AiWorldView v = view_at(100);
    v.resources = Resources{79.0f, 1000.0f, 0.0f, 0.0f};  // a Reactor costs 80 metal
    // The regolith stock of 1000 fills only half of this, so there is room for what the gatherers
    // bring.
    v.regolith_capacity = 2000.0f;
    v.buildings = {building(0, K::MainBase, 0, HOME)};
    // Listed as 4 then 2, but the order names 2 first, so the list order is not kept. Unit 2 has
    // both the lower id and the shorter way to the deposit, 30 m against 40 m.
    v.units = {unit(4, 0, at(20, 0)), unit(2, 0, at(30, 0))};
    v.deposits = {deposit({3, 4}, at(60, 0), DepositKind::Regolith)};
    const auto cmd = c.place_building(v, colony_with(HOME, at(60, 0)), build_order_idx(K::Reactor), v.buildings);
    ASSERT_TRUE(cmd && std::holds_alternative<cmd::GatherAt>(*cmd));
    EXPECT_EQ(std::get<cmd::GatherAt>(*cmd).ids, (std::vector<uint32_t>{2, 4}));
    // 79.995 metal passes with the tolerance.
    v.resources.metal = 79.995f;
    // A shortage of 0.005 still counts as enough, while the shortage of 1 above did not.
    EXPECT_TRUE(std::holds_alternative<cmd::PlaceBuilding>(*c.place_building(v, colony_with(HOME, at(60, 0)), build_order_idx(K::Reactor), v.buildings)));
}
