/*
 * Each test makes one call to run_workshop_shifts per small world it builds and then reads the
 * unit and faction columns back. A unit's workshop_shift holds the index of its workshop, or -1
 * for none, so the order in which a test lists its workshops fixes the numbers it expects.
 * Workshops and units go in first, the columns a case depends on are set next, and the run comes
 * last. The cases cover quotas, choice by cost, units that must be left alone, release from a
 * shift, and the supply flag and metal jobs set by the same call.
 */
#include <gtest/gtest.h>

#include <array>

#include <fmt/format.h>

#include "core/log.h"
#include "simulation/logistics/shifts.h"
#include "simulation/simulation.h"
#include "simulation/site_world.h"

using namespace vesk;
using namespace vesk::simulation;

namespace {

struct ShiftsWorld : vesk::fixtures::SiteWorld {
    ShiftsWorld() {
        // Unit 0 of the new world stays out of the way.
        sim.units.normal[0] = at(-3000.0);
        sim.units.has_move[0] = 0;
        sim.factions[0].resources.regolith = 100.0f;
    }
    // Pushes to all the workshop columns together, because one index addresses the same workshop
    // in each of them. The new workshops are enabled and start with empty stocks.
    void workshops(std::initializer_list<std::pair<double, uint32_t>> list) {
        FactionState& f = sim.factions[0];
        for (const auto& [east, wanted] : list) {
            f.workshops.push_back(at(east));
            f.workshop_enabled.push_back(1);
            f.workshop_wanted.push_back(wanted);
            f.workshop_regolith.push_back(0.0f);
            f.workshop_metal.push_back(0.0f);
            f.workshop_cycle.push_back(0.0f);
        }
    }
    // Hides the SiteWorld method of the same name so that a unit can be put straight into a shift,
    // with no check of distance or quota. Tests use this to start from an overfull workshop.
    size_t unit_at(const DVec3& p, int32_t shift = -1) {
        const size_t u = SiteWorld::unit_at(p);
        sim.units.workshop_shift[u] = shift;
        return u;
    }
    std::vector<int> shift_sizes() const {
        std::vector<int> n(sim.factions[0].workshops.size(), 0);
        // Walks the whole unit table without looking at the side. A shift index at or past the
        // number of workshops would write outside the vector.
        for (size_t u = 0; u < sim.units.size(); u++) {
            if (sim.units.workshop_shift[u] >= 0) n[sim.units.workshop_shift[u]]++;
        }
        return n;
    }
};

}  // namespace

TEST(WorkshopShifts, SevenWorkersOverThreeWorkshopsGetQuotasThreeTwoTwo) {
    ShiftsWorld w;
    w.workshops({{0.0, 3}, {60.0, 2}, {120.0, 2}});
    // All seven start in shift 0, which wants only 3, so two must move to each of the other
    // workshops.
    for (int i = 0; i < 7; i++) w.unit_at(w.at(5.0, i), 0);
    run_workshop_shifts(w.sim, 0);
    EXPECT_EQ(w.shift_sizes(), (std::vector<int>{3, 2, 2}));
}

TEST(WorkshopShifts, CostCountsFortyMetresPerWorkerAndNothingBeyond320Metres) {
    ShiftsWorld w;
    // For the unit at 0 the first workshop costs 100 + 2 × 40 = 180 and the second 150 + 0 = 150,
    // so the farther one wins. The third is at no distance at all but wants nobody.
    w.workshops({{100.0, 3}, {-150.0, 1}, {0.0, 0}});
    // Two workers already at the first workshop; the wanted total is 4.
    w.unit_at(w.at(100.0, 3.0), 0);
    w.unit_at(w.at(100.0, 6.0), 0);
    const size_t u = w.unit_at(w.at(0.0));
    // The capture has to exist before the run, or the log line checked below would be missed.
    log::Capture cap;
    run_workshop_shifts(w.sim, 0);
    EXPECT_EQ(w.sim.units.workshop_shift[u], 1);
    EXPECT_TRUE(cap.contains(fmt::format("Тессарина #{} (сторона 0) вошла в общую смену цехов", u)));

    ShiftsWorld far;
    // An empty workshop adds no worker cost, so the 330 m alone put it past the 320 m limit.
    far.workshops({{330.0, 1}});
    const size_t v = far.unit_at(far.at(0.0));
    run_workshop_shifts(far.sim, 0);
    EXPECT_EQ(far.sim.units.workshop_shift[v], -1);
}

