/*
 * Checks how building sites get their builders and how they grow into finished buildings. The
 * tests start from a world emptied of units and place sites and units at metre offsets from one
 * point on the unit sphere. assign_builders picks a unit and sets its build_site, ustatus and move
 * order; advance_construction then moves progress on by what that call settled. After shifting a
 * unit, a test therefore calls assign_builders again before it expects a change. Sites and units
 * are known by index, so the order in which they are added matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "core/log.h"
#include "simulation/simulation.h"

using namespace vesk;

namespace {

const DVec3 CONSTRUCTION_SITE = normalize(DVec3(0.3, 0.5, 0.8));
constexpr float CONSTRUCTION_DT = 1.0f / 30.0f;

// Offsets are metres along the ground. Dividing by R turns them into the angles offset_on_sphere
// takes, so the tests can be written with the same distances as the rules they check.
DVec3 construction_at(double east_m, double north_m = 0.0) {
    const TangentBasis b = tangent_basis(CONSTRUCTION_SITE);
    return offset_on_sphere(CONSTRUCTION_SITE, b.east, b.north, east_m / R, north_m / R);
}

Simulation construction_empty_world() {
    Simulation sim = Simulation::create(0, 5, glm::vec3(CONSTRUCTION_SITE));
    // Drops whatever units create may have put there, so the first unit spawned gets index 0 and
    // no stray unit can be drafted.
    sim.units = UnitColumns{};
    return sim;
}

// An idle unit standing at p.
size_t unit_at(Simulation& sim, uint8_t faction, const DVec3& p) {
    sim.spawn_unit(p, p, faction, 0.0);
    const size_t u = sim.units.size() - 1;
    // These fields are forced after the spawn so that the unit starts as a free candidate. A move
    // order left set would count as being under orders and keep it out of the draft.
    sim.units.normal[u] = p;
    sim.units.has_move[u] = 0;
    sim.units.state[u] = UNIT_IDLE;
    return u;
}

size_t construction_unit(Simulation& sim, uint8_t faction, double east_m, double north_m = 0.0) {
    return unit_at(sim, faction, construction_at(east_m, north_m));
}

// A site of the kind at the origin, under construction at the given progress.
size_t site(Simulation& sim, BuildingKind kind, uint8_t faction, float progress = 0.0f, double east_m = 0.0) {
    Building b = Building::create(kind, construction_at(east_m), tangent_basis(construction_at(east_m)).north, BuildingState::construction(progress));
    b.faction = faction;
    sim.add_building(b);
    // The new site is the last building, and its index stays good as long as nothing is removed
    // from the list.
    return sim.buildings.size() - 1;
}

// The stand point of site s of side f at angle phase (radius of the kind).
DVec3 stand_point(const DVec3& c, size_t s, size_t f, double phase, double radius_m) {
    // The angle is in radians. For site 0 of side 0 with phase 0 and a 9 m radius the point lies
    // due east, 9 + 2.4 = 11.4 m from the centre; normalize then brings it from the tangent plane
    // back onto the sphere.
    const double angle = static_cast<double>(s) * 1.7 + static_cast<double>(f) * 0.9 + phase;
    const TangentBasis b = tangent_basis(c);
    return normalize(c + (std::cos(angle) * b.east + std::sin(angle) * b.north) * ((radius_m + 2.4) / R));
}

}  // namespace

TEST(BuilderDraft, UnitsThatAreBusyAttackingOrUnderOrdersAreNeverDrafted) {
    struct Case {
        const char* name;
        void (*block)(Simulation&, size_t);
        // False means that block rules the near unit out and the draft must fall on the far one
        // instead.
        bool near_drafted;
    };
    // The busy cases bracket the limit at tick 500: busy until 501 still blocks, busy until 500 no
    // longer does. The attack cases use target 0 on purpose, because 0 is a valid index and a test
    // for non-zero would miss it.
    const Case cases[] = {
        {"free", [](Simulation&, size_t) {}, true},
        {"busy until a later tick", [](Simulation& s, size_t u) { s.units.busy_until[u] = s.tick + 1; }, false},
        {"busy until this tick", [](Simulation& s, size_t u) { s.units.busy_until[u] = s.tick; }, true},
        {"attacking a unit", [](Simulation& s, size_t u) { s.units.attack_unit[u] = 0; }, false},
        {"attacking a building", [](Simulation& s, size_t u) { s.units.attack_building[u] = 0; }, false},
        {"bare move order", [](Simulation& s, size_t u) { s.units.has_move[u] = 1; }, false},
        {"aboard a hopper", [](Simulation& s, size_t u) { s.units.aboard[u] = 1; }, false},
        {"dead", [](Simulation& s, size_t u) { s.units.state[u] = UNIT_DEAD; }, false},
        {"other side", [](Simulation& s, size_t u) { s.units.faction[u] = 1; }, false},
    };
    for (const Case& k : cases) {
        Simulation sim = construction_empty_world();
        sim.tick = 500;
        site(sim, BuildingKind::MainBase, 0);
        // The site takes one builder here, so the nearer unit wins when nothing blocks it, and the
        // farther one shows where the draft goes otherwise.
        const size_t near = construction_unit(sim, 0, 20.0);
        const size_t far = construction_unit(sim, 0, 40.0);
        k.block(sim, near);
        log::Capture cap;
        sim.assign_builders();
        const size_t drafted = k.near_drafted ? near : far;
        const size_t other = k.near_drafted ? far : near;
        // The value is the index of the site in the side's build_sites, with -1 for no site, so 0
        // is a real assignment.
        EXPECT_EQ(sim.units.build_site[drafted], 0) << k.name;
        EXPECT_EQ(sim.units.build_site[other], -1) << k.name;
        EXPECT_TRUE(cap.contains(fmt::format("Тессарина #{} (сторона 0) назначена строителем стройки #0", drafted)))
            << k.name;
    }
}

// Occupation counts before distance: a free unit 300 m away beats a miner at 10 m. With no free
// unit left the miner is taken off its deposit, while the unit with a bare move order is passed
// over in both worlds although it is the nearest.
TEST(BuilderDraft, AWorkingUnitIsDraftedOnlyWhenNoFreeOneExists) {
    Simulation sim = construction_empty_world();
    site(sim, BuildingKind::MainBase, 0);
    const size_t miner = construction_unit(sim, 0, 10.0);
    sim.units.gather_deposit[miner] = 0;
    const size_t walker = construction_unit(sim, 0, 5.0);
    sim.units.has_move[walker] = 1;
    const size_t free_far = construction_unit(sim, 0, 300.0);

    sim.assign_builders();
    EXPECT_EQ(sim.units.build_site[free_far], 0);
    EXPECT_EQ(sim.units.build_site[miner], -1);

    Simulation only_workers = construction_empty_world();
    site(only_workers, BuildingKind::MainBase, 0);
    const size_t m = construction_unit(only_workers, 0, 10.0);
    only_workers.units.gather_deposit[m] = 0;
    const size_t w = construction_unit(only_workers, 0, 5.0);
    only_workers.units.has_move[w] = 1;
    only_workers.assign_builders();
    EXPECT_EQ(only_workers.units.build_site[m], 0);
    EXPECT_EQ(only_workers.units.gather_deposit[m], -1);  // its task was cleared
    EXPECT_EQ(only_workers.units.build_site[w], -1);
}

// The one main base belongs to colony 7 and stands 100 m west of the site. A unit of colony 3 is
// refused at 80 m while one of colony 7 is taken from 150 m, so the home colony outweighs distance
// beyond the 60 m limit.
TEST(BuilderDraft, FarUnitsOfAnotherColonyStayHome) {
    Simulation sim = construction_empty_world();
    Building base = Building::create(BuildingKind::MainBase, construction_at(-100.0), construction_at(0.0), BuildingState::operational());
    base.colony_id = 7;
    sim.add_building(base);
    site(sim, BuildingKind::Reactor, 0);
    const size_t stranger = construction_unit(sim, 0, 80.0);
    sim.units.home_colony[stranger] = 3;
    const size_t local = construction_unit(sim, 0, 150.0);
    sim.units.home_colony[local] = 7;
    sim.assign_builders();
    EXPECT_EQ(sim.units.build_site[stranger], -1);
    EXPECT_EQ(sim.units.build_site[local], 0);

    // Within 60 m any colony's unit may build.
    Simulation near = construction_empty_world();
    near.add_building(base);
    site(near, BuildingKind::Reactor, 0);
    const size_t close = construction_unit(near, 0, 50.0);
    near.units.home_colony[close] = 3;
    near.assign_builders();
    EXPECT_EQ(near.units.build_site[close], 0);
}

// Follows one builder as it is moved by hand between calls, since each call judges it afresh by
// its position. Status 5 means it is still walking, first to the site centre and then to its stand
// point; status 6 means it has arrived and its move order is cleared.
TEST(BuilderDraft, BuilderWalksToTheSiteThenToItsStandPoint) {
    Simulation sim = construction_empty_world();
    site(sim, BuildingKind::MainBase, 0, 0.5f);
    const size_t u = construction_unit(sim, 0, 30.0);

    sim.assign_builders();
    EXPECT_EQ(sim.units.ustatus[u], 5);
    EXPECT_EQ(sim.units.has_move[u], 1);
    EXPECT_EQ(sim.units.move_target[u], sim.factions[0].build_sites[0]);
    EXPECT_EQ(sim.factions[0].build_site_ready, std::vector<uint8_t>{0});

    // Within radius 9 m + 4.5 m: ready, and sent to the stand point of the fourth sixth.
    sim.units.normal[u] = construction_at(13.0);
    sim.assign_builders();
    EXPECT_EQ(sim.factions[0].build_site_ready, std::vector<uint8_t>{1});
    // Progress 0.5 gives floor(0.5 × 6) = 3, hence a phase of three steps of 2.399963 rad. The
    // stand point therefore changes as the building grows.
    const DVec3 stand = stand_point(sim.factions[0].build_sites[0], 0, 0, 3.0 * 2.399963, 9.0);
    EXPECT_EQ(sim.units.ustatus[u], 5);
    EXPECT_EQ(sim.units.has_move[u], 1);
    // The tolerance is a length on the unit sphere. The helper works the point out separately, so
    // the last bits may differ.
    EXPECT_LT(glm::length(sim.units.move_target[u] - stand), 1e-12);

    sim.units.normal[u] = stand;
    sim.assign_builders();
    EXPECT_EQ(sim.units.ustatus[u], 6);
    EXPECT_EQ(sim.units.has_move[u], 0);
    EXPECT_EQ(sim.units.move_target[u], stand);
}

TEST(Construction, ProgressGrowsByDtOverBuildTimeOnlyWhileAttended) {
    Simulation sim = construction_empty_world();
    const size_t b = site(sim, BuildingKind::MainBase, 0);
    const size_t u = construction_unit(sim, 0, 300.0);
    sim.assign_builders();
    sim.advance_construction(CONSTRUCTION_DT);
    EXPECT_EQ(sim.buildings[b].state.progress, 0.0f);  // the builder is still walking

    // At progress 0 the phase is 0, so this is exactly where the builder has to stand.
    // assign_builders must see it there before progress can grow; one tick then adds (1/30) / 12,
    // about 0.0028.
    sim.units.normal[u] = stand_point(sim.factions[0].build_sites[0], 0, 0, 0.0, 9.0);
    sim.assign_builders();
    sim.advance_construction(CONSTRUCTION_DT);
    EXPECT_EQ(sim.buildings[b].state.progress, 0.0f + CONSTRUCTION_DT / 12.0f);
}

// The world holds no units, so growth can come only from the exemption for side 1 while
// second_side_active is 0. The reactor of side 0 shows that the exemption does not reach the other
// side.
TEST(Construction, AnUnmanagedSideOneBuildsWithoutBuilders) {
    for (const bool second_side : {false, true}) {
        Simulation sim = construction_empty_world();
        sim.second_side_active = second_side ? 1 : 0;
        const size_t b = site(sim, BuildingKind::Warehouse, 1);
        const size_t own = site(sim, BuildingKind::Reactor, 0, 0.0f, 200.0);
        sim.assign_builders();
        sim.advance_construction(CONSTRUCTION_DT);
        EXPECT_EQ(sim.buildings[b].state.progress, second_side ? 0.0f : CONSTRUCTION_DT / 9.0f) << second_side;
        EXPECT_EQ(sim.buildings[own].state.progress, 0.0f);
    }
}

TEST(Construction, TheStepAdvancesSitesByItsOwnDt) {
    // A step of a quarter second: the unmanaged side-1 warehouse (9 s) gains 0.25 / 9.
    Simulation sim = construction_empty_world();
    // second_side_active stays as create left it; the expected gain, about 0.028, depends on that
    // being the inactive state.
    const size_t b = site(sim, BuildingKind::Warehouse, 1);
    sim.step(0.25f);
    EXPECT_EQ(sim.buildings[b].state.progress, 0.25f / 9.0f);
}

TEST(Construction, AFinishedMainBaseFoundsAColonyForNearbyUnits) {
    Simulation sim = construction_empty_world();
    sim.tick = 777;
    sim.next_colony_id = 4;
    // One tick is enough to finish it: 0.999 + (1/30) / 12 is about 1.0018. The builder's phase
    // below follows from floor(0.999 × 6) = 5.
    const size_t b = site(sim, BuildingKind::MainBase, 0, 0.999f);
    const size_t builder = unit_at(sim, 0, stand_point(construction_at(0.0), 0, 0, 5.0 * 2.399963, 9.0));
    // 190 m and 210 m lie on either side of the joining distance. The enemy is well inside it and
    // must still be left out.
    const size_t near = construction_unit(sim, 0, 0.0, 190.0);
    const size_t far = construction_unit(sim, 0, 0.0, 210.0);
    const size_t enemy = construction_unit(sim, 1, 0.0, -50.0);
    sim.units.home_colony[far] = 2;

    log::Capture cap;
    sim.assign_builders();
    ASSERT_EQ(sim.units.build_site[builder], 0);
    sim.advance_construction(CONSTRUCTION_DT);

    EXPECT_TRUE(sim.buildings[b].state.is_operational());
    EXPECT_TRUE(cap.contains("СТРОЙКА: здание стороны 0 достроено (Operational, тик 777)"));
    // The counter is raised first and then handed out, so 4 becomes 5 and the base gets 5. A
    // counter starting at 0 thus gives 1 as its first id.
    EXPECT_EQ(sim.next_colony_id, 5u);
    EXPECT_EQ(sim.buildings[b].colony_id, 5u);
    EXPECT_EQ(sim.units.home_colony[builder], 5u);
    EXPECT_EQ(sim.units.home_colony[near], 5u);
    EXPECT_EQ(sim.units.home_colony[far], 2u);
    EXPECT_EQ(sim.units.home_colony[enemy], 0u);
    // The derived state follows: the site is gone and the base is a colony.
    EXPECT_TRUE(sim.factions[0].build_sites.empty());
    // Nothing else runs between the advance and these checks, so advance_construction itself has
    // to refresh the derived lists.
    EXPECT_EQ(sim.factions[0].colony_centres.size(), 1u);
}

// The base belongs to the inactive side 1 and starts at 0.9999, so a single advance completes it
// without a builder. Its id 9 must survive and the counter must stay untouched, since founding
// again would replace the id.
TEST(Construction, AMainBaseWithAColonyIdFoundsNothing) {
    Simulation sim = construction_empty_world();
    sim.second_side_active = 0;
    Building base = Building::create(BuildingKind::MainBase, construction_at(0.0), construction_at(10.0), BuildingState::construction(0.9999f));
    base.faction = 1;
    base.colony_id = 9;
    sim.add_building(base);
    sim.advance_construction(CONSTRUCTION_DT);
    EXPECT_TRUE(sim.buildings[0].state.is_operational());
    EXPECT_EQ(sim.buildings[0].colony_id, 9u);
    EXPECT_EQ(sim.next_colony_id, 0u);
}

// One call has to do both steps: release the dead unit and give the site to the next one. If the
// dead unit kept its build_site, the site would go on looking staffed.
TEST(Construction, DeadBuildersLetGoOfTheirSite) {
    Simulation sim = construction_empty_world();
    site(sim, BuildingKind::MainBase, 0);
    const size_t first = construction_unit(sim, 0, 10.0);
    const size_t second = construction_unit(sim, 0, 20.0);
    sim.assign_builders();
    ASSERT_EQ(sim.units.build_site[first], 0);
    sim.units.state[first] = UNIT_DEAD;
    sim.assign_builders();
    EXPECT_EQ(sim.units.build_site[first], -1);
    EXPECT_EQ(sim.units.build_site[second], 0);
}
