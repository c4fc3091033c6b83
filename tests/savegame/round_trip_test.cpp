// A played world through the whole save path and back: save_state, encode, decode, restore
// into a fresh world, save_state again. Also odd and damaged files through decode and restore.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "savegame/codec.h"
#include "savegame/support.h"
#include "simulation/simulation.h"

using namespace vesk;
using savegame::decode;
using savegame::encode;

namespace {

// Not of unit length (about 0.99), so code here that needs a direction normalises it first, after
// widening to double.
const glm::vec3 SITE{0.3f, 0.5f, 0.8f};
constexpr uint64_t SEED = 4242;
constexpr uint64_t UNITS_PER_SIDE = 4;
// Normalising a vector that is already of unit length can still change its last bits; this allows
// for that and no more.
constexpr double VECTOR_TOLERANCE = 1e-12;

// The world a load starts from: created from the seed, with the procedural deposits laid.
Simulation new_world() {
    // The played world and the world it is restored into both come from here. With the same seed
    // and site, a saved deposit index refers to the same list in both.
    Simulation sim = Simulation::create(UNITS_PER_SIDE, SEED, SITE);
    sim.regen_deposits(normalize(DVec3(SITE)), 3000.0);
    return sim;
}

// Builds a world with something in as many parts of the record as possible: finished and
// unfinished buildings, an enemy side, mined cells, and a dead unit and building that saving must
// drop.
Simulation played_world() {
    Simulation sim = new_world();
    const DVec3 c = normalize(DVec3(SITE));
    const TangentBasis tb = tangent_basis(c);
    // Turns an offset in metres east and north of the site's centre into a position on the sphere.
    auto at = [&](double east_m, double north_m) {
        return offset_on_sphere(c, tb.east, tb.north, east_m / R, north_m / R);
    };
    auto add = [&](BuildingKind k, double east_m, double north_m, BuildingState state) {
        Building b = Building::create(k, at(east_m, north_m), tb.north, state);
        // The main base needs a colony id other than 0, as expected_after_restore passes over
        // bases without one.
        if (k == BuildingKind::MainBase) b.colony_id = 1;
        sim.add_building(b);
    };
    add(BuildingKind::MainBase, -300.0, 150.0, BuildingState::operational());
    add(BuildingKind::Reactor, -340.0, 200.0, BuildingState::operational());
    add(BuildingKind::Warehouse, -260.0, 200.0, BuildingState::operational());
    add(BuildingKind::Compressor, -380.0, 120.0, BuildingState::operational());
    add(BuildingKind::LandingPad, -220.0, 100.0, BuildingState::operational());
    // The only building added here unfinished, so that a partial progress value is saved as well.
    add(BuildingKind::Fabricator, -300.0, 260.0, BuildingState::construction(0.4f));
    sim.spawn_enemy_side(c);
    // Negative coordinates check that the cell keys keep their sign.
    sim.depleted_cells[{3, -9}] = {12.5f, 5};
    sim.depleted_cells[{-1, 2}] = {0.5f, 17};
    // 240 steps of 1/30 s are 8 s of play.
    for (int t = 0; t < 240; t++) sim.step(1.0f / 30.0f);
    // A destroyed building the step has not removed yet and a fallen unit.
    sim.buildings[3].health = 0.0f;
    // Kills one unit of faction 0 after the last step, so that no step can remove it. Builders are
    // passed over because the test needs a unit with a build site, and units aboard because
    // hoppers refer to their passengers by index.
    for (size_t u = 0; u < sim.units.size(); u++) {
        if (sim.units.faction[u] == 0 && sim.units.build_site[u] < 0 && sim.units.aboard[u] == 0) {
            sim.units.state[u] = UNIT_DEAD;
            break;
        }
    }
    return sim;
}

void normalise(DVec3& v) { v = normalize(v); }

// The record a restore and a second save give back, by the restoring rules: directions
// normalised; a deposit reference past the new world's deposit list cleared; the home colony
// of the nearest main base of the unit's side within 400 m; commander cursors kept within
// their colony lists. Builders keep their sites.
SaveState expected_after_restore(SaveState s, const Simulation& restored) {
    for (SavedUnit& u : s.units) {
        normalise(u.normal);
        normalise(u.heading);
        // An index equal to the list length is already out of range: with 12 deposits, 11 is kept
        // and 12 is cleared.
        if (u.gather_deposit >= 0 && static_cast<size_t>(u.gather_deposit) >= restored.deposits.size()) {
            u.gather_deposit = -1;
        }
        double best = 0.0;
        bool found = false;
        for (const SavedBuilding& b : s.buildings) {
            // Only main bases of the unit's own side that have a colony count.
            if (b.kind != static_cast<uint8_t>(BuildingKind::MainBase) || b.colony_id == 0 || b.faction != u.faction) continue;
            // The base is normalised on the fly because the loop over the buildings that does it
            // in place runs later.
            const double d = ground_distance_m(u.normal, normalize(b.normal));
            // Strictly less, so of two bases at the same distance the first in the list wins.
            if (!found || d < best) {
                best = d;
                found = true;
                // Written each time a nearer base is found, so the last write belongs to the
                // nearest one. Bases at 900 m and then 350 m leave the second one's colony. If the
                // nearest is beyond 400 m nothing is written and the saved home colony stays.
                if (d <= 400.0) u.home_colony = b.colony_id;
            }
        }
    }
    for (SavedBuilding& b : s.buildings) {
        normalise(b.normal);
        normalise(b.heading);
        if (b.rally) normalise(*b.rally);
    }
    for (SavedFaction& f : s.factions) {
        normalise(f.order_gate);
        normalise(f.order_rally);
    }
    // Dereferenced without a check, so the record passed in must have a hopper list.
    for (SavedHopper& h : *s.hoppers) {
        normalise(h.normal);
        normalise(h.flight_origin);
        normalise(h.flight_target);
        normalise(h.heading);
    }
    for (auto& ai : s.ai_commanders) {
        if (!ai) continue;
        for (DVec3& p : ai->home_points) normalise(p);
        for (SavedAiColony& col : ai->colonies) {
            for (DVec3& p : col.points) normalise(p);
        }
        // An empty list gives 0, since size() - 1 would wrap around. With 3 colonies a cursor of 5
        // becomes 2.
        const uint32_t last = ai->colonies.empty() ? 0u : static_cast<uint32_t>(ai->colonies.size() - 1);
        ai->colony_cursor = std::min(ai->colony_cursor, last);
    }
    return s;
}

// Directions of `actual` within the tolerance of `expected` are made identical to them, so
// that one comparison of the whole records shows every other difference exactly.
void snap(DVec3& actual, const DVec3& expected) {
    // A vector further off than the tolerance is left alone, and the comparison that follows
    // reports it.
    if (glm::length(actual - expected) < VECTOR_TOLERANCE) actual = expected;
}
void snap_vectors(SaveState& a, const SaveState& e) {
    // The shorter length keeps the access in bounds; a difference in length is left for the later
    // comparison to report. The other lists are handled the same way.
    for (size_t i = 0; i < std::min(a.units.size(), e.units.size()); i++) {
        snap(a.units[i].normal, e.units[i].normal);
        snap(a.units[i].heading, e.units[i].heading);
    }
    for (size_t i = 0; i < std::min(a.buildings.size(), e.buildings.size()); i++) {
        snap(a.buildings[i].normal, e.buildings[i].normal);
        snap(a.buildings[i].heading, e.buildings[i].heading);
        // If only one side has a rally point there is nothing to snap, and the comparison shows
        // the difference.
        if (a.buildings[i].rally && e.buildings[i].rally) snap(*a.buildings[i].rally, *e.buildings[i].rally);
    }
    for (size_t s = 0; s < 2; s++) {
        snap(a.factions[s].order_gate, e.factions[s].order_gate);
        snap(a.factions[s].order_rally, e.factions[s].order_rally);
        if (a.ai_commanders[s] && e.ai_commanders[s]) {
            // A commander has three home points and each of its colonies two points.
            for (size_t k = 0; k < 3; k++) snap(a.ai_commanders[s]->home_points[k], e.ai_commanders[s]->home_points[k]);
            auto& ac = a.ai_commanders[s]->colonies;
            const auto& ec = e.ai_commanders[s]->colonies;
            for (size_t k = 0; k < std::min(ac.size(), ec.size()); k++) {
                snap(ac[k].points[0], ec[k].points[0]);
                snap(ac[k].points[1], ec[k].points[1]);
            }
        }
    }
    if (a.hoppers && e.hoppers) {
        for (size_t i = 0; i < std::min(a.hoppers->size(), e.hoppers->size()); i++) {
            SavedHopper& h = (*a.hoppers)[i];
            const SavedHopper& x = (*e.hoppers)[i];
            snap(h.normal, x.normal);
            snap(h.flight_origin, x.flight_origin);
            snap(h.flight_target, x.flight_target);
            snap(h.heading, x.heading);
        }
    }
}

}  // namespace

