/*
 * Checks how isru_carriers turns the fill of chemical plants into routes for units and steers
 * those units until a route ends. The tests build a row of plants, add free units or carriers
 * already under way, run one or more passes and read the outcome from the unit columns. A route is
 * a source, a destination and a substance kept on the unit, with source -1 meaning none. Amounts
 * sit on either side of a threshold while other plants are overfilled, so a count of routes
 * answers one question.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/env.h"
#include "simulation/logistics/fuel_carriers.h"
#include "simulation/logistics/job_kinds.h"
#include "simulation/simulation.h"
#include "simulation/site_world.h"

using namespace vesk;
using namespace vesk::simulation;

namespace {

constexpr uint8_t CO2 = 1, H2 = 2, O2 = 3, CH4 = 4, WATER = 5;

// Side 0's chemical plants in a row east of the site, units standing at the site.
struct Chain : vesk::fixtures::SiteWorld {
    // Without the unit a new world stands at its site: every unit is placed by the test.
    Chain() { sim.units = UnitColumns{}; }

    // A plant with its stores: store, store2, feed_a, feed_b. Sabatiers and FuelPlants are
    // full of input unless a test says otherwise, so that only the wanted requests appear.
    size_t add(BuildingKind k, float store = 0.0f, float store2 = 0.0f, float feed_a = 1000.0f,
               float feed_b = 1000.0f) {
        // Plants stand 40 m apart in the order they are added: the first at 40 m, the second at 80
        // m.
        Building b = building(k, 40.0 * static_cast<double>(sim.buildings.size() + 1));
        b.store = store;
        b.store2 = store2;
        b.feed_a = feed_a;
        b.feed_b = feed_b;
        return SiteWorld::add(b);
    }
    Building& b(size_t i) { return sim.buildings[i]; }
    void free_units(size_t n) {
        for (size_t i = 0; i < n; i++) sim.spawn_unit(c, c, 0, 5.0);
    }
    // Spawned alive and then marked, so the rows stay in the columns; the quota test relies on
    // them still counting as idle.
    void dead_units(size_t n) {
        for (size_t i = 0; i < n; i++) {
            sim.spawn_unit(c, c, 0, 5.0);
            sim.units.state.back() = UNIT_DEAD;
        }
    }
    // n units already on the route.
    void carriers(size_t n, int32_t from, int32_t to, uint8_t substance) {
        // Only the route is written. Job and load stay as spawned, so the next pass has to derive
        // the job from the route.
        for (size_t i = 0; i < n; i++) {
            sim.spawn_unit(c, c, 0, 5.0);
            sim.units.isru_from.back() = from;
            sim.units.isru_to.back() = to;
            sim.units.isru_substance.back() = substance;
        }
    }
    size_t routes(int32_t from, int32_t to, uint8_t substance) const {
        size_t n = 0;
        for (size_t u = 0; u < sim.units.size(); u++) {
            n += sim.units.isru_from[u] == from && sim.units.isru_to[u] == to && sim.units.isru_substance[u] == substance;
        }
        return n;
    }
    // Looks at the source alone, so it also catches routes that no test asked for. Routes from the
    // stores count, since ISRU_FROM_STORES differs from -1.
    size_t all_routes() const {
        size_t n = 0;
        for (size_t u = 0; u < sim.units.size(); u++) n += sim.units.isru_from[u] != -1;
        return n;
    }
    void run() { isru_carriers(sim, 0); }
};

}  // namespace

// 95 % of 300 is 285: at 285.0 nothing is asked, at 284.9 a carrier is sent. The compressor must
// hold at least 37.5, so 37.4 blocks the same request.
TEST(IsruRequests, SabatierAsksForCo2BelowNinetyFivePercentFromAFullEnoughCompressor) {
    struct Case {
        float feed, compressor;
        size_t routes;
    };
    for (const Case& k : {Case{285.0f, 400.0f, 0}, Case{284.9f, 37.5f, 1}, Case{284.9f, 37.4f, 0}}) {
        Chain w;
        const size_t comp = w.add(BuildingKind::Compressor, k.compressor);
        const size_t sab = w.add(BuildingKind::Sabatier, 0.0f, 0.0f, k.feed);
        w.free_units(5);
        w.run();
        EXPECT_EQ(w.all_routes(), k.routes) << k.feed << " " << k.compressor;
        EXPECT_EQ(w.routes(comp, sab, CO2), k.routes) << k.feed << " " << k.compressor;
    }
}

// The limit is inclusive: 9.375, which a float holds exactly, gives one route and 9.37 none. Water
// and CO2 are overfilled, leaving H2 as the one possible request.
TEST(IsruRequests, SabatierTakesH2FromAnElectrolyzerHolding9375Grams) {
    for (const float h2 : {9.375f, 9.37f}) {
        Chain w;
        const size_t el = w.add(BuildingKind::Electrolyzer, h2, 0.0f, 1000.0f);
        const size_t sab = w.add(BuildingKind::Sabatier, 0.0f, 0.0f, 1000.0f, 0.0f);
        w.free_units(5);
        w.run();
        EXPECT_EQ(w.routes(el, sab, H2), h2 >= 9.375f ? 1u : 0u) << h2;
        EXPECT_EQ(w.all_routes(), w.routes(el, sab, H2));
    }
}

// 427.5 is 95 % of 450, so the plant at 427.4 asks for both inputs and the other for neither. CH4
// comes from a Sabatier's store, where 50 beats 40; O2 comes from an electrolyzer's store2, where
// 100 meets 100 and the higher index wins. One pass adds one carrier per request, hence two
// routes.
TEST(IsruRequests, FuelPlantTakesCh4AndO2FromTheFullestSourcesTheLaterOnTies) {
    Chain w;
    const size_t el_a = w.add(BuildingKind::Electrolyzer, 0.0f, 100.0f, 1000.0f);
    const size_t el_b = w.add(BuildingKind::Electrolyzer, 0.0f, 100.0f, 1000.0f);
    const size_t sab_a = w.add(BuildingKind::Sabatier, 50.0f);
    const size_t sab_b = w.add(BuildingKind::Sabatier, 40.0f);
    const size_t plant = w.add(BuildingKind::FuelPlant, 0.0f, 0.0f, 427.4f, 427.4f);
    const size_t full_plant = w.add(BuildingKind::FuelPlant, 0.0f, 0.0f, 427.5f, 427.5f);
    w.free_units(10);
    w.run();
    EXPECT_EQ(w.routes(sab_a, plant, CH4), 1u);
    EXPECT_EQ(w.routes(el_b, plant, O2), 1u);
    EXPECT_EQ(w.all_routes(), 2u);
    (void)el_a, (void)sab_b, (void)full_plant;
}

// The source is the side's stores, not a building. With 100 of water the electrolyzer is served
// either way, while a Sabatier on the side cancels the plant's request. The plant's feed_b is
// overfilled, so only its feed_a can ask.
TEST(IsruRequests, WaterGoesToElectrolyzersAndWithoutSabatiersToFuelPlants) {
    struct Case {
        const char* what;
        bool sabatier;
        float water;
        size_t to_plant, to_electrolyzer;
    };
    const Case cases[] = {
        {"no Sabatier", false, 100.0f, 1, 1},
        {"a Sabatier takes over the methane", true, 100.0f, 0, 1},
        {"40 kg of water is not enough", false, 40.0f, 0, 0},
    };
    for (const Case& k : cases) {
        Chain w;
        w.sim.factions[0].resources.water = k.water;
        const size_t el = w.add(BuildingKind::Electrolyzer, 0.0f, 0.0f, 569.9f);
        w.add(BuildingKind::Electrolyzer, 0.0f, 0.0f, 570.0f);  // at 95 % of 600: full enough
        const size_t plant = w.add(BuildingKind::FuelPlant, 0.0f, 0.0f, 189.9f);
        w.add(BuildingKind::FuelPlant, 0.0f, 0.0f, 190.0f);  // at 95 % of 200
        if (k.sabatier) w.add(BuildingKind::Sabatier);
        w.free_units(10);
        w.run();
        EXPECT_EQ(w.routes(ISRU_FROM_STORES, static_cast<int32_t>(plant), WATER), k.to_plant) << k.what;
        EXPECT_EQ(w.routes(ISRU_FROM_STORES, static_cast<int32_t>(el), WATER), k.to_electrolyzer) << k.what;
        EXPECT_EQ(w.all_routes(), k.to_plant + k.to_electrolyzer) << k.what;
    }
}

// The rows put the limit per target at 3 with 20 free units, 2 with 10 and 1 with 5, except that
// water still gets 2 with 5. CO2 with 20 free and 2 under way therefore ends at 3, and with 3
// under way stays there.
TEST(IsruAssignment, CarriersPerTargetFollowTheIdleCountWaterAtLeastTwo) {
    struct Case {
        uint8_t substance;
        size_t free, existing;
        bool new_carrier;
    };
    const Case cases[] = {
        {CO2, 20, 2, true},   {CO2, 20, 3, false},  {CO2, 10, 1, true},   {CO2, 10, 2, false},
        {CO2, 5, 0, true},    {CO2, 5, 1, false},   {WATER, 5, 1, true},  {WATER, 5, 2, false},
        {WATER, 20, 2, true}, {WATER, 20, 3, false},
    };
    for (const Case& k : cases) {
        Chain w;
        w.sim.factions[0].resources.water = 1000.0f;
        const size_t comp = w.add(BuildingKind::Compressor, 400.0f);
        const size_t sab = w.add(BuildingKind::Sabatier, 0.0f, 0.0f, 0.0f, 1000.0f);
        const size_t el = w.add(BuildingKind::Electrolyzer, 0.0f, 0.0f, 0.0f);
        const int32_t from = k.substance == WATER ? ISRU_FROM_STORES : static_cast<int32_t>(comp);
        const int32_t to = static_cast<int32_t>(k.substance == WATER ? el : sab);
        w.carriers(k.existing, from, to, k.substance);
        w.free_units(k.free);
        w.run();
        EXPECT_EQ(w.routes(from, to, k.substance), k.existing + (k.new_carrier ? 1 : 0))
            << int(k.substance) << " free " << k.free << " existing " << k.existing;
    }
}

// 20 idle units give 8 + 6 = 14 places. 5 idle give 9, and 6 are taken, leaving 3. 40 idle would
// add 13 but the cap is 10, so 18. With 30 dead and 2 free the quota is 18 and one place remains
// beside 17 routes; without the dead it would be 8 and nothing could be added. Carriers are not
// idle: 2 free beside 8 carriers leave the quota at 8.
TEST(IsruAssignment, TheQuotaGrowsWithIdleUnitsDeadOnesIncluded) {
    struct Case {
        size_t free, dead, existing, added;
    };
    // quota 8 + min(idle / 3, 10)
    const Case cases[] = {{20, 0, 0, 14}, {5, 0, 6, 3}, {2, 30, 17, 1}, {2, 0, 8, 0}, {40, 0, 0, 18}};
    for (const Case& k : cases) {
        Chain w;
        const size_t comp = w.add(BuildingKind::Compressor, 400.0f);
        const size_t el = w.add(BuildingKind::Electrolyzer, 600.0f, 0.0f, 1000.0f);
        std::vector<size_t> sabatiers;
        // Two empty inputs make two requests per Sabatier, 20 in all. That is above the largest
        // quota of 18, so the quota and not the demand decides.
        for (int i = 0; i < 10; i++) sabatiers.push_back(w.add(BuildingKind::Sabatier, 0.0f, 0.0f, 0.0f, 0.0f));
        // The existing carriers all serve one route, so its request sorts last.
        w.carriers(k.existing, static_cast<int32_t>(comp), static_cast<int32_t>(sabatiers[0]), CO2);
        w.dead_units(k.dead);
        w.free_units(k.free);
        w.run();
        EXPECT_EQ(w.all_routes(), k.existing + k.added) << "free " << k.free << " dead " << k.dead;
        (void)el;
    }
}

// Six others make 8 routes under a quota of 9, leaving one place; five others leave two. The CO2
// target already has its one carrier, so its request sends nobody but still consumes a place. If
// only sent carriers were counted, water would get its second unit in both cases.
TEST(IsruAssignment, ASkippedRequestStillUsesUpItsPlaceInTheQuota) {
    for (const size_t others : {6u, 5u}) {
        Chain w;
        w.sim.factions[0].resources.water = 1000.0f;
        const size_t comp = w.add(BuildingKind::Compressor, 400.0f);
        const size_t sab = w.add(BuildingKind::Sabatier, 0.0f, 0.0f, 30.0f);     // CO2 at 10 %
        const size_t el = w.add(BuildingKind::Electrolyzer, 5.0f, 0.0f, 300.0f);  // water at 50 %
        w.carriers(1, static_cast<int32_t>(comp), static_cast<int32_t>(sab), CO2);
        w.carriers(1, ISRU_FROM_STORES, static_cast<int32_t>(el), WATER);
        // These routes end at a compressor, which asks for nothing, so they only fill the quota.
        // The electrolyzer's store of 5 keeps them from ending as dry.
        w.carriers(others, static_cast<int32_t>(el), static_cast<int32_t>(comp), H2);
        w.free_units(5);  // quota 9, one per target, water two
        w.run();
        // The CO2 request sorts first (same count, lower fill) and is skipped; with one place
        // left that ends the tick, with two the water request is served.
        EXPECT_EQ(w.routes(ISRU_FROM_STORES, static_cast<int32_t>(el), WATER), others == 6 ? 1u : 2u) << others;
        EXPECT_EQ(w.routes(static_cast<int32_t>(comp), static_cast<int32_t>(sab), CO2), 1u);
    }
}

// Units 0 to 2 are closest to the compressor but are barred by a fuel slot, by riding aboard and
// by death. Units 4 and 5 tie at 20 m from it and the lower index wins; unit 3 is 40 m away.
TEST(IsruAssignment, TheNearestFreeUnitToTheSourceIsTaken) {
    Chain w;
    const size_t comp = w.add(BuildingKind::Compressor, 400.0f);
    const size_t sab = w.add(BuildingKind::Sabatier, 0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 6; i++) w.sim.spawn_unit(w.c, w.c, 0, 0.0);
    auto& u = w.sim.units;
    u.normal[0] = w.at(30.0);  // next to the compressor (at 40 m) but has a fuel slot
    u.fuel_slot[0] = 0;
    u.normal[1] = w.at(39.0);  // aboard the hopper
    u.aboard[1] = 1;
    u.normal[2] = w.at(38.0);
    u.state[2] = UNIT_DEAD;
    u.normal[3] = w.at(0.0);
    u.normal[4] = w.at(20.0);
    u.normal[5] = w.at(20.0);
    w.run();
    EXPECT_EQ(w.routes(static_cast<int32_t>(comp), static_cast<int32_t>(sab), CO2), 1u);
    EXPECT_EQ(u.isru_from[4], static_cast<int32_t>(comp));
    EXPECT_EQ(u.job_kind[4], JOB_ISRU_FETCH);
    EXPECT_EQ(u.job_target[4], static_cast<int32_t>(comp));
}

// A dry source ends a route only while the unit still has to load, and 0.001 already counts as
// dry. A route from the stores is judged by the side's water, although these carriers hold the CO2
// code. Source -3 and index 99 end the route even with a load aboard.
TEST(IsruRoutes, RoutesEndWhenAnEndIsGoneTheUnitDiedOrTheSourceRanDryBeforeLoading) {
    struct Case {
        const char* what;
        int32_t from, to;  // -9 stands for the compressor, -8 for the Sabatier
        float source, water;
        float load;
        uint8_t exiting, dead;
        bool kept;
    };
    const Case cases[] = {
        {"a stocked source", -9, -8, 100.0f, 0.0f, 0.0f, 0, 0, true},
        {"a dry source before loading", -9, -8, 0.001f, 0.0f, 0.0f, 0, 0, false},
        {"a dry source after loading", -9, -8, 0.0f, 0.0f, 150.0f, 0, 0, true},
        {"a dry source while leaving the port", -9, -8, 0.0f, 0.0f, 0.0f, 1, 0, true},
        {"a dead carrier", -9, -8, 100.0f, 0.0f, 150.0f, 0, 1, false},
        {"a destination past the building list", -9, 99, 100.0f, 0.0f, 150.0f, 0, 0, false},
        {"a source past the building list", 99, -8, 100.0f, 0.0f, 150.0f, 0, 0, false},
        {"an unknown negative source", -3, -8, 100.0f, 0.0f, 150.0f, 0, 0, false},
        {"water in the stores", ISRU_FROM_STORES, -8, 0.0f, 0.5f, 0.0f, 0, 0, true},
        {"no water in the stores", ISRU_FROM_STORES, -8, 0.0f, 0.001f, 0.0f, 0, 0, false},
    };
    for (const Case& k : cases) {
        Chain w;
        w.sim.factions[0].resources.water = k.water;
        const size_t comp = w.add(BuildingKind::Compressor, k.source);
        // If it asked for CO2, a released unit could be given a new route in the same pass, hiding
        // that the old one ended.
        const size_t sab = w.add(BuildingKind::Sabatier);  // full: asks for nothing
        const auto resolve = [&](int32_t v) {
            return v == -9 ? static_cast<int32_t>(comp) : v == -8 ? static_cast<int32_t>(sab) : v;
        };
        w.carriers(1, resolve(k.from), resolve(k.to), CO2);
        auto& u = w.sim.units;
        u.load[0] = k.load;
        u.load_kind[0] = k.load > 0.0f ? 11 : 0;
        u.exiting[0] = k.exiting;
        if (k.dead) u.state[0] = UNIT_DEAD;
        w.run();
        EXPECT_EQ(u.isru_from[0] != -1, k.kept) << k.what;
        if (!k.kept) {
            EXPECT_EQ(u.isru_to[0], -1) << k.what;
            EXPECT_EQ(u.isru_substance[0], 0) << k.what;
            EXPECT_EQ(u.job_kind[0], JOB_NONE) << k.what;
            EXPECT_EQ(u.load[0], 0.0f) << k.what;  // an ISRU load goes with the route
        }
    }
}

// Loading and unloading are written into the columns by hand. The compressor keeps its 100
// throughout, so the route closes because the delivery is done and not because the source ran dry.
TEST(IsruRoutes, OneTripFetchDeliverThenTheRouteEnds) {
    Chain w;
    const size_t comp = w.add(BuildingKind::Compressor, 100.0f);
    const size_t sab = w.add(BuildingKind::Sabatier);
    w.carriers(1, static_cast<int32_t>(comp), static_cast<int32_t>(sab), CO2);
    auto& u = w.sim.units;
    w.run();
    EXPECT_EQ(u.job_kind[0], JOB_ISRU_FETCH);
    EXPECT_EQ(u.job_target[0], static_cast<int32_t>(comp));

    u.load[0] = 150.0f;  // loaded at the compressor
    u.load_kind[0] = 10 + CO2;
    w.run();
    EXPECT_EQ(u.job_kind[0], JOB_ISRU_DELIVER);
    EXPECT_EQ(u.job_target[0], static_cast<int32_t>(sab));

    u.exiting[0] = 1;  // unloaded and leaving the port: nothing changes yet
    u.load[0] = 0.0f;
    u.load_kind[0] = 0;
    w.run();
    EXPECT_EQ(u.job_kind[0], JOB_ISRU_DELIVER);
    EXPECT_EQ(u.isru_from[0], static_cast<int32_t>(comp));

    // Empty, out of the port and last on a delivery job: the trip is over, and no second fetch
    // starts despite the remaining stock.
    u.exiting[0] = 0;
    w.run();
    EXPECT_EQ(u.isru_from[0], -1);
    EXPECT_EQ(u.isru_to[0], -1);
    EXPECT_EQ(u.job_kind[0], JOB_NONE);
    EXPECT_EQ(u.job_target[0], -1);
}

// 75 of 300 and 150 of 600 both print as 25 %. No unit is free, so the water request is listed but
// its carrier tally stays 0. The line shows the stores as source -1.
TEST(IsruDebugLine, EveryMinuteSideZeroListsItsRequestsAndCarriers) {
    env::Override on("VESK_ISRUDBG", std::string());
    Chain w;
    w.sim.factions[0].resources.water = 100.0f;
    const size_t comp = w.add(BuildingKind::Compressor, 100.0f);
    const size_t sab = w.add(BuildingKind::Sabatier, 0.0f, 0.0f, 75.0f);
    w.add(BuildingKind::Electrolyzer, 0.0f, 0.0f, 150.0f);
    w.carriers(1, static_cast<int32_t>(comp), static_cast<int32_t>(sab), CO2);
    // 1800 ticks are one minute at 30 per second. Side 1 at this tick and side 0 at 1801 must both
    // stay silent.
    w.sim.tick = 1800;
    testing::internal::CaptureStderr();
    w.run();
    isru_carriers(w.sim, 1);
    w.sim.tick = 1801;
    w.run();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("ISRUDBG t1800 заявок 2: [0→1 вещ1 буфер 25%] [-1→2 вещ5 буфер 25%] | развозчиков по "
                       "веществам CO2 1 H2 0 O2 0 CH4 0 вода 0\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("ISRUDBG"), err.rfind("ISRUDBG")) << err;
}

TEST(IsruDebugLine, SilentWithoutTheSwitch) {
    env::Override off("VESK_ISRUDBG", std::nullopt);
    Chain w;
    w.add(BuildingKind::Compressor, 100.0f);
    w.sim.tick = 0;
    testing::internal::CaptureStderr();
    w.run();
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("ISRUDBG"), std::string::npos);
}
