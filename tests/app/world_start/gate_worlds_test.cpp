/*
 * Checks the test colonies that environment switches order at startup. gate_world_flags reads the
 * switches into flags, or gives nothing; gate_world_orders turns flags, a focus direction and a
 * SiteContext into a list of commands, a log line and a memory of the sites. Most cases inspect
 * that list without running it, picking out one command type at a time. The last case applies the
 * orders to real Simulation worlds and compares the number of buildings laid with the number
 * ordered.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "app/world_start/gate_worlds.h"
#include "core/env.h"
#include "simulation/simulation.h"
#include "terrain/terrain.h"

using namespace vesk;
using namespace vesk::app;

namespace {

// Positions on the globe are unit vectors, hence the normalize.
const DVec3 GATE_WORLDS_FOCUS = glm::normalize(DVec3(0.3, 0.5, 0.8));

// Declare it before a test's own Override; declared after, it would unset the switch under test
// again.
struct Quiet {
    // Every gate-world switch off, so that each case sets only its own.
    env::Override vars[10] = {{"VESK_FACTORYUI", std::nullopt}, {"VESK_ISRUTEST", std::nullopt},
                              {"VESK_PORTWATCH", std::nullopt}, {"VESK_FUELTEST", std::nullopt},
                              {"VESK_BUILDPADTEST", std::nullopt}, {"VESK_SAVETEST", std::nullopt},
                              {"VESK_CEXDEMO", std::nullopt}, {"VESK_WORKSHOPTEST", std::nullopt},
                              {"VESK_GATESTAND", std::nullopt}, {"VESK_HOPFP", std::nullopt}};
};

// Keeps the order of the command list, so an index into the result means the nth order of that
// type.
template <class T>
std::vector<T> all_of(const std::vector<Command>& cmds) {
    std::vector<T> out;
    for (const Command& c : cmds)
        if (const T* t = std::get_if<T>(&c)) out.push_back(*t);
    return out;
}

GateWorldOrders orders_for(const GateWorldFlags& f) {
    // Static because the context holds only a pointer to the terrain; it also means the flat
    // terrain is built once for all cases.
    static const Terrain flat = Terrain::flat_terrain();
    SiteContext ctx{3389500.0, &flat, {}, 42};
    return gate_world_orders(ctx, GATE_WORLDS_FOCUS, f);
}

// Ground distance between two unit vectors: the chord gives the angle as 2·asin(chord / 2), which
// is then multiplied by the radius used in orders_for. For 72 m the angle is about 2.1e-5, where a
// cosine would differ from 1 by only about 2e-10 and lose precision. The min keeps rounding from
// pushing the argument above 1, where asin returns NaN.
double gate_worlds_ground_m(const DVec3& a, const DVec3& b) { return 2.0 * std::asin(std::min(glm::length(a - b) / 2.0, 1.0)) * 3389500.0; }

}  // namespace

TEST(GateWorlds, NoSwitchNoGateWorld) {
    Quiet q;
    // The argument is true for a fresh world and false while a loaded game is pending.
    EXPECT_FALSE(gate_world_flags(true).has_value());
}

TEST(GateWorlds, WorkshopTestAloneOrdersSixBuildingsOnThe72MetreLayout) {
    Quiet q;
    env::Override on("VESK_WORKSHOPTEST", "1");
    const auto f = gate_world_flags(true);
    ASSERT_TRUE(f.has_value());
    EXPECT_FALSE(f->full);
    const GateWorldOrders o = orders_for(*f);
    const auto grant = all_of<cmd::GrantResources>(o.commands);
    ASSERT_EQ(grant.size(), 1u);
    EXPECT_EQ(grant[0].metal, 1000.0f);
    EXPECT_EQ(grant[0].regolith, 1000.0f);
    EXPECT_EQ(grant[0].water, 0.0f);
    const auto spawn = all_of<cmd::DebugSpawn>(o.commands);
    ASSERT_EQ(spawn.size(), 1u);
    EXPECT_EQ(spawn[0].count, 11u);
    const auto places = all_of<cmd::PlaceBuilding>(o.commands);
    // Later checks index this list, so a wrong count has to stop the test here.
    ASSERT_EQ(places.size(), 6u);
    const BuildingKind kinds[] = {BuildingKind::MainBase, BuildingKind::Warehouse, BuildingKind::Fabricator,
                                  BuildingKind::TessFactory, BuildingKind::Reactor, BuildingKind::Extractor};
    // The order matters as well as the set: the checks below take index 0 as the main base, 2 as
    // the fabricator and 5 as the extractor.
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(places[i].kind, kinds[i]) << i;
    EXPECT_NEAR(gate_worlds_ground_m(places[0].normal, places[2].normal), 72.0, 1e-3) << "the workshop 72 m north on flat ground";
    EXPECT_NEAR(gate_worlds_ground_m(places[0].normal, places[5].normal), 138.0, 1e-3);
    EXPECT_EQ(all_of<cmd::QueueTessarin>(o.commands).size(), 4u);
    const auto alt = all_of<cmd::CameraSetAltitude>(o.commands);
    ASSERT_EQ(alt.size(), 1u);
    EXPECT_EQ(alt[0].meters, 155.0);
    // The camera looks at the fabricator rather than at the main base, to within a micrometre.
    EXPECT_LT(gate_worlds_ground_m(all_of<cmd::CameraFocus>(o.commands)[0].normal, places[2].normal), 1e-6);
    EXPECT_EQ(o.log_line, "CEXDEMO: тестовая колония и камера заказаны только через BUS; BUS_ONLY=1");
    ASSERT_TRUE(o.memory.workshop_site.has_value());
    EXPECT_EQ(o.memory.tour.size(), 6u);
}

TEST(GateWorlds, FactoryUiInAFreshWorldOrdersTheFullColonyOnlyWithoutALoadedGame) {
    Quiet q;
    env::Override on("VESK_FACTORYUI", "");
    // The switch is set here too, so only the argument makes the difference.
    EXPECT_FALSE(gate_world_flags(false).has_value()) << "a loaded game is pending";
    const auto f = gate_world_flags(true);
    ASSERT_TRUE(f.has_value());
    EXPECT_TRUE(f->full);
    const GateWorldOrders o = orders_for(*f);
    const auto places = all_of<cmd::PlaceBuilding>(o.commands);
    // Nine buildings instead of the six of the workshop world, with the landing pad and fuel plant
    // at the end. The crew, water and camera height grow as well: 39 instead of 11, 500 instead of
    // 0, and 300 m instead of 155 m.
    ASSERT_EQ(places.size(), 9u);
    EXPECT_EQ(places[7].kind, BuildingKind::LandingPad);
    EXPECT_EQ(places[8].kind, BuildingKind::FuelPlant);
    EXPECT_EQ(all_of<cmd::DebugSpawn>(o.commands)[0].count, 39u);
    EXPECT_EQ(all_of<cmd::GrantResources>(o.commands)[0].water, 500.0f);
    EXPECT_EQ(all_of<cmd::CameraSetAltitude>(o.commands)[0].meters, 300.0);
    // In the full colony the camera is centred on the landing pad.
    EXPECT_LT(gate_worlds_ground_m(all_of<cmd::CameraFocus>(o.commands)[0].normal, places[7].normal), 1e-6);
    EXPECT_EQ(o.log_line, "CEXDEMO: тестовая колония и камера заказаны только через BUS; BUS_ONLY=1");
}

TEST(GateWorlds, BuildPadTestLeavesThePadOut) {
    Quiet q;
    env::Override on("VESK_BUILDPADTEST", "");
    const GateWorldOrders o = orders_for(*gate_world_flags(true));
    const auto places = all_of<cmd::PlaceBuilding>(o.commands);
    // The full colony's nine less the pad, which moves the fuel plant up to the last place.
    ASSERT_EQ(places.size(), 8u);
    for (const auto& p : places) EXPECT_NE(p.kind, BuildingKind::LandingPad);
    EXPECT_EQ(places.back().kind, BuildingKind::FuelPlant);
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // rest of the line free.
    EXPECT_EQ(o.log_line.rfind("BUILDPAD_GATE: 8 зданий без LandingPad", 0), 0u);
}

// The site search answers with sites the world's own placement accepts: in world after world
// (rocks and deposits differ with the seed), applying a gate world's orders to the world its
// sites were searched for lays every building the orders ask for.
TEST(GateWorlds, EveryBuildingOfAGateWorldIsAcceptedWhereTheSearchPutsIt) {
    // Shared by all the worlds and kept alive outside the loop, because each SiteContext holds a
    // raw pointer to it.
    const auto flat = std::make_shared<const Terrain>(Terrain::flat_terrain());
    struct Variant {
        const char* name;
        GateWorldFlags flags;
    };
    // Flags not named in an entry keep their defaults. The seed modulo 4 picks the entry, so each
    // variant is tried with 75 of the 300 seeds.
    const Variant variants[] = {{"workshop", {}},
                                {"steep stand", {.steep = true}},
                                {"full colony", {.full = true}},
                                {"colony with propellant", {.full = true, .propellant = true}}};
    for (uint64_t seed = 1; seed <= 300; ++seed) {
        const Variant& v = variants[seed % 4];
        // A focus of its own for each world, away from the poles.
        const double lon = static_cast<double>(seed) * 2.399963229728653;
        // Latitude in radians, never beyond 0.9 either way, or about 52 degrees.
        const double lat = 0.9 * std::sin(static_cast<double>(seed) * 0.7);
        const DVec3 focus = glm::normalize(DVec3(std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon)));
        Simulation world = Simulation::create(0, seed, glm::vec3(focus));
        // The world and the search context must agree on terrain and seed; otherwise the search
        // would judge different ground from the one the buildings are placed on.
        world.terrain = flat;
        world.rock_seed = seed;
        // Unlike orders_for, this passes the world itself to the search.
        SiteContext ctx{3389500.0, flat.get(), {}, seed, &world};
        const GateWorldOrders o = gate_world_orders(ctx, focus, v.flags);
        const size_t ordered = all_of<cmd::PlaceBuilding>(o.commands).size();
        world.apply(o.commands);
        // Read only for the failure message, to show why a building was turned down.
        const auto& refusal = world.placement_refusals[0];
        EXPECT_EQ(world.buildings.size(), ordered)
            << v.name << ", seed " << seed << ": " << (refusal ? refusal->text : std::string("no refusal"));
    }
}