// Checks the path in two halves. Encoding and decoding must be exact, while restoring may change
// the record only as expected_after_restore describes.
TEST(SaveRoundTrip, PlayedWorldComesBackAsTheSameRecord) {
    const Simulation played = played_world();
    SaveState first = played.save_state();
    first.name = "Round trip";
    ASSERT_LT(first.buildings.size(), played.buildings.size());  // the destroyed one is dropped
    ASSERT_LT(first.units.size(), played.units.size());
    // Without a commander for faction 1 the test would not cover commanders at all.
    ASSERT_TRUE(first.ai_commanders[1].has_value());
    // Assignments that must come back: a builder at its site, colonists of the main base.
    ASSERT_TRUE(std::any_of(first.units.begin(), first.units.end(), [](const SavedUnit& u) { return u.build_site >= 0; }));

    const std::vector<uint8_t> bytes = encode(first);
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "TSAVE009");
    auto decoded = decode(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, first);

    Simulation fresh = new_world();
    // The new world starts without buildings, so those found after the restore come from the
    // record.
    ASSERT_TRUE(fresh.buildings.empty());
    fresh.restore_from_save(*decoded);
    SaveState second = fresh.save_state();
    // The name was set by hand on the first record, so it is copied over, as is request_data; the
    // comparison is then about the restored world.
    second.name = first.name;
    second.request_data = first.request_data;

    // Needs the world after the restore, because its deposit list decides which references are
    // cleared.
    const SaveState expected = expected_after_restore(first, fresh);
    // Must come before the comparisons, which are exact.
    snap_vectors(second, expected);
    // Comparing part by part names the list that differs; the last line compares the whole record,
    // including fields without a line of their own.
    EXPECT_EQ(second.units, expected.units);
    EXPECT_EQ(second.buildings, expected.buildings);
    EXPECT_EQ(second.factions, expected.factions);
    EXPECT_EQ(second.depleted_cells, expected.depleted_cells);
    EXPECT_EQ(second.hoppers, expected.hoppers);
    EXPECT_EQ(second.aboard, expected.aboard);
    EXPECT_EQ(second.tow_hopper, expected.tow_hopper);
    EXPECT_EQ(second.ai_commanders, expected.ai_commanders);
    EXPECT_EQ(second, expected);
}

