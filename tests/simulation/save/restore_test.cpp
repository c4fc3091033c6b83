/*
 * Checks how restore_from_save merges a save into a world that already exists. Units already there
 * stay in the columns as dead entries and saved ones are appended, so references inside the save
 * (passengers, build sites) have to be shifted to their new places. Buildings are appended too,
 * which is why the tests find restored records by counting back from the end. The other tests
 * cover repairing colony ids, regrowing deposits, rebuilding derived values such as legs, nose and
 * camera, and clearing references or vectors that cannot be used.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "core/log.h"
#include "simulation/production/deposit_list.h"
#include "simulation/simulation.h"

using namespace vesk;

namespace {

const glm::vec3 RESTORE_SITE{0.3f, 0.5f, 0.8f};

// Places things in metres east and north of the direction passed to Simulation::create. The order
// of the members matters: tb is computed from c.
struct Frame {
    DVec3 c = normalize(DVec3(RESTORE_SITE));
    TangentBasis tb = tangent_basis(c);
    DVec3 at(double east_m, double north_m = 0.0) const {
        // Dividing by R turns metres on the ground into angles on the unit sphere.
        return offset_on_sphere(c, tb.east, tb.north, east_m / R, north_m / R);
    }
};

SavedUnit restore_unit_at(const DVec3& p, uint8_t faction = 0) {
    SavedUnit u;
    u.normal = p;
    u.heading = tangent_basis(p).north;
    // Not full health, so a restored value can be told from a fresh unit's 100.
    u.health = 80.0f;
    u.faction = faction;
    return u;
}

SavedBuilding building_at(const DVec3& p, BuildingKind kind, uint32_t colony_id, uint8_t faction = 0) {
    SavedBuilding b;
    b.normal = p;
    b.heading = tangent_basis(p).north;
    b.kind = static_cast<uint8_t>(kind);
    b.colony_id = colony_id;
    b.health = 500.0f;
    // Progress 1 means finished; tests that need a construction site lower it afterwards.
    b.progress = 1.0f;
    b.faction = faction;
    return b;
}

size_t restore_count_lines(const log::Capture& cap, const std::string& needle) {
    size_t n = 0;
    for (const std::string& l : cap.lines()) n += l.find(needle) != std::string::npos ? 1 : 0;
    return n;
}

}  // namespace

// Five units are in the world, so saved units 0 to 2 land at 5 to 7, and saved passenger 1 becomes
// 1 + 5 = 6.
TEST(Restore, SavedUnitsFollowTheKilledOnesAndPassengersPointAtThem) {
    Frame f;
    Simulation sim = Simulation::create(0, 11, RESTORE_SITE);
    while (sim.units.size() < 5) sim.spawn_unit(f.c, f.c, 0, 10.0);
    SaveState save;
    for (int k = 0; k < 3; k++) save.units.push_back(restore_unit_at(f.at(10.0 * k)));
    SavedHopper h;
    h.normal = f.c;
    h.heading = f.tb.north;
    h.passengers = {1};
    save.hoppers = std::vector<SavedHopper>{h};
    save.aboard = std::vector<uint8_t>{0, 1, 0};
    save.tow_hopper = std::vector<int32_t>{-1, -1, -1};

    sim.restore_from_save(save);

    ASSERT_EQ(sim.units.size(), 8u);
    // The old entries must also let go of hoppers, or a dead unit could still count as aboard or
    // towing.
    for (size_t u = 0; u < 5; u++) {
        EXPECT_EQ(sim.units.state[u], UNIT_DEAD);
        EXPECT_EQ(sim.units.health[u], 0.0f);
        EXPECT_EQ(sim.units.aboard[u], 0);
        EXPECT_EQ(sim.units.tow_hopper[u], -1);
    }
    for (size_t u = 5; u < 8; u++) {
        EXPECT_EQ(sim.units.state[u], UNIT_IDLE);
        EXPECT_EQ(sim.units.has_move[u], 0);
        EXPECT_EQ(sim.units.health[u], 80.0f);
        EXPECT_LT(glm::length(sim.units.normal[u] - save.units[u - 5].normal), 1e-12);
        // The target is the unit's own position, so it has nowhere to walk after loading.
        EXPECT_EQ(sim.units.move_target[u], sim.units.normal[u]);
    }
    ASSERT_EQ(sim.hoppers.size(), 1u);
    EXPECT_EQ(sim.hoppers[0].passengers, std::vector<uint32_t>{6});
    EXPECT_EQ(sim.units.aboard[6], 1);
}

// Two bases share id 3. The first keeps it, and the second gets one more than the highest id in
// the save, 7 + 1 = 8. Units are then assigned to a base within 400 m, whatever colony they were
// saved with.
TEST(Restore, DuplicateColonyIdsGetFreshOnesAndNearbyUnitsFollow) {
    Frame f;
    Simulation sim = Simulation::create(0, 11, RESTORE_SITE);
    SaveState save;
    save.buildings.push_back(building_at(f.at(0.0), BuildingKind::MainBase, 3));
    save.buildings.push_back(building_at(f.at(3000.0), BuildingKind::MainBase, 3));
    save.buildings.push_back(building_at(f.at(-3000.0), BuildingKind::Warehouse, 7));
    SavedUnit near_second = restore_unit_at(f.at(3100.0));  // 100 m from the second base
    near_second.home_colony = 3;
    SavedUnit far_away = restore_unit_at(f.at(0.0, 5000.0));  // farther than 400 m from every base
    far_away.home_colony = 5;
    // Saved without a colony id; 200 m from the first base is near enough to be given id 3.
    SavedUnit near_first = restore_unit_at(f.at(-200.0));
    save.units = {near_second, far_away, near_first};

    log::Capture cap;
    sim.restore_from_save(save);

    // The three saved buildings are at the end of the list, in the order of the save.
    const size_t first = sim.buildings.size() - 3;
    EXPECT_EQ(sim.buildings[first].colony_id, 3u);
    EXPECT_EQ(sim.buildings[first + 1].colony_id, 8u);
    EXPECT_EQ(sim.buildings[first + 2].colony_id, 7u);
    // Holds the highest id in use, not the next free one.
    EXPECT_EQ(sim.next_colony_id, 8u);
    EXPECT_EQ(restore_count_lines(cap, "ЗАГРУЗКА: 1 штабов имели ДУБЛИРУЮЩИЕСЯ id колоний (баг прежних сейвов) — розданы "
                               "свежие id, жители переприписаны по близости"),
              1u);
    const size_t u0 = sim.units.size() - 3;
    EXPECT_EQ(sim.units.home_colony[u0], 8u);
    // Out of reach of both bases, so the saved 5 stays even though no building here has that id.
    EXPECT_EQ(sim.units.home_colony[u0 + 1], 5u);
    EXPECT_EQ(sim.units.home_colony[u0 + 2], 3u);
}

TEST(Restore, NoDuplicateLineWhenIdsAreDistinct) {
    Frame f;
    Simulation sim = Simulation::create(0, 11, RESTORE_SITE);
    SaveState save;
    save.buildings.push_back(building_at(f.at(0.0), BuildingKind::MainBase, 3));
    save.buildings.push_back(building_at(f.at(3000.0), BuildingKind::MainBase, 4));
    log::Capture cap;
    sim.restore_from_save(save);
    EXPECT_EQ(restore_count_lines(cap, "ДУБЛИРУЮЩИЕСЯ"), 0u);
    // With no id handed out the counter still rises to the highest one loaded, so a later colony
    // cannot repeat it.
    EXPECT_EQ(sim.next_colony_id, 4u);
}

// The time between digging at 1000 and the saved tick 1600 is credited on loading. Of the three
// deposits, one regrows freely, one reaches its max and one has no entry in the save.
TEST(Restore, DepletedCellsRegrowUpToTheSavedTick) {
    Simulation sim = Simulation::create(0, 11, RESTORE_SITE);
    Deposit d;
    d.cell = {12, -4};
    d.max = 100.0f;
    d.amount = 100.0f;
    Deposit capped = d;
    capped.cell = {13, -4};
    capped.max = 20.0f;
    Deposit untouched = d;
    untouched.cell = {14, -4};
    untouched.amount = 55.0f;
    sim.deposits = {d, capped, untouched};
    const uint64_t version = sim.deposits_version;
    SaveState save;
    save.tick = 1600;
    save.depleted_cells = {{{12, -4}, 10.0f, 1000}, {{13, -4}, 10.0f, 1000}};

    sim.restore_from_save(save);

    EXPECT_FLOAT_EQ(sim.deposits[0].amount, 26.0f);  // 10 + 600 x 0.8 / 30
    EXPECT_EQ(sim.deposits[1].amount, 20.0f);        // at most its max
    // Without an entry the amount is left as it was; regrow_deposits would have filled it.
    EXPECT_EQ(sim.deposits[2].amount, 55.0f);
    // Raised once for the whole restore, not once per deposit.
    EXPECT_EQ(sim.deposits_version, version + 1);
    EXPECT_EQ(sim.tick, 1600u);
    ASSERT_EQ(sim.depleted_cells.size(), 2u);
    // The entry keeps its original tick and amount. Later regrowth is worked out from the same
    // starting point, so the 600 ticks are not counted twice.
    EXPECT_EQ(sim.depleted_cells.at({12, -4}).tick, 1000u);
}

// Matching the full text fixes the order and wording of the summary as well as its numbers.
TEST(Restore, FinalLineCountsSavedRecordsAndTheWorldsHoppers) {
    Frame f;
    Simulation sim = Simulation::create(0, 11, RESTORE_SITE);
    SaveState save;
    save.tick = 4321;
    save.war = 1;
    save.units = {restore_unit_at(f.at(0.0)), restore_unit_at(f.at(5.0))};
    save.buildings = {building_at(f.at(200.0), BuildingKind::Reactor, 0)};
    SavedHopper h;
    h.normal = f.c;
    save.hoppers = std::vector<SavedHopper>{h, h, h};
    log::Capture cap;
    sim.restore_from_save(save);
    EXPECT_EQ(restore_count_lines(cap, "ЗАГРУЗКА: тик 4321 · юнитов 2 · зданий 1 · хопперов 3 · война true"), 1u);
    EXPECT_EQ(sim.war, 1);
}

TEST(Restore, BuildingStateKindAndVectors) {
    Frame f;
    Simulation sim = Simulation::create(0, 11, RESTORE_SITE);
    struct Case {
        float progress;
        uint8_t kind;
        bool operational;
        BuildingKind expected_kind;
    };
    // A building at 0.999 is still under construction; the ones at 1.0 are operational. Kind 200
    // names no building and becomes MainBase.
    const std::vector<Case> cases = {
        {0.999f, 2, false, BuildingKind::Extractor},
        {1.0f, 5, true, BuildingKind::Warehouse},
        {1.0f, 12, true, BuildingKind::MainBase},
        {1.0f, 200, true, BuildingKind::MainBase},
        {1.0f, 10, true, BuildingKind::Sabatier},
    };
    SaveState save;
    for (size_t i = 0; i < cases.size(); i++) {
        // Normals of length 2 and rally points of length 3 have to come back as unit vectors.
        SavedBuilding b = building_at(2.0 * f.at(300.0 * static_cast<double>(i)), BuildingKind::MainBase, 0);
        b.kind = cases[i].kind;
        b.progress = cases[i].progress;
        b.rally = 3.0 * f.at(0.0, 50.0);
        save.buildings.push_back(b);
    }
    sim.restore_from_save(save);
    const size_t first = sim.buildings.size() - cases.size();
    for (size_t i = 0; i < cases.size(); i++) {
        const Building& b = sim.buildings[first + i];
        SCOPED_TRACE(i);
        EXPECT_EQ(b.kind, cases[i].expected_kind);
        EXPECT_EQ(b.state.is_operational(), cases[i].operational);
        if (!cases[i].operational) {
            // The saved progress is kept exactly, neither rounded up to finished nor started over.
            EXPECT_EQ(b.state.progress, 0.999f);
        }
        EXPECT_NEAR(glm::length(b.normal), 1.0, 1e-12);
        ASSERT_TRUE(b.rally.has_value());
        EXPECT_NEAR(glm::length(*b.rally), 1.0, 1e-12);
        EXPECT_EQ(b.order_progress, 0.0f);
    }
    // Damage is stored in a list parallel to the buildings, so both must grow together.
    EXPECT_EQ(sim.building_damage.size(), sim.buildings.size());
}

// Three hoppers that differ only in state, which shows that legs and nose are derived from it:
// legs in for the flying one, legs out and nose straight up for the parked one.
TEST(Restore, HoppersComeBackWithLegsAndWreckNose) {
    Frame f;
    Simulation sim = Simulation::create(0, 11, RESTORE_SITE);
    SaveState save;
    SavedHopper flying;
    flying.normal = f.c;
    flying.heading = f.tb.north;
    flying.state = static_cast<uint8_t>(HopperState::AutoFlight);
    flying.flight_elapsed_s = 12.5;
    SavedHopper wreck = flying;
    wreck.state = static_cast<uint8_t>(HopperState::Crashed);
    SavedHopper parked = flying;
    parked.state = static_cast<uint8_t>(HopperState::Parked);
    save.hoppers = std::vector<SavedHopper>{flying, wreck, parked};
    sim.restore_from_save(save);
    ASSERT_EQ(sim.hoppers.size(), 3u);
    EXPECT_EQ(sim.hoppers[0].legs, 0.0f);
    EXPECT_EQ(sim.hoppers[0].flight_elapsed_s, 12.5);
    EXPECT_EQ(sim.hoppers[2].legs, 1.0f);
    EXPECT_EQ(sim.hoppers[2].nose, sim.hoppers[2].normal);
    // The wreck lies along its heading with the nose raised: 0.985 and 0.174 are about the cosine
    // and sine of 10 degrees.
    const DVec3 expected_nose = normalize(0.985 * f.tb.north + 0.174 * f.c);
    EXPECT_LT(glm::length(sim.hoppers[1].nose - expected_nose), 1e-9);
}

TEST(Restore, CommanderPartsRebuildTheSideAndItsCamera) {
    Frame f;
    Simulation sim = Simulation::create(0, 11, RESTORE_SITE);
    SaveState save;
    save.tick = 900;
    SavedAiCommander part;
    // The third point is five times too long and 1000 m away from the others, so the camera check
    // below shows both which point is used and that it is normalised.
    part.home_points = {f.c, f.c, 5.0 * f.at(1000.0)};
    part.temper = 1.3f;
    save.ai_commanders[1] = part;
    sim.restore_from_save(save);
    ASSERT_TRUE(sim.ai_commanders[1].has_value());
    EXPECT_FALSE(sim.ai_commanders[0].has_value());
    EXPECT_EQ(sim.second_side_active, 1);
    const AiLookCamera& cam = sim.ai_cameras[1];
    // Zero and not the saved tick 900, so the camera counts as settled since the beginning.
    EXPECT_EQ(cam.settled_since_tick, std::optional<uint64_t>(0));
    EXPECT_LT(glm::length(cam.focus - f.at(1000.0)), 1e-12);
    // Focus and target agree, as do the two altitudes below, so the camera has no movement left to
    // finish after loading.
    EXPECT_EQ(cam.focus, cam.target);
    EXPECT_EQ(cam.altitude_m, 14000.0);
    EXPECT_EQ(cam.target_altitude_m, 14000.0);
}

// A save is outside input: every odd value maps to something the world can use.
TEST(Restore, OutOfRangeReferencesAreDroppedOrCleared) {
    Frame f;
    Simulation sim = Simulation::create(0, 11, RESTORE_SITE);
    SaveState save;
    SavedBuilding odd_kind = building_at(f.at(0.0), BuildingKind::MainBase, 1);
    // Replaces the kind chosen by building_at with a number no building has.
    odd_kind.kind = 200;
    save.buildings = {odd_kind};
    SavedUnit water_carrier = restore_unit_at(f.at(20.0));
    // Negative but meaningful, so a check that drops everything below zero would lose this trip.
    water_carrier.isru_from = -2;  // water from the colony stores
    water_carrier.isru_to = 0;
    water_carrier.job_kind = 9;
    water_carrier.job_target = -2;
    // Its indices lie past the end of the lists they refer to, and are expected back as -1.
    SavedUnit past_end = restore_unit_at(f.at(30.0));
    past_end.isru_from = 5;
    past_end.isru_to = 1 << 30;
    past_end.job_kind = 10;
    past_end.job_target = 7;
    past_end.workshop_shift = 40;
    past_end.fuel_slot = 3;
    past_end.build_site = 9;
    past_end.gather_deposit = 1 << 20;
    SavedUnit odd_job = restore_unit_at(f.at(40.0));
    odd_job.job_kind = 1;  // fetch at a colony store: the one colony exists
    odd_job.job_target = 0;
    // Points at a fourth colony store while the save has one base; the unit stays but loses its
    // target.
    SavedUnit past_colony = restore_unit_at(f.at(50.0));
    past_colony.job_kind = 5;
    past_colony.job_target = 3;
    save.units = {water_carrier, past_end, odd_job, past_colony};
    SavedHopper h;
    h.normal = f.c;
    // With four saved units 0 and 3 are valid, 4 is just past the end and 99 far beyond it.
    h.passengers = {0, 4, 99, 3};
    h.state = 77;
    save.hoppers = std::vector<SavedHopper>{h};
    save.aboard = std::vector<uint8_t>{1, 0};  // shorter than the units: the rest keep theirs
    // Longer than the units, so the last two entries belong to nobody. With one hopper 0 is a
    // valid reference, while 1 and -5 must turn into -1.
    save.tow_hopper = std::vector<int32_t>{0, 1, -5, 0, 0, 0};

    sim.restore_from_save(save);

    EXPECT_EQ(sim.buildings.back().kind, BuildingKind::MainBase);
    const size_t u0 = sim.units.size() - 4;
    EXPECT_EQ(sim.units.isru_from[u0], -2);
    EXPECT_EQ(sim.units.isru_to[u0], 0);
    EXPECT_EQ(sim.units.job_target[u0], -2);
    EXPECT_EQ(sim.units.isru_from[u0 + 1], -1);
    EXPECT_EQ(sim.units.isru_to[u0 + 1], -1);
    EXPECT_EQ(sim.units.job_target[u0 + 1], -1);
    EXPECT_EQ(sim.units.workshop_shift[u0 + 1], -1);
    EXPECT_EQ(sim.units.fuel_slot[u0 + 1], -1);
    EXPECT_EQ(sim.units.build_site[u0 + 1], -1);
    EXPECT_EQ(sim.units.gather_deposit[u0 + 1], -1);
    EXPECT_EQ(sim.units.job_target[u0 + 2], 0);
    EXPECT_EQ(sim.units.job_target[u0 + 3], -1);
    ASSERT_EQ(sim.hoppers.size(), 1u);
    // The two valid passengers keep their order and are shifted by u0; the others are dropped
    // without leaving gaps.
    EXPECT_EQ(sim.hoppers[0].passengers, (std::vector<uint32_t>{static_cast<uint32_t>(u0), static_cast<uint32_t>(u0 + 3)}));
    EXPECT_EQ(sim.hoppers[0].state, HopperState::Parked);
    EXPECT_EQ(sim.units.aboard[u0], 1);
    EXPECT_EQ(sim.units.tow_hopper[u0], 0);
    EXPECT_EQ(sim.units.tow_hopper[u0 + 1], -1);
    EXPECT_EQ(sim.units.tow_hopper[u0 + 2], -1);
    EXPECT_EQ(sim.units.tow_hopper[u0 + 3], 0);
}

// The refreshes of the restore rebuild the site lists; the saved builders must still stand
// at their own sites, which follow the sites the world already had.
TEST(Restore, BuildersKeepTheirSitesBehindTheWorldsOwn) {
    Frame f;
    Simulation sim = Simulation::create(0, 11, RESTORE_SITE);
    // The world's own site takes index 0, so the saved sites have to move up by one.
    sim.add_building(Building::create(BuildingKind::Reactor, f.at(-500.0), f.tb.north, BuildingState::construction(0.3f)));
    ASSERT_EQ(sim.factions[0].build_sites.size(), 1u);
    SaveState save;
    SavedBuilding first_site = building_at(f.at(300.0), BuildingKind::Fabricator, 0);
    first_site.progress = 0.5f;
    SavedBuilding second_site = building_at(f.at(600.0), BuildingKind::Warehouse, 0);
    second_site.progress = 0.25f;
    second_site.heading = f.tb.north;  // not quite tangent 600 m from the centre
    // The finished MainBase is no construction site and is not counted: the Fabricator is saved
    // site 0 and the Warehouse saved site 1.
    save.buildings = {building_at(f.at(0.0), BuildingKind::MainBase, 1), first_site, second_site};
    // The builders are saved in the opposite order to their sites, so handing out sites by unit
    // order would be noticed.
    SavedUnit second_builder = restore_unit_at(f.at(590.0));
    second_builder.build_site = 1;
    SavedUnit first_builder = restore_unit_at(f.at(290.0));
    first_builder.build_site = 0;
    SavedUnit past_sites = restore_unit_at(f.at(10.0));
    // One past the two saved sites. Shifted without a check it would become 3, outside the list of
    // three.
    past_sites.build_site = 2;
    save.units = {second_builder, first_builder, past_sites};

    sim.restore_from_save(save);

    const DVec3 heading = sim.buildings.back().heading;
    EXPECT_LT(glm::length(heading - f.tb.north), 1e-12);  // normalised as saved, not re-aimed
    ASSERT_EQ(sim.factions[0].build_sites.size(), 3u);
    const size_t u0 = sim.units.size() - 3;
    // Saved site 1 becomes 1 + 1 = 2, and saved site 0 below becomes 1.
    EXPECT_EQ(sim.units.build_site[u0], 2);
    EXPECT_EQ(sim.units.build_site[u0 + 1], 1);
    EXPECT_EQ(sim.units.build_site[u0 + 2], -1);
}

// Dividing a zero vector by its length gives NaN. Unit, building and hopper must come back with
// unit vectors all the same, whatever direction those take.
TEST(Restore, VectorsThatCannotBeNormalisedKeepUsableValues) {
    Simulation sim = Simulation::create(0, 11, RESTORE_SITE);
    SaveState save;
    SavedUnit u;
    u.normal = {0.0, 0.0, 0.0};
    u.heading = {0.0, 0.0, 0.0};
    save.units = {u};
    SavedBuilding b;
    b.normal = {0.0, 0.0, 0.0};
    b.heading = {0.0, 0.0, 0.0};
    b.rally = DVec3{0.0, 0.0, 0.0};
    b.health = 10.0f;
    save.buildings = {b};
    SavedHopper h;
    h.normal = {0.0, 0.0, 0.0};
    h.heading = {0.0, 0.0, 0.0};
    // A wreck's nose is computed from its normal and heading, so with both at zero it depends on
    // their replacements.
    h.state = static_cast<uint8_t>(HopperState::Crashed);
    save.hoppers = std::vector<SavedHopper>{h};
    // Not zero, but its square underflows to 0, so a test against the zero vector would miss it.
    save.factions[0].order_gate = {1e-320, 0.0, 0.0};
    // Kept from before the restore: an unusable gate in the save must leave this one in place.
    const DVec3 gate = sim.factions[0].order_gate;

    sim.restore_from_save(save);

    const size_t last = sim.units.size() - 1;
    EXPECT_NEAR(glm::length(sim.units.normal[last]), 1.0, 1e-12);
    EXPECT_NEAR(glm::length(sim.units.heading[last]), 1.0, 1e-12);
    EXPECT_NEAR(glm::length(sim.buildings.back().normal), 1.0, 1e-12);
    EXPECT_NEAR(glm::length(sim.buildings.back().heading), 1.0, 1e-12);
    EXPECT_NEAR(glm::length(sim.hoppers[0].nose), 1.0, 1e-12);
    EXPECT_EQ(sim.factions[0].order_gate, gate);
}
