/*
 * Drives build mode on a small in-process world: start, a ghost under the pointer, confirmation or
 * cancel, and the same kind of placement ordered remotely. Commands pushed on the bus take effect
 * when bus_exec runs them; a confirmed placement leaves a PlaceBuilding record behind, which the
 * next bus_exec carries into the simulation. With a network match present, the order joins the
 * match's queue as a payload instead. Tests that skip the bus call begin_build, update_ghost and
 * confirm_build in that order, since confirming without a ghost places nothing.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "core/log.h"
#include "geo/sphere.h"
#include "app/app_state.h"
#include "app/controls/pointer_input.h"
#include "net_match/driver.h"
#include "net_match/payloads.h"

#include "app/ground_points.h"

namespace vesk {
namespace {

using test::east_of;
using test::SITE;

// An in-process world of one side-0 unit at SITE, its main base 100 m west, the camera 600 m
// above a point 120 m east and the frame's lists taken from it.
AppState world(float metal, float regolith) {
    AppState s;
    s.gpu.config.width = 1280;
    s.gpu.config.height = 800;
    s.sim = Simulation::create(0, 7, glm::vec3(SITE));
    s.terrain = s.sim->terrain;
    Building base = Building::create(BuildingKind::MainBase, east_of(SITE, -100.0), DVec3(0.0, 1.0, 0.0),
                                     BuildingState::operational());
    s.sim->add_building(base);
    s.sim->factions[0].resources.metal = metal;
    s.sim->factions[0].resources.regolith = regolith;
    // 120 m east of SITE is 220 m from the base, so a ghost at the screen centre starts inside the
    // 250 m building zone.
    s.camera.focus = east_of(SITE, 120.0);
    s.camera.distance = s.camera.target_distance = 600.0;
    // Comes after the base is added: the lists are taken from the world, so a later building would
    // be absent until the next refresh.
    s.refresh_frame_lists();
    return s;
}

TEST(BuildMode, ShortageIsShownForThreeSecondsAndBuildModeStaysOff) {
    // 59.9 metal is just short of the 60 needed. The message cuts it to 59; rounding would have it
    // say 60 needed and 60 held.
    AppState s = world(59.9f, 100.0f);
    s.bus.push(cmd::BuildBegin{BuildingKind::MainBase}, CommandOrigin::pc());
    s.bus_exec();
    EXPECT_EQ(s.status_message, "НЕ ХВАТАЕТ РЕСУРСОВ: НУЖНО 60М/40Р - ЕСТЬ 59М/100Р");
    EXPECT_EQ(s.status_timer, 3.0f);
    EXPECT_FALSE(s.build_mode);
    EXPECT_FALSE(s.build_ghost.has_value());
}

TEST(BuildMode, GhostFollowsThePointerAndConfirmationOrdersTheBuilding) {
    AppState s = world(500.0f, 500.0f);
    s.bus.push(cmd::BuildBegin{BuildingKind::Reactor}, CommandOrigin::pc());
    s.bus_exec();
    ASSERT_TRUE(s.build_mode);
    ASSERT_TRUE(s.build_ghost.has_value());
    // At the screen centre, under the focus.
    EXPECT_LT(glm::length(s.build_ghost->building.normal - s.camera.focus) * R, 1.0);
    EXPECT_EQ(s.build_status, (BuildStatus{"МОЖНО СТРОИТЬ", true}));
    EXPECT_EQ(std::get<reply::Placement>(s.bus_query(query::PlacementValid{})),
              (reply::Placement{true, "МОЖНО СТРОИТЬ"}));

    // The sky: no ghost and a hint.
    s.bus.push(cmd::BuildMove{glm::vec2(0.0f, 0.99f)}, CommandOrigin::pc());
    s.camera.distance = 20'000'000.0;
    s.bus_exec();
    EXPECT_FALSE(s.build_ghost.has_value());
    EXPECT_EQ(s.build_status, (BuildStatus{"НАВЕДИ НА ПОВЕРХНОСТЬ", false}));
    s.bus.push(cmd::BuildConfirm{}, CommandOrigin::pc());
    s.bus_exec();
    EXPECT_TRUE(s.bus.records.empty()) << "no ghost, nothing to place";
    EXPECT_TRUE(s.build_mode);

    s.camera.distance = 600.0;
    s.bus.push(cmd::BuildMove{glm::vec2(0.0f, 0.0f)}, CommandOrigin::pc());
    // Both commands run in one bus_exec, in push order: the move has to bring the ghost back
    // before the confirmation looks for it.
    s.bus.push(cmd::BuildConfirm{}, CommandOrigin::pc());
    s.bus_exec();
    EXPECT_FALSE(s.build_mode);
    EXPECT_FALSE(s.build_ghost.has_value());
    ASSERT_EQ(s.bus.records.size(), 1u);
    const auto* place = std::get_if<cmd::PlaceBuilding>(&s.bus.records[0].command);
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->kind, BuildingKind::Reactor);
    EXPECT_EQ(place->faction, 0);
    EXPECT_LT(glm::length(place->normal - s.camera.focus) * R, 1.0);
    // The player's confirmation is not forwarded as such: the order it produces is a new command
    // with the system origin.
    EXPECT_EQ(s.bus.records[0].origin, CommandOrigin::system());

    // The next frame's executor hands it to the world, which lays the site.
    const size_t before = s.sim->buildings.size();
    s.bus_exec();
    EXPECT_EQ(s.sim->buildings.size(), before + 1);
}

TEST(BuildMode, InANetworkMatchTheConfirmedBuildingTravelsAsAPayload) {
    AppState s = world(500.0f, 500.0f);
    // The presence of a match is what switches confirm_build from the bus to the match's queue.
    s.net->match = std::make_unique<net_match::MatchFeed>(3, 0, net_match::Clock::now());
    s.begin_build(BuildingKind::Reactor);
    s.update_ghost(glm::vec2(0.0f));
    ASSERT_TRUE(s.build_ghost.has_value());
    // Copied before confirming, because a successful confirmation clears the ghost.
    const DVec3 point = s.build_ghost->building.normal;
    s.confirm_build();
    EXPECT_FALSE(s.build_mode);
    EXPECT_TRUE(s.bus.records.empty());
    EXPECT_EQ(s.net->match->shared()->state.queue,
              std::vector<std::string>{net_match::build_payload(BuildingKind::Reactor, point)});
}

TEST(BuildMode, RefusedGhostOrShortageAtConfirmationKeepsBuildMode) {
    AppState s = world(500.0f, 500.0f);
    s.begin_build(BuildingKind::Reactor);
    ASSERT_TRUE(s.build_mode);
    // Beyond the base's 250 m zone.
    s.camera.focus = east_of(SITE, 300.0);
    s.update_ghost(glm::vec2(0.0f));
    ASSERT_TRUE(s.build_ghost.has_value());
    EXPECT_EQ(s.build_status, (BuildStatus{"ВНЕ ЗОНЫ СТРОИТЕЛЬСТВА ШТАБА (250 М)", false}));
    s.confirm_build();
    EXPECT_TRUE(s.bus.records.empty());
    EXPECT_TRUE(s.build_mode);

    s.camera.focus = east_of(SITE, 120.0);
    s.update_ghost(glm::vec2(0.0f));
    // The ghost was judged valid while there was still enough metal, so the refusal below shows
    // that confirm_build checks the resources again itself and does not rely on the last ghost
    // update.
    s.sim->factions[0].resources.metal = 10.0f;  // spent since build mode began
    s.confirm_build();
    EXPECT_TRUE(s.bus.records.empty());
    EXPECT_EQ(s.build_status, (BuildStatus{"НЕ ХВАТАЕТ РЕСУРСОВ", false}));
    EXPECT_TRUE(s.build_mode);

    s.bus.push(cmd::BuildCancel{}, CommandOrigin::pc());
    s.bus_exec();
    EXPECT_FALSE(s.build_mode);
    EXPECT_FALSE(s.build_ghost.has_value());
}

// A finger rests on the ground in build mode while a second one taps the catalogue: the new
// kind starts without a tap of its own, so the first finger's lift places nothing.
TEST(BuildMode, ANewBuildStartForgetsTheFingerAlreadyOnTheGround) {
    AppState s = world(500.0f, 500.0f);
    s.playing = true;
    s.ui.begin(1280, 800);
    s.begin_build(BuildingKind::Reactor);
    ASSERT_TRUE(s.build_mode);
    // The middle of the 1280 by 800 screen. The touch has to become a candidate first, or the
    // reset checked below would prove nothing.
    app::on_touch(s, window_ev::Touch{1, window_ev::TouchPhase::Started, 640.0, 400.0});
    ASSERT_EQ(s.build_tap.state, BuildTap::CANDIDATE);
    s.begin_build(BuildingKind::Fabricator);
    EXPECT_EQ(s.build_tap.state, BuildTap::NONE);
    // Empties the bus, so the loop below sees just what the finger's lift pushes.
    s.bus.take();
    app::on_touch(s, window_ev::Touch{1, window_ev::TouchPhase::Ended, 640.0, 400.0});
    for (const BusRecord& r : s.bus.records) {
        EXPECT_FALSE(std::holds_alternative<cmd::BuildConfirm>(r.command)) << debug_text(r.command);
        EXPECT_FALSE(std::holds_alternative<cmd::BuildMove>(r.command)) << debug_text(r.command);
    }
    EXPECT_TRUE(s.build_mode);
    EXPECT_EQ(s.build_kind, BuildingKind::Fabricator);
}

TEST(BuildMode, CommanderBuildAtGetsThePlayersPlacementVerdict) {
    AppState s = world(500.0f, 500.0f);
    // Set up before the commands run, so that both the refusal and the acceptance land in it.
    log::Capture cap;
    // The side's only unit stands on the site.
    s.bus.push(cmd::BuildAt{0, BuildingKind::Reactor, SITE}, CommandOrigin::remote(1));
    s.bus_exec();
    EXPECT_TRUE(s.bus.records.empty());
    ASSERT_TRUE(s.last_refusal[0].has_value());
    EXPECT_EQ(s.last_refusal[0]->text, "МЕШАЕТ ТЕССАРИНА");
    EXPECT_TRUE(cap.contains("BUS BuildAt: сторона 0, Reactor — ОТКАЗ: МЕШАЕТ ТЕССАРИНА"));

    // 60 m east clears the unit and is 160 m from the base, inside the zone.
    s.bus.push(cmd::BuildAt{0, BuildingKind::Reactor, east_of(SITE, 60.0)}, CommandOrigin::remote(1));
    s.bus_exec();
    ASSERT_EQ(s.bus.records.size(), 1u);
    const auto* place = std::get_if<cmd::PlaceBuilding>(&s.bus.records[0].command);
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->kind, BuildingKind::Reactor);
    EXPECT_TRUE(cap.contains("BUS BuildAt: сторона 0 закладывает Reactor (в sim)"));
}

}  // namespace
}  // namespace vesk
