#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/env.h"
#include "simulation/simulation.h"
#include "simulation/site_world.h"

using namespace vesk;

namespace {

struct HaulingWorld : vesk::fixtures::ColonyWorld {
    std::vector<uint16_t> counts() const { return std::vector<uint16_t>(sim.ports.size(), 0); }
};

// A MainBase colony (ports 0, 1) and a Warehouse colony 60 m east (load 2-5, unload 6-9), both
// of colony 1; the unit stands at the warehouse.
struct TwoStores : HaulingWorld {
    size_t base = add(BuildingKind::MainBase, 0.0);
    size_t store = add(BuildingKind::Warehouse, 60.0);
    DVec3 unit = at(60.0, 20.0);
    TwoStores() { sim.port_lane_busy.assign(sim.ports.size(), 0); }
};

}  // namespace

TEST(LoadPort, NoStockNoPort) {
    TwoStores w;
    w.sim.buildings[w.store].store = 500.0f;
    for (float stock : {0.0f, 0.001f, -3.0f}) {
        EXPECT_EQ(w.sim.choose_load_port(0, w.unit, 0, stock, true, w.counts()), std::nullopt) << stock;
    }
    EXPECT_NE(w.sim.choose_load_port(0, w.unit, 0, 0.002f, true, w.counts()), std::nullopt);
}

TEST(LoadPort, AWarehousesFourLoadPortsFillInCostOrder) {
    struct Case {
        const char* name;
        bool busy_first_lane;
        std::vector<size_t> want;
    };
    const Case cases[] = {
        // Equal distances: each port takes one unit in turn; past 4 each the first again.
        {"even", false, {2, 3, 4, 5, 2, 3, 4, 5, 2, 3, 4, 5, 2, 3, 4, 5, 2}},
        // A held lane costs 45 m: the others take two units each before it takes one.
        {"busy", true, {3, 4, 5, 3, 4, 5, 2, 3, 4, 5, 2}},
    };
    for (const Case& k : cases) {
        TwoStores w;
        // Only the warehouse holds regolith, so the main base (nearer to nobody) is passed over.
        w.sim.buildings[w.store].store = 500.0f;
        w.sim.port_lane_busy[2] = k.busy_first_lane ? 1 : 0;
        std::vector<uint16_t> counts = w.counts();
        for (size_t i = 0; i < k.want.size(); i++) {
            const std::optional<size_t> p = w.sim.choose_load_port(0, w.unit, 0, 500.0f, true, counts);
            ASSERT_EQ(p, std::optional<size_t>(k.want[i])) << k.name << " unit " << i;
            counts[*p]++;
        }
    }
}

TEST(LoadPort, ForeignColoniesWithin700MetresOnceTheHomePortsHoldFour) {
    HaulingWorld w;
    w.add(BuildingKind::MainBase, 0.0, 0.0, 1);     // colony 0, load port 0
    w.add(BuildingKind::MainBase, 500.0, 0.0, 2);   // colony 1, load port 2
    w.add(BuildingKind::MainBase, -900.0, 0.0, 3);  // colony 2, load port 4
    w.sim.port_lane_busy.assign(w.sim.ports.size(), 0);
    for (const Building& b : w.sim.buildings) ASSERT_GT(b.colony_id, 0u);
    const DVec3 unit = w.at(0.0, 10.0);
    struct Case {
        uint16_t home_count, near_count;
        std::optional<size_t> want;
    };
    const Case cases[] = {
        {3, 0, 0},  // not saturated: home only, crowded or not
        {4, 0, 2},  // saturated: the colony 500 m away is open
        {4, 4, 0},  // everything crowded: the cheapest overall; 900 m stays out
    };
    for (const Case& k : cases) {
        std::vector<uint16_t> counts = w.counts();
        counts[0] = k.home_count;
        counts[2] = k.near_count;
        EXPECT_EQ(w.sim.choose_load_port(0, unit, 1, 100.0f, true, counts), k.want)
            << k.home_count << "/" << k.near_count;
    }
    // A home colony without stock is passed over when a colony that takes part has some,
    // though it would be the cheaper of the two crowded ports.
    w.sim.buildings[1].store = 50.0f;
    std::vector<uint16_t> counts = w.counts();
    counts[0] = 4;
    counts[2] = 4;
    EXPECT_EQ(w.sim.choose_load_port(0, unit, 1, 50.0f, true, counts), std::optional<size_t>(2));
}

TEST(LoadPort, WaterComesFromTheWaterStores) {
    TwoStores w;
    w.sim.buildings[w.base].feed_b = 80.0f;
    w.sim.buildings[w.store].store = 500.0f;
    // The unit stands at the warehouse, but only the main base holds water.
    EXPECT_EQ(w.sim.choose_load_port(0, w.unit, 0, 80.0f, false, w.counts()), std::optional<size_t>(0));
}