// The restoring side's mappings of the odd values the reader passes through unchanged.
TEST(SaveRoundTrip, OddValuesFromAFileAreMappedOnRestore) {
    SaveFile f = test::sample_save();
    f.buildings[0].kind = 200;
    (*f.hoppers)[0].passengers = {0, 99};
    f.units[0].isru_from = 5000;  // past the two saved buildings
    f.units[0].isru_to = -2;      // not a sentinel of the destination: cleared
    f.units[1].isru_from = -2;    // water from the stores: kept
    f.units[1].isru_to = 1;
    auto decoded = decode(encode(f));
    ASSERT_TRUE(decoded);

    Simulation sim = Simulation::create(0, 5, SITE);
    sim.restore_from_save(*decoded);

    ASSERT_EQ(sim.buildings.size(), 2u);
    EXPECT_EQ(sim.buildings[0].kind, BuildingKind::MainBase);
    // Counted from the end, so the check holds even if other units come before the three saved
    // ones.
    const size_t u0 = sim.units.size() - 3;
    ASSERT_EQ(sim.hoppers.size(), 1u);
    // Passenger 0 of the file now refers to the first restored unit, and 99, which names no saved
    // unit, is gone.
    EXPECT_EQ(sim.hoppers[0].passengers, std::vector<uint32_t>{static_cast<uint32_t>(u0)});
    EXPECT_EQ(sim.units.isru_from[u0], -1);
    EXPECT_EQ(sim.units.isru_to[u0], -1);
    EXPECT_EQ(sim.units.isru_from[u0 + 1], -2);
    EXPECT_EQ(sim.units.isru_to[u0 + 1], 1);
}

