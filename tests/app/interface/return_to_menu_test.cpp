// Leaving a game for the main menu: nothing of the game just left, and nothing of a network
// match, may reach the next game: not the match's side, not its lost-link dialog, not the
// lobby's games, not the notices already shown, not the camera's motion, the captured cursor
// or the renderers' lists of the old world.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/app_fixture.h"
#include "app/app_state.h"
#include "app/controls/view_modes.h"
#include "app/frame/control_frame.h"
#include "app/frame/frame_notices.h"
#include "app/frame/playing_start.h"
#include "app/ground_points.h"
#include "app/hud/side_labels.h"
#include "app/model_sides.h"
#include "app/state/object_renderers.h"
#include "connector/port_exchange.h"
#include "core/env.h"
#include "deposits_render/deposit_renderer.h"
#include "dust/dust_renderer.h"
#include "globe/globe_renderer.h"
#include "llm_link/commander.h"
#include "net_match/fixture_server.h"
#include "net_match/lobby.h"
#include "net_match/match_feed.h"
#include "obstacles/obstacle_renderer.h"
#include "world/save_state.h"
#include "scatter/render/rock_renderer.h"
#include "sitemap/sitemap_renderer.h"
#include "tracks/track_renderer.h"

namespace vesk {
namespace {

using namespace std::chrono_literals;
using test::SITE;
using test::model_side;

void leave(AppState& s) {
    s.apply_ui_action(UiButton::GameQuitYes, CommandOrigin::pc());
}

// What a match played as side 1 leaves behind when its link was lost while the opponent's was
// down too: the match with its side, the lost-link dialog and the peer-down notice, the
// reconnect's clocks.
void lost_match_as_side_one(AppState& s, net_match::Clock::time_point now) {
    s.net->match = std::make_unique<net_match::MatchFeed>(5, 1, now);
    s.net->match->clock_started = true;
    s.match_flag = true;
    s.own_side = 1;
    s.net->reconnecting = true;
    s.net->peer_down_shown = true;
    s.net->resume_pending = true;
    s.net->status = std::string(net_match::STATUS_LINK_LOST);
    s.net->paused_since = now;
    s.net->reconnect_at = now + 1h;
    s.net->banner_until = now + 1h;
}

TEST(ReturnToMenu, AfterAMatchAsSideOneTheNextLocalGameBuildsForSideZero) {
    AppState s;
    lost_match_as_side_one(s, net_match::Clock::now());
    leave(s);
    EXPECT_FALSE(s.match_flag);
    EXPECT_EQ(s.own_side, 0);

    // The next game, local: the confirmed ghost is ordered for the player's side.
    s.sim = Simulation::create(2, 7, glm::vec3(SITE));
    s.build_ghost = BuildGhost::at(BuildingKind::MainBase, SITE, true);
    s.confirm_build();
    ASSERT_EQ(s.bus.records.size(), 1u);
    const auto* place = std::get_if<cmd::PlaceBuilding>(&s.bus.records[0].command);
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->faction, 0);
}

TEST(ReturnToMenu, ALostLinkNoLongerShowsItsDialogOrNotices) {
    const auto now = net_match::Clock::now();
    AppState s;
    lost_match_as_side_one(s, now);
    ASSERT_EQ(app::net_banner(*s.net, now).kind, app::NetBanner::Kind::ConnectionLost);
    leave(s);
    // Neither the dialog, nor the opponent's lost link, nor the restored-link toast, at any
    // later time of the next game.
    for (const auto t : {now, now + 10s, now + 2h}) EXPECT_EQ(app::net_banner(*s.net, t), app::NetBanner{}) << "+" << (t - now).count();
    EXPECT_FALSE(s.net->reconnecting);
    EXPECT_FALSE(s.net->peer_down_shown);
    EXPECT_FALSE(s.net->resume_pending);
    EXPECT_TRUE(s.net->status.empty());
    EXPECT_FALSE(s.net->paused_since);
    // The next match's first loss retries at once: a retry is due at any time from now on.
    EXPECT_LE(s.net->reconnect_at, now);
}

TEST(ReturnToMenu, TheLobbyForgetsItsGamesHostingAndConnectJobs) {
    net_match::testing::FixtureServer server;
    const auto now = net_match::Clock::now();
    AppState s;
    s.net->server = server.address();
    s.net->name = "p";
    s.lobby->games = {{3, "ALICE"}, {4, "BOB"}};
    s.lobby->hosting = true;
    s.lobby->status = "ИГРА СОЗДАНА: ЖДЁМ СОПЕРНИКА";
    s.lobby->ping_at = now + 1h;
    s.lobby->match_started_at = now;
    s.lobby->connect = std::make_unique<net_match::ConnectJob>(server.address(), "p");
    s.net->connect_job = std::make_unique<net_match::ConnectJob>(server.address(), "p");
    leave(s);
    EXPECT_TRUE(s.lobby->games.empty());
    EXPECT_FALSE(s.lobby->hosting);
    EXPECT_TRUE(s.lobby->status.empty());
    EXPECT_FALSE(s.lobby->connect);
    EXPECT_FALSE(s.net->connect_job);
    EXPECT_FALSE(s.lobby->match_started_at);
    // The next lobby's first keep-alive goes out at once, also on a machine started seconds ago.
    EXPECT_TRUE(net_match::lobby_ping_due(*s.lobby, now));
    EXPECT_TRUE(net_match::lobby_ping_due(*s.lobby, net_match::Clock::time_point{}));
    // Where the player connects and under which name is not the game's.
    EXPECT_EQ(s.net->server, server.address());
    EXPECT_EQ(s.net->name, "p");
}

TEST(ReturnToMenu, TheNextGamesNoticesAndDepositsStartAfresh) {
    AppState s;
    s.sim = Simulation::create(2, 7, glm::vec3(SITE));
    s.refusal_seen = 20'000;  // a refusal late in the game just left
    s.released_seen = 9;
    s.deposits_version = 4;
    s.regen_focus = SITE;
    s.regen_distance = 40.0;
    s.last_refusal[0] = BusRefusal{19'990, "ЗАНЯТО"};
    leave(s);

    // The next game's first refusal, at tick 40, and its first two released units are shown.
    EXPECT_EQ(app::refusal_notice(PlacementRefusal{40, "КАМЕНЬ"}, s.refusal_seen), "СТРОЙКА ОТКЛОНЕНА: КАМЕНЬ");
    EXPECT_EQ(app::release_notice(2, s.released_seen), "СИСТЕМА РАЗЖАЛА ЗАСТРЯВШИХ ТЕССАРИН: 2");
    EXPECT_EQ(s.deposits_version, 0u);
    EXPECT_EQ(s.regen_focus, DVec3(0.0, 0.0, 1.0));
    EXPECT_EQ(s.regen_distance, 1.0);
    EXPECT_FALSE(s.last_refusal[0]);
}

// What world start set for the old world, what a module chose in it and the routes found on its
// ground: the next world sets its own, and a world start forgets nothing itself.
TEST(ReturnToMenu, TheOldWorldsTickBaseModuleSelectionsAndRoutesAreForgotten) {
    AppState s;
    s.sim = Simulation::create(2, 7, glm::vec3(SITE));
    s.last_snapshot_tick = 20'000;
    s.enemy_base = SITE;
    s.ai_vs_ai_observer = true;
    s.rock_seed = 7;
    s.camera.up = DVec3(0.0, 1.0, 0.0);
    s.command_ports.emplace_back();
    s.command_ports[0].selected_ids = {0, 1};
    s.rally_routes.emplace_back();
    s.rally_pairs = {1.0, 0.0, 0.0};
    leave(s);
    // The next world's first commands are scheduled from tick 0, not after the old last tick.
    EXPECT_EQ(s.last_snapshot_tick, 0u);
    EXPECT_FALSE(s.enemy_base);
    EXPECT_FALSE(s.ai_vs_ai_observer);
    EXPECT_FALSE(s.rock_seed);
    EXPECT_FALSE(s.camera.up);
    EXPECT_TRUE(s.command_ports[0].selected_ids.empty());
    // A factory standing where an old one stood finds its route on the next world's ground.
    EXPECT_TRUE(s.rally_routes.empty());
    EXPECT_TRUE(s.rally_pairs.empty());
}

// The hopper's target prompt and a screenshot notice, left with seconds to run, do not show in
// the next game.
TEST(ReturnToMenu, TheOldGamesPromptAndNoticeDoNotShowInTheNext) {
    AppState s;
    s.apply_ui_action(UiButton::PadFly, CommandOrigin::pc());
    ASSERT_EQ(s.status_message, "УКАЖИ ТОЧКУ ПЕРЕЛЕТА ХОППЕРА");
    s.shot_text = "СКРИНШОТ: shot.png";
    s.shot_left = 3.0f;
    leave(s);
    app::NoticeInputs strategic;
    strategic.strategic = true;
    EXPECT_EQ(app::notice_line(strategic, s.status_message, s.status_timer, s.shot_text, s.shot_left, 0.1f),
              std::nullopt);
    EXPECT_FALSE(s.hopper_target_pick);
}

// A game between two AIs is only watched; whatever starts after it is played: its own side
// is labelled as the player's (or its model's), and its move orders are drawn for side 0.
TEST(ReturnToMenu, AfterAWatchedGameTheNextGamesArePlayed) {
    env::Override seed("VESK_SEED", "42");
    env::Override no_aivsai("VESK_AIVSAI", std::nullopt);
    struct Case {
        const char* what;
        GameMode mode;
        bool loaded;
        const char* opponent_model;  // a model commands side 1
        const char* own;
        const char* other;
    };
    const Case cases[] = {
        {"ordinary start", GameMode::PlayerVsAi, false, nullptr, "ИГРОК", "ПРОТИВНИК"},
        {"loaded ordinary save", GameMode::PlayerVsAi, true, nullptr, "ИГРОК", "ПРОТИВНИК"},
        {"player against a model", GameMode::PlayerVsLlm, false, "vendor/beta", "ИГРОК", "beta"},
    };
    for (const Case& k : cases) {
        AppState s;
        s.apply_ui_action(UiButton::ModeAiVsAi, CommandOrigin::pc());
        ASSERT_TRUE(s.sim) << k.what;
        ASSERT_EQ(app::side_labels(s).own, "ИИ-КОМАНДИР 1") << k.what;
        ASSERT_EQ(app::shown_order_side(s), std::nullopt) << k.what;
        ASSERT_TRUE(s.spectator()) << k.what << ": the watcher's clicks do not act for side 0";
        leave(s);

        s.game_mode = k.mode;
        if (k.loaded) {
            SaveFile save;
            save.request_data.world_seed = 5;
            save.request_data.site = test::SITE;
            save.request_data.camera_focus = test::SITE;
            save.request_data.camera_distance = 300.0;
            s.pending_load = save;
        }
        s.start_world(false);
        ASSERT_TRUE(s.sim) << k.what;
        if (k.opponent_model) s.llm_side_records[1] = model_side(1, k.opponent_model);
        const app::SideLabels labels = app::side_labels(s);
        EXPECT_EQ(labels.own, k.own) << k.what;
        EXPECT_EQ(labels.other, k.other) << k.what;
        EXPECT_EQ(app::shown_order_side(s), std::optional<uint8_t>(0)) << k.what;
        EXPECT_FALSE(s.spectator()) << k.what;
        s.return_to_main_menu();
    }
}

TEST(ReturnToMenu, TheOldGamesCameraMotionStops) {
    AppState s;
    s.camera.fling_axis = DVec3(0.0, 1.0, 0.0);
    s.camera.fling_speed = 0.5;
    s.camera.ground = 2'400.0;
    s.pan.grab = SITE;
    s.pan.samples.push_back({Instant{}, SITE});
    leave(s);
    EXPECT_FALSE(s.camera.fling_axis);
    EXPECT_EQ(s.camera.fling_speed, 0.0);
    EXPECT_EQ(s.camera.ground, 0.0);
    EXPECT_FALSE(s.pan.grab);
    EXPECT_TRUE(s.pan.samples.empty());
}

// The cursor's capture lives in the window system, so these run with SDL's video started.
class ReturnToMenuCursor : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError(); }
    void TearDown() override {
        SDL_ShowCursor(SDL_ENABLE);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

TEST_F(ReturnToMenuCursor, LeavingFirstPersonOrTheCockpitGivesTheCursorBack) {
    struct Case {
        const char* name;
        ViewMode mode;
        bool cockpit;
    };
    for (const Case& c : {Case{"first person", ViewMode::FirstPerson, false},
                          Case{"entering first person", ViewMode::EnterFirstPerson, false},
                          Case{"cockpit", ViewMode::Strategic, true}}) {
        AppState s;
        s.view_mode = c.mode;
        if (c.cockpit) s.cockpit = CommandOrigin::system();
        app::set_cursor_capture(s, true);
        ASSERT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE) << c.name;
        leave(s);
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE) << c.name;
        EXPECT_EQ(s.view_mode, ViewMode::Strategic) << c.name;
        EXPECT_FALSE(s.cockpit) << c.name;
    }
}