TEST(UnloadPort, FullStoresGiveNoneAndReportEvery300Ticks) {
    struct Case {
        uint64_t tick;
        bool dbg;
        bool line;
    };
    for (const Case& k : {Case{300, true, true}, Case{301, true, false}, Case{600, false, false}}) {
        HaulingWorld w;
        const size_t base = w.add(BuildingKind::MainBase, 0.0, 0.0, 1);
        w.sim.buildings[base].store = 230.0f;
        w.sim.port_lane_busy.assign(w.sim.ports.size(), 0);
        w.sim.tick = k.tick;
        env::Override dbg("VESK_LOGDBG", k.dbg ? std::optional<std::string>("") : std::nullopt);
        ::testing::internal::CaptureStderr();
        const std::optional<size_t> p = w.sim.choose_unload_port(0, w.c, 1, 230.0f, true, w.counts());
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(p, std::nullopt);
        EXPECT_EQ(err, k.line ? "LOGDBG unload f0: все хранилища полны\n" : "") << k.tick;
    }
}

TEST(UnloadPort, FullStoresBelowTheTotalStillTakeTheLoadAndTheChoiceIsReported) {
    HaulingWorld w;
    const size_t base = w.add(BuildingKind::MainBase, 0.0, 0.0, 1);
    w.sim.buildings[base].store = 230.0f;
    w.sim.port_lane_busy.assign(w.sim.ports.size(), 0);
    w.sim.tick = 900;
    env::Override dbg("VESK_LOGDBG", "");
    ::testing::internal::CaptureStderr();
    const DVec3 centre = w.sim.factions[0].colony_centres[0];
    const std::optional<size_t> p = w.sim.choose_unload_port(0, centre, 1, 229.0f, true, w.counts());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(p, std::optional<size_t>(1));
    EXPECT_EQ(err, "LOGDBG unload f0: итог Some((1, 0)) (складов 1)\n");
}

TEST(UnloadPort, AFullHomeOpensEveryColonyAndForeignOnesAreReported) {
    HaulingWorld w;
    const size_t home = w.add(BuildingKind::MainBase, 0.0, 0.0, 1);  // unload port 1
    w.add(BuildingKind::MainBase, 900.0, 0.0, 2);                     // unload port 3
    w.sim.port_lane_busy.assign(w.sim.ports.size(), 0);
    const DVec3 unit = w.at(0.0, 5.0);
    // With room at home the foreign colony does not take part, however idle its port.
    std::vector<uint16_t> counts = w.counts();
    counts[1] = 3;
    w.sim.tick = 300;
    env::Override dbg("VESK_LOGDBG", "");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(w.sim.choose_unload_port(0, unit, 1, 10.0f, false, counts), std::optional<size_t>(1));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("LOGDBG unload f0: склад 1 чужой колонии (home 1)\n"), std::string::npos) << err;
    EXPECT_NE(err.find("LOGDBG unload f0: итог Some((1, "), std::string::npos) << err;

    // Home metal store full: the colony 900 m away takes the load.
    w.sim.buildings[home].feed_a = 250.0f;
    w.sim.tick = 301;
    EXPECT_EQ(w.sim.choose_unload_port(0, unit, 1, 250.0f, false, counts), std::optional<size_t>(3));
}

TEST(UnloadPort, UnitsWithoutAKnownHomeUseTheirOwnIdColoniesWithoutIdAndAnyWhenTheyHaveNone) {
    HaulingWorld w;
    w.add(BuildingKind::MainBase, 0.0, 0.0, 4);   // unload port 1
    w.add(BuildingKind::MainBase, 50.0, 0.0, 5);  // unload port 3
    w.sim.port_lane_busy.assign(w.sim.ports.size(), 0);
    const DVec3 unit = w.at(0.0, 5.0);
    // Home 9 is no colony's id: neither colony carries 9 or 0, so none takes part.
    EXPECT_EQ(w.sim.choose_unload_port(0, unit, 9, 10.0f, true, w.counts()), std::nullopt);
    // Home 0: any colony; the nearer one.
    EXPECT_EQ(w.sim.choose_unload_port(0, unit, 0, 10.0f, true, w.counts()), std::optional<size_t>(1));
    // Home 5 is known: only that colony, though farther.
    EXPECT_EQ(w.sim.choose_unload_port(0, unit, 5, 10.0f, true, w.counts()), std::optional<size_t>(3));
}

TEST(QueueFallback, NearestColonyFirstUnloadPortWith12MetresPerQueuedUnit) {
    HaulingWorld w;
    w.add(BuildingKind::MainBase, 0.0, 0.0, 1);    // colony 0: unload port 1
    w.add(BuildingKind::Warehouse, 30.0);          // colony 1 (id 1, the nearer base): ports 6-9
    w.add(BuildingKind::MainBase, -20.0, 0.0, 2);  // colony 2 (id 2): unload port 11
    const DVec3 unit = w.at(0.0, 0.0);
    std::vector<uint16_t> queued = w.counts();
    EXPECT_EQ(w.sim.nearest_unload_port(0, unit, 1, queued), std::optional<size_t>(1));
    // Three queued at the base cost 36 m: the warehouse 30 m away wins, at its first port.
    queued[1] = 3;
    EXPECT_EQ(w.sim.nearest_unload_port(0, unit, 1, queued), std::optional<size_t>(6));
    // Home 0: every colony, so the main base of colony 2 at 20 m.
    EXPECT_EQ(w.sim.nearest_unload_port(0, unit, 0, queued), std::optional<size_t>(11));
}