TEST(SaveRoundTrip, MutatedAndTruncatedSavesDecodeAndRestoreWithoutCrashing) {
    // Created once and copied in each round, which gives every restore the same untouched world.
    Simulation base = Simulation::create(0, 5, SITE);
    // Rounds alternate between two files, the small sample and the played world, so each gets 600
    // of the 1200.
    std::vector<std::vector<uint8_t>> valid = {encode(test::sample_save())};
    {
        // The block lets go of the large played record once it is encoded.
        SaveState played = played_world().save_state();
        valid.push_back(encode(played));
    }
    uint64_t state = 0x243F6A8885A308D3ull;
    auto next = [&state] {
        state += 0x9E3779B97F4A7C15ull;
        uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    };
    size_t restored = 0;
    for (int round = 0; round < 1200; round++) {
        std::vector<uint8_t> bytes = valid[static_cast<size_t>(round) % valid.size()];
        switch (next() % 4) {
            case 0:  // flip a few bytes
                // 1 to 8 changes, each with a nonzero XOR value.
                for (uint64_t k = 0, n = 1 + next() % 8; k < n; k++) {
                    bytes[next() % bytes.size()] ^= static_cast<uint8_t>(1 + next() % 255);
                }
                break;
            case 1:  // cut
                bytes.resize(next() % bytes.size());
                break;
            case 2: {  // a large little-endian value somewhere
                // Stops at size - 5, so the 4 bytes fit.
                const size_t at = next() % (bytes.size() - 4);
                const uint32_t v = static_cast<uint32_t>(next());
                std::memcpy(bytes.data() + at, &v, 4);
                break;
            }
            default:  // read as an older version, then flip a byte
                bytes[7] = static_cast<uint8_t>('1' + next() % 9);
                bytes[next() % bytes.size()] ^= static_cast<uint8_t>(next());
                break;
        }
        auto r = decode(bytes);
        // Only files that decode reach the restore, as in a real load.
        if (!r) continue;
        Simulation sim = base;
        sim.restore_from_save(*r);
        restored++;
        // The per-unit arrays and the damage list, which runs parallel to the buildings, must keep
        // matching lengths whatever the file held.
        ASSERT_TRUE(sim.units.consistent());
        ASSERT_EQ(sim.building_damage.size(), sim.buildings.size());
        for (const Hopper& h : sim.hoppers) {
            // Passengers are used as unit indices, so one past the end would read outside the
            // arrays.
            for (const uint32_t p : h.passengers) ASSERT_LT(p, sim.units.size());
        }
        for (size_t u = 0; u < sim.units.size(); u++) {
            // The size is cast to a signed type because -1 means no hopper; compared with an
            // unsigned size, -1 would turn into a huge number and fail. Only the upper bound is
            // checked, here and for the two fields below.
            ASSERT_LT(sim.units.tow_hopper[u], static_cast<int32_t>(sim.hoppers.size()));
            ASSERT_LT(sim.units.isru_from[u], static_cast<int32_t>(sim.buildings.size()));
            ASSERT_LT(sim.units.isru_to[u], static_cast<int32_t>(sim.buildings.size()));
        }
    }
    // Makes sure that some damaged files got as far as the restore.
    EXPECT_GT(restored, 0u);
}