class ReturnToMenuRenderers : public test::HiddenWindowState {
protected:
    ReturnToMenuRenderers() : HiddenWindowState("return_to_menu_test") {}
};

TEST_F(ReturnToMenuRenderers, TheOldWorldsGlobeCapRocksPrintsDustTilesDiscsAndFootprintsAreDropped) {
    env::Override no_alt("VESK_ALT", std::nullopt);
    AppState& s = build(96, 64);
    s.start_world(false);
    s.playing = true;
    ASSERT_TRUE(s.terrain);
    s.camera.distance = s.camera.target_distance = 300.0;  // near enough for rocks
    for (int i = 0; i < 3; ++i) s.frame();
    ASSERT_TRUE(s.globe && s.globe->caps.cap());
    auto& e = s.ground_effects;
    ASSERT_TRUE(e.rocks && e.dust && e.tracks && e.obstacles && s.site_map_renderer);
    ASSERT_TRUE(e.rocks->set.built);
    // Whatever the first frames made of them, each list holds something of the old world.
    e.dust->pool.particles.emplace_back();
    e.dust->records.emplace_back();
    e.dust->count = 1;
    e.tracks->ring.prints.emplace_back();
    e.tracks->ring.phases.push_back(0.5f);
    e.tracks->records.emplace_back();
    e.tracks->count = 1;
    e.obstacles->records.emplace_back();
    e.obstacles->count = 1;
    s.site_map_renderer->vertices.emplace_back();
    s.site_map_renderer->count = 6;
    ASSERT_TRUE(e.deposits && s.objects);
    e.deposits->geometry.meshes.emplace_back();
    e.deposits->geometry.vertices.emplace_back();
    e.deposits->count = 3;
    s.objects->structures.batch.ground_cache.emplace_back();

    leave(s);
    EXPECT_FALSE(s.globe->caps.cap());
    EXPECT_FALSE(s.globe->caps.worker_pending());
    EXPECT_FALSE(e.rocks->set.built);
    EXPECT_TRUE(e.rocks->set.instances.empty());
    EXPECT_TRUE(e.rocks->set.near_rocks.empty());
    EXPECT_EQ(e.rocks->count, 0u);
    EXPECT_TRUE(e.dust->pool.particles.empty());
    EXPECT_TRUE(e.dust->records.empty());
    EXPECT_EQ(e.dust->count, 0u);
    EXPECT_TRUE(e.tracks->ring.prints.empty());
    EXPECT_TRUE(e.tracks->ring.phases.empty());
    EXPECT_TRUE(e.tracks->records.empty());
    EXPECT_EQ(e.tracks->count, 0u);
    EXPECT_TRUE(e.obstacles->records.empty());
    EXPECT_EQ(e.obstacles->count, 0u);
    EXPECT_TRUE(s.site_map_renderer->vertices.empty());
    EXPECT_EQ(s.site_map_renderer->count, 0u);
    // The deposit discs and the building footprints stood on the old world's ground.
    EXPECT_TRUE(e.deposits->geometry.meshes.empty());
    EXPECT_TRUE(e.deposits->geometry.vertices.empty());
    EXPECT_EQ(e.deposits->count, 0u);
    EXPECT_TRUE(s.objects->structures.batch.ground_cache.empty());

    // The next game builds its own cap in its first frame.
    s.start_world(false);
    s.playing = true;
    s.frame();
    EXPECT_TRUE(s.globe->caps.cap());
    s.return_to_main_menu();
}

}  // namespace
}  // namespace vesk
