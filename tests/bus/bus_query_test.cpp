/*
 * Puts queries to the bus and checks the typed replies. For most tests World supplies the inputs:
 * a hand-filled snapshot, a camera, a building list and the screenshot requests, which sources
 * gathers for bus_query::answer. Leaving the snapshot out shows what each reply falls back to when
 * no world is running. The last two tests ask through AppState instead, first without a world,
 * then with an in-process simulation that is later handed to its own thread.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/app_state.h"
#include "bus/bus_query.h"
#include "bus/state_json.h"
#include "sim_thread/sim_thread.h"

using namespace vesk;

namespace {

// The direction `metres` of ground from the +y pole, toward +x.
DVec3 ground_from_y(double metres) {
    // Arc length divided by radius is the angle from the pole in radians, so the result is a unit
    // vector and 0 metres gives +y itself.
    const double a = metres / R;
    return {std::sin(a), std::cos(a), 0.0};
}

struct World {
    WorldSnapshot snap;
    Camera camera;
    std::vector<Building> buildings;
    std::vector<std::string> shot_paths;
    bool shot_requested = false;

    // The focus sits on the +y pole, so ground_from_y(d) is d metres of ground from the point the
    // camera looks at. Tests that rely on this must not move the focus.
    World() { camera.focus = {0.0, 1.0, 0.0}; }

    // Appends to three parallel arrays, so the order of calls sets a unit's id: the first call
    // makes id 0. The alive counts are not touched; a test that needs them sets them itself.
    void unit(const DVec3& p, uint8_t faction, uint8_t state) {
        snap.normal.push_back(p);
        snap.faction.push_back(faction);
        snap.state.push_back(state);
    }
    // Snapshot, camera and screenshot fields are passed as pointers into this World. The World
    // must therefore outlive the result, and a later change to its camera is seen by sources
    // already built.
    QuerySources sources(bool with_world = true) {
        QuerySources s;
        s.snapshot = with_world ? &snap : nullptr;
        s.frame_buildings = buildings;
        s.camera = &camera;
        s.screenshot_paths = &shot_paths;
        s.screenshot_requested = &shot_requested;
        return s;
    }
    // Gathers the sources anew on each call, so edits to the building list made between two
    // questions take effect.
    Reply ask(const Query& q, bool with_world = true) { return bus_query::answer(sources(with_world), q); }
};

}  // namespace

TEST(BusQuery, NearestFreeUnitOfSideZeroByChordEarlierWinsTies) {
    World w;
    w.unit(ground_from_y(1.0), 1, 0);   // other side
    w.unit(ground_from_y(2.0), 0, 1);   // busy
    // This unit and the next stand 5 m from the pole on opposite sides along z, which makes their
    // distances equal. Slots 0 and 1 are nearer but belong to the other side or are busy.
    w.unit({0.0, std::cos(5.0 / R), -std::sin(5.0 / R)}, 0, 0);
    w.unit({0.0, std::cos(5.0 / R), std::sin(5.0 / R)}, 0, 0);  // as near: the earlier slot wins
    w.unit(ground_from_y(30.0), 0, 0);
    const auto r = std::get<reply::Unit>(w.ask(query::NearestFreeUnit{}));
    EXPECT_EQ(r.id, 2u);
    EXPECT_EQ(r.normal, w.snap.normal[2]);
    // Longitude is 0 toward +z and 90 toward +x, so -z reads as 180. Five metres from the pole the
    // latitude is only nearly 90, hence the tolerance below.
    EXPECT_DOUBLE_EQ(r.lon, 180.0);
    EXPECT_NEAR(r.lat, 90.0, 1e-3);

    // No snapshot and a snapshot without units give the same reply, with neither an id nor a
    // direction.
    EXPECT_EQ(std::get<reply::Unit>(w.ask(query::NearestFreeUnit{}, false)), (reply::Unit{}));
    World empty;
    EXPECT_EQ(std::get<reply::Unit>(empty.ask(query::NearestFreeUnit{})), (reply::Unit{std::nullopt, std::nullopt, 0, 0}));
}

TEST(BusQuery, UnitPoseReportsDeadUnitsAndFallsBackPastTheLastSlot) {
    World w;
    auto terrain = std::make_shared<Terrain>(Terrain::flat_terrain());
    // An unusual height, so the last field of the pose can only have come from the terrain.
    terrain->flat_height = 12.5;
    w.snap.terrain = terrain;
    w.unit({1.0, 0.0, 0.0}, 0, 3);
    EXPECT_EQ(std::get<reply::Pose>(w.ask(query::UnitPose{0})), (reply::Pose{{1.0, 0.0, 0.0}, 90.0, 0.0, 12.5}));
    // Only slot 0 exists. An id past the end gives the default pose, facing +z at height 0, rather
    // than an error, and so does a query without a snapshot.
    EXPECT_EQ(std::get<reply::Pose>(w.ask(query::UnitPose{1})), (reply::Pose{{0.0, 0.0, 1.0}, 0.0, 0.0, 0.0}));
    EXPECT_EQ(std::get<reply::Pose>(w.ask(query::UnitPose{0}, false)), (reply::Pose{{0.0, 0.0, 1.0}, 0.0, 0.0, 0.0}));
}

TEST(BusQuery, CameraPoseOrbitAndPose) {
    World w;
    w.camera.focus = {1.0, 0.0, 0.0};
    w.camera.distance = 600.0;
    auto terrain = Terrain::flat_terrain();
    terrain.flat_height = 5000.0;
    QuerySources src = w.sources();
    src.terrain = &terrain;
    // In orbit the reported altitude is the camera distance, 600, even though the terrain here is
    // 5000 m high.
    EXPECT_EQ(std::get<reply::Camera>(bus_query::answer(src, query::CameraPose{})), (reply::Camera{90.0, 0.0, 600.0}));

    // Set apart from the terrain's 5000 so that the two possible ground heights give different
    // altitudes.
    w.camera.ground = 40.0;
    w.camera.mode = PoseMode{.eye = {0.0, 0.0, R + 5100.0}};
    // The eye is 5100 m above the base radius and the terrain takes up 5000 of that, leaving 100.
    // Without terrain the next check subtracts the camera's 40 instead, giving 5060.
    EXPECT_EQ(std::get<reply::Camera>(bus_query::answer(src, query::CameraPose{})), (reply::Camera{0.0, 0.0, 100.0}));
    src.terrain = nullptr;  // without terrain the camera's own ground counts
    EXPECT_EQ(std::get<reply::Camera>(bus_query::answer(src, query::CameraPose{})), (reply::Camera{0.0, 0.0, 5060.0}));
    w.camera.mode = PoseMode{.eye = {0.0, 0.0, R - 10.0}};  // below the ground: never negative
    // The eye is 50 m below the camera's ground, and the altitude stops at 0.
    EXPECT_EQ(std::get<reply::Camera>(bus_query::answer(src, query::CameraPose{})).altitude_m, 0.0);
    // A zero vector cannot be turned into longitude and latitude. The reply takes them from the
    // focus on +x, hence 90 and 0.
    w.camera.mode = PoseMode{.eye = {0.0, 0.0, 0.0}};  // no direction from the eye: the focus
    EXPECT_EQ(std::get<reply::Camera>(bus_query::answer(src, query::CameraPose{})), (reply::Camera{90.0, 0.0, 0.0}));
}

TEST(BusQuery, PlacementValidReadsTheGhostVerdict) {
    World w;
    // With no ghost the reply carries a fixed message instead of the build status.
    EXPECT_EQ(std::get<reply::Placement>(w.ask(query::PlacementValid{})), (reply::Placement{false, "НЕТ ПРИЗРАКА"}));
    QuerySources src = w.sources();
    src.ghost_present = true;
    src.ghost_placeable = false;
    // The status text is passed through as it stands, for a refusal as well as for a permitted
    // placement.
    src.build_status = "СЛИШКОМ КРУТО";
    EXPECT_EQ(std::get<reply::Placement>(bus_query::answer(src, query::PlacementValid{})),
              (reply::Placement{false, "СЛИШКОМ КРУТО"}));
    src.ghost_placeable = true;
    src.build_status = "МОЖНО СТРОИТЬ";
    EXPECT_EQ(std::get<reply::Placement>(bus_query::answer(src, query::PlacementValid{})),
              (reply::Placement{true, "МОЖНО СТРОИТЬ"}));
}

TEST(BusQuery, BuildingNearNearestWithinRadiusEarlierOnTies) {
    World w;
    const DVec3 c{0.0, 1.0, 0.0};
    Building ghost = Building::create(BuildingKind::Reactor, c, {0.0, 0.0, 1.0}, BuildingState::operational());
    // This entry lies exactly on the queried point and comes first in the list, so it would win
    // the tie with the base if it were not skipped.
    ghost.state.tag = static_cast<BuildingState::Tag>(0);  // neither site nor building: skipped
    const Building base = Building::create(BuildingKind::MainBase, c, {0.0, 0.0, 1.0}, BuildingState::operational());
    const Building site = Building::create(BuildingKind::Reactor, ground_from_y(3.0), {0.0, 0.0, 1.0},
                                           BuildingState::construction(0.2f));
    w.buildings = {ghost, base, site};
    EXPECT_EQ(std::get<reply::Building>(w.ask(query::BuildingNear{c, 4.0})),
              (reply::Building{true, "Командный центр", true}));
    // The site is 1 m from the point, the base 2 m.
    EXPECT_EQ(std::get<reply::Building>(w.ask(query::BuildingNear{ground_from_y(2.0), 4.0})).kind,
              std::string(spec(BuildingKind::Reactor).name));
    // Six metres from the pole the nearest candidate is the site, 3 m away, which is outside the 2
    // m radius. The reply is then the default one, with nothing present.
    EXPECT_EQ(std::get<reply::Building>(w.ask(query::BuildingNear{ground_from_y(6.0), 2.0})), (reply::Building{}));

    // The two buildings stand 1 m from the point on opposite sides, an exact tie, so list order
    // decides. The winner is still under construction, which shows that a site counts as present
    // but not operational.
    const Building twin = Building::create(BuildingKind::Reactor, {0.0, std::cos(1.0 / R), -std::sin(1.0 / R)},
                                           {0.0, 0.0, 1.0}, BuildingState::construction(0.0f));
    const Building other = Building::create(BuildingKind::Warehouse, {0.0, std::cos(1.0 / R), std::sin(1.0 / R)},
                                            {0.0, 0.0, 1.0}, BuildingState::operational());
    w.buildings = {twin, other};
    EXPECT_EQ(std::get<reply::Building>(w.ask(query::BuildingNear{c, 4.0})),
              (reply::Building{true, std::string(spec(BuildingKind::Reactor).name), false}));
}

// Both replies say ok, so both pictures are asked for, in order.
TEST(BusQuery, ScreenshotTwiceKeepsBothPaths) {
    World w;
    EXPECT_EQ(std::get<reply::Screenshot>(w.ask(query::Screenshot{"a.png"})), (reply::Screenshot{"a.png", true}));
    EXPECT_EQ(std::get<reply::Screenshot>(w.ask(query::Screenshot{"b.png"})), (reply::Screenshot{"b.png", true}));
    // Each request appends its path, so a second one before the frame is captured does not replace
    // the first.
    EXPECT_EQ(w.shot_paths, (std::vector<std::string>{"a.png", "b.png"}));
    EXPECT_TRUE(w.shot_requested);
}

TEST(BusQuery, StateFromTheSnapshotAndTheFrameBuildingList) {
    World w;
    w.unit({0.0, 1.0, 0.0}, 0, 0);
    // One count for each side: one living unit on side 0 and none on side 1.
    w.snap.alive = {1, 0};
    w.buildings = {Building::create(BuildingKind::MainBase, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0},
                                    BuildingState::operational())};
    const auto r = std::get<reply::State>(w.ask(query::State{}));
    // The count of 1 passed here is the length of the frame's building list; the snapshot itself
    // was given no buildings.
    EXPECT_EQ(r.json, bus::state_json(w.snap, 1, 0));
    EXPECT_NE(r.json.find(R"("buildings":1,)"), std::string::npos);
    EXPECT_EQ(std::get<reply::State>(w.ask(query::State{}, false)).json, "{}");
}

TEST(BusQuery, VisibleUnitsInsideTheViewCone) {
    World w;
    w.camera.distance = 600.0;  // cone of 4,000 m of ground
    // These two units sit 10 m either side of the 4,000 m limit, so a slightly wrong cone changes
    // the result.
    w.unit(ground_from_y(3'990.0), 0, 0);
    w.unit(ground_from_y(4'010.0), 0, 0);
    w.unit(ground_from_y(10.0), 1, 3);  // dead
    w.unit(ground_from_y(20.0), 1, 1);
    const auto all = std::get<reply::Units>(w.ask(query::VisibleUnits{}));
    ASSERT_EQ(all.units.size(), 2u);
    EXPECT_EQ(std::get<0>(all.units[0]), 0u);
    EXPECT_EQ(std::get<1>(all.units[0]), w.snap.normal[0]);
    EXPECT_DOUBLE_EQ(std::get<2>(all.units[0]), 90.0);
    // Ids remain snapshot slots and are not renumbered after filtering: slot 1 is too far and slot
    // 2 dead, so the second entry is 3.
    EXPECT_EQ(std::get<0>(all.units[1]), 3u);
    // The fifth field of a unit entry is its faction.
    EXPECT_EQ(std::get<4>(all.units[1]), 1);
    const auto side1 = std::get<reply::Units>(w.ask(query::VisibleUnits{1}));
    ASSERT_EQ(side1.units.size(), 1u);
    EXPECT_EQ(std::get<0>(side1.units[0]), 3u);

    w.camera.distance = 100'000.0;  // capped at 60,000 m
    // Emptying the snapshot makes slots start again at 0, so the unit at 59,900 m must come back
    // with id 0.
    w.snap = {};
    w.unit(ground_from_y(59'900.0), 0, 0);
    w.unit(ground_from_y(60'100.0), 0, 0);
    const auto far = std::get<reply::Units>(w.ask(query::VisibleUnits{}));
    ASSERT_EQ(far.units.size(), 1u);
    EXPECT_EQ(std::get<0>(far.units[0]), 0u);
    EXPECT_TRUE(std::get<reply::Units>(w.ask(query::VisibleUnits{}, false)).units.empty());
}

TEST(BusQuery, AiScreenCopiesTheSidesObservation) {
    World w;
    AiWorldView view;
    view.units.push_back({.id = 4});
    w.snap.ai_views[1] = view;
    // Only side 1 was given a view, so side 0 has nothing to report.
    EXPECT_EQ(std::get<reply::AiScreen>(w.ask(query::AiScreen{0})).view, std::nullopt);
    // A side number of 7 is not rejected; it is answered with the view stored under 1.
    EXPECT_EQ(std::get<reply::AiScreen>(w.ask(query::AiScreen{7})).view, view);
    EXPECT_EQ(std::get<reply::AiScreen>(w.ask(query::AiScreen{1}, false)).view, std::nullopt);
}

TEST(BusQuery, UiListAndMapSampleWithoutLayoutOrPackAreEmpty) {
    World w;
    // World never sets a layout or a map pack, so the list is an empty JSON array and the sample
    // is marked as not found.
    EXPECT_EQ(std::get<reply::Ui>(w.ask(query::UiList{})).json, "[]");
    EXPECT_EQ(std::get<reply::MapSample>(w.ask(query::MapSample{{0.0, 1.0, 0.0}})),
              (reply::MapSample{false, 0, 0, 0, 0, 0, ""}));
}

TEST(BusQuery, DebugTextNamesVariantsAndFieldsInOrder) {
    // A query without fields prints as its bare name. Optional values print as Some(...) or None,
    // strings are quoted, and whole numbers held as doubles lose their decimals, so 4.0 becomes 4.
    EXPECT_EQ(debug_text(Query{query::UnitPose{3}}), "UnitPose { id: 3 }");
    EXPECT_EQ(debug_text(Query{query::State{}}), "State");
    EXPECT_EQ(debug_text(Query{query::VisibleUnits{1}}), "VisibleUnits { faction: Some(1) }");
    EXPECT_EQ(debug_text(Query{query::BuildingNear{{0.0, 1.0, 0.0}, 4.0}}),
              "BuildingNear { point: [0, 1, 0], radius_m: 4 }");
    EXPECT_EQ(debug_text(Reply{reply::Placement{false, "НЕТ ПРИЗРАКА"}}),
              "Placement { valid: false, message: \"НЕТ ПРИЗРАКА\" }");
    EXPECT_EQ(debug_text(Reply{reply::Building{}}), "Building { present: false, kind: None, operational: false }");
    EXPECT_EQ(debug_text(Reply{reply::Units{{{1, {0.0, 0.0, 1.0}, 0.0, 0.5, 1}}}}),
              "Units { units: [(1, [0, 0, 1], 0, 0.5, 1)] }");
    EXPECT_EQ(debug_text(Reply{reply::Unit{}}), "Unit { id: None, normal: None, lon: 0, lat: 0 }");
}

TEST(BusQuery, ApplicationWithoutAWorldAnswersEmptyAndTakesScreenshots) {
    AppState app;
    EXPECT_EQ(std::get<reply::Unit>(app.bus_query(query::NearestFreeUnit{})), (reply::Unit{}));
    EXPECT_EQ(std::get<reply::State>(app.bus_query(query::State{})).json, "{}");
    EXPECT_EQ(std::get<reply::AiScreen>(app.bus_query(query::AiScreen{0})).view, std::nullopt);
    EXPECT_EQ(std::get<reply::Placement>(app.bus_query(query::PlacementValid{})),
              (reply::Placement{false, "НЕТ ПРИЗРАКА"}));
    // The replies are dropped on purpose; what matters is that both paths reach the application's
    // own list and raise its flag.
    app.bus_query(query::Screenshot{"one.png"});
    app.bus_query(query::Screenshot{"two.png"});
    EXPECT_EQ(app.screenshot_paths, (std::vector<std::string>{"one.png", "two.png"}));
    EXPECT_TRUE(app.screenshot_requested);
}

TEST(BusQuery, ApplicationAnswersFromTheInProcessWorldAndThenFromItsThread) {
    AppState app;
    const DVec3 site = glm::normalize(DVec3(0.3, 0.2, 0.9));
    app.sim = Simulation::create(0, 7, glm::vec3(site));
    // A distinctive tick lets the JSON check below prove that the text came from this simulation.
    app.sim->tick = 12;
    Building base = Building::create(BuildingKind::MainBase, site, DVec3(0.0, 1.0, 0.0), BuildingState::operational());
    app.sim->add_building(base);
    // Must follow add_building, so that the new base is in the list the building queries read.
    app.refresh_frame_lists();
    app.camera.focus = site;
    const auto unit = std::get<reply::Unit>(app.bus_query(query::NearestFreeUnit{}));
    EXPECT_EQ(unit.id, 0u);
    const std::string json = std::get<reply::State>(app.bus_query(query::State{})).json;
    // rfind with position 0 can match only at the very start, which makes this a prefix test.
    EXPECT_EQ(json.rfind("{\"tick\":12,\"units\":1,\"alive_player\":1,", 0), 0u) << json;
    EXPECT_NE(json.find("\"buildings\":1,"), std::string::npos) << json;
    EXPECT_TRUE(std::get<reply::Building>(app.bus_query(query::BuildingNear{site, 4.0})).present);

    // Once the world moves to its thread the same questions read the published snapshot.
    app.sim_thread = sim_thread::SimThread::spawn(std::move(*app.sim), sim_thread::WorldOrigin{});
    // The simulation has been moved from. Clearing the optional leaves the thread as the only
    // world that can answer.
    app.sim.reset();
    app.sim_thread->set_paused(true);
    const std::string threaded = std::get<reply::State>(app.bus_query(query::State{})).json;
    // The tick is left out of this check because the thread may have advanced before the pause
    // took hold.
    EXPECT_NE(threaded.find("\"units\":1,\"alive_player\":1,"), std::string::npos) << threaded;
    EXPECT_EQ(std::get<reply::Unit>(app.bus_query(query::NearestFreeUnit{})).id, 0u);
    app.sim_thread->stop();
}