// Riders, and fuel and ISRU carriers standing still for a tick at a port with a load: drafting
// one would drop its load and leave it on its route as well as in the shift.
TEST(WorkshopShifts, RidersAndCarriersAreNeverStaffed) {
    struct Case {
        const char* name;
        uint8_t aboard;
        int32_t fuel_slot;
        int32_t isru_from;
        uint8_t load_kind;
    };
    // Each case sets the columns of one role and leaves the others at -1 or 0. Slot 0 and building
    // 0 are real indexes, so a test for non-zero would miss these carriers.
    for (const Case& k : {Case{"rider", 1, -1, -1, 0}, Case{"fuel carrier", 0, 0, -1, 4},
                          Case{"ISRU carrier from the stores", 0, -1, -2, 12},
                          Case{"ISRU carrier from a building", 0, -1, 0, 11}}) {
        ShiftsWorld w;
        w.workshops({{20.0, 1}});
        const size_t u = w.unit_at(w.at(0.0));
        UnitColumns& c = w.sim.units;
        // With no move under way, only the role columns can keep the unit out of the shift.
        c.has_move[u] = 0;
        c.aboard[u] = k.aboard;
        c.fuel_slot[u] = k.fuel_slot;
        c.isru_from[u] = k.isru_from;
        c.isru_to[u] = k.isru_from == -1 ? -1 : 0;
        c.load[u] = k.load_kind != 0 ? 150.0f : 0.0f;
        c.load_kind[u] = k.load_kind;
        run_workshop_shifts(w.sim, 0);
        EXPECT_EQ(c.workshop_shift[u], -1) << k.name;
        EXPECT_FLOAT_EQ(c.load[u], k.load_kind != 0 ? 150.0f : 0.0f) << k.name << " keeps its load";
    }
    // A free unit beside them is staffed as before.
    ShiftsWorld w;
    w.workshops({{20.0, 1}});
    const size_t u = w.unit_at(w.at(0.0));
    run_workshop_shifts(w.sim, 0);
    EXPECT_EQ(w.sim.units.workshop_shift[u], 0);
}

TEST(WorkshopShifts, DisabledWorkshopsEndEveryShift) {
    ShiftsWorld w;
    w.workshops({{0.0, 2}, {60.0, 2}});
    const size_t a = w.unit_at(w.at(5.0), 0);
    const size_t b = w.unit_at(w.at(65.0), 1);
    w.sim.units.load[a] = 10.0f;
    // Both shifts are within their quota of 2, so the cleared flags alone must release the
    // workers.
    w.sim.factions[0].workshop_enabled = {0, 0};
    run_workshop_shifts(w.sim, 0);
    EXPECT_EQ(w.sim.units.workshop_shift[a], -1);
    EXPECT_EQ(w.sim.units.workshop_shift[b], -1);
}

TEST(WorkshopShifts, RegolithSupplyFlagHasHysteresis) {
    struct Case {
        uint8_t before;
        float regolith;
        uint8_t after;
    };
    // 200 switches the flag on and 49 switches it off. In between it keeps its old value: 199
    // stays on, 150 stays off.
    for (const Case& k : {Case{1, 199.0f, 1}, Case{1, 49.0f, 0}, Case{0, 150.0f, 0}, Case{0, 200.0f, 1}}) {
        ShiftsWorld w;
        w.workshops({{0.0, 0}});
        w.sim.factions[0].regolith_supply = k.before;
        w.sim.factions[0].resources.regolith = k.regolith;
        w.unit_at(w.at(3.0), 0);
        run_workshop_shifts(w.sim, 0);
        EXPECT_EQ(w.sim.factions[0].regolith_supply, k.after) << k.regolith;
    }
}

TEST(WorkshopShifts, MetalFetchesReserveFortyEach) {
    ShiftsWorld w;
    w.workshops({{0.0, 3}});
    // Each fetch counts as 40 already on its way: the first worker sees 50 and the second 90, and
    // both go. The third sees 130 and gets no fetch.
    w.sim.factions[0].workshop_metal = {50.0f};
    std::array<size_t, 3> workers{};
    for (size_t i = 0; i < 3; i++) workers[i] = w.unit_at(w.at(5.0, static_cast<double>(i)), 0);
    // A miner elsewhere lets metal be fetched without regolith supply.
    w.sim.units.gather_deposit[0] = 0;
    w.sim.factions[0].resources.regolith = 20.0f;
    w.sim.factions[0].resources.metal = 0.0f;  // room for the metal
    run_workshop_shifts(w.sim, 0);
    EXPECT_EQ(w.sim.units.job_kind[workers[0]], 3);
    EXPECT_EQ(w.sim.units.job_target[workers[0]], 0);
    EXPECT_EQ(w.sim.units.job_kind[workers[1]], 3);
    EXPECT_EQ(w.sim.units.job_kind[workers[2]], 0);
}
