// World start without a window: the configuration it takes, the start ring, the opponent and
// the map-pack fall-backs.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <glm/geometric.hpp>

#include "app/app_state.h"
#include "app/world_start/world_config.h"
#include "app/world_start/world_setup.h"
#include "core/env.h"
#include "net_match/driver.h"
#include "simulation/state_hash.h"

using namespace vesk;
using namespace vesk::app;

namespace {

// Every switch world start reads that could change these tests, unset.
struct WorldStartQuietStart {
    std::vector<std::unique_ptr<env::Override>> overrides;
    WorldStartQuietStart() {
        for (const char* n :
             {"VESK_BENCH", "VESK_AUTOPLAY", "VESK_SCALECMP", "VESK_MAPTEST", "VESK_PERSIDE", "VESK_FOCUS", "VESK_SEED",
              "VESK_TERRAIN_BACKEND", "VESK_PACK_PATH", "VESK_ALT", "VESK_MOLASCAN", "VESK_NOENEMY", "VESK_BUSTEST",
              "VESK_HQPERF", "VESK_CEXDEMO", "VESK_WORKSHOPTEST", "VESK_GATESTAND", "VESK_SAVETEST",
              "VESK_BUILDPADTEST", "VESK_FUELTEST", "VESK_PERFTEST", "VESK_MARCHTEST", "VESK_LASERDEMO",
              "VESK_AIVSAI"})
            overrides.push_back(std::make_unique<env::Override>(n, std::nullopt));
    }
};

double world_start_ground_m(const DVec3& a, const DVec3& b) { return 2.0 * std::asin(glm::length(a - b) / 2.0) * R; }

TEST(StartRing, PointsLieOnRingsOf80MetresInAngleOrder) {
    const DVec3 start = DEFAULT_START;
    const TangentBasis b = tangent_basis(start);
    for (int k : {1, 2, 20})
        for (int j : {0, 5, 11}) {
            const DVec3 p = ring_point(start, k, j);
            EXPECT_NEAR(world_start_ground_m(start, p), 80.0 * k, 1e-3 * k);
            const DVec3 d = p - start;
            double angle = std::atan2(glm::dot(d, b.north), glm::dot(d, b.east));
            double want = (0.5 * k + j) * 2.0 * std::numbers::pi / 12.0;
            want = std::remainder(want, 2.0 * std::numbers::pi);
            EXPECT_NEAR(std::remainder(angle - want, 2.0 * std::numbers::pi), 0.0, 1e-6) << k << " " << j;
        }
    const Terrain flat = Terrain::flat_terrain();
    EXPECT_TRUE(usable_start(start, flat));
    EXPECT_FALSE(shifted_start(start, flat).has_value());
    EXPECT_FLOAT_EQ(legacy_height(0), -9000.0f);
    EXPECT_NEAR(legacy_height(65535), 22000.0f, 1.0f);
}

TEST(StartRing, TheFirstUsablePointInRingThenAngleOrderWins) {
    const DVec3 start = DEFAULT_START;
    const TangentBasis b = tangent_basis(start);
    // Usable only more than 100 m away and north of the start: ring 2, first j whose angle
    // (1 + j)·30° points north.
    auto usable = [&](const DVec3& d) { return world_start_ground_m(start, d) > 100.0 && glm::dot(d - start, b.north) > 0.0; };
    const auto shift = shifted_start(start, usable);
    ASSERT_TRUE(shift.has_value());
    EXPECT_EQ(shift->metres, 160.0);
    EXPECT_EQ(shift->site, ring_point(start, 2, 0));
    EXPECT_FALSE(shifted_start(start, [](const DVec3&) { return false; }).has_value());
    EXPECT_FALSE(shifted_start(start, [](const DVec3&) { return true; }).has_value());
}

TEST(EnemySetup, ScriptedBaseFourHundredFiftyMetresAway) {
    WorldStartQuietStart quiet;
    env::Override perf("VESK_PERFTEST", "");
    Simulation world = Simulation::create(0, 42, glm::vec3(DEFAULT_START));
    testing::internal::CaptureStderr();
    const EnemySetup e = set_up_enemy(world, DEFAULT_START, GameMode::PlayerVsAi);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("ВРАГ (скриптовый, перф/марш-сценарий): база в ~450 м"), std::string::npos) << log;
    ASSERT_TRUE(e.enemy_base.has_value());
    const TangentBasis b = tangent_basis(DEFAULT_START);
    const DVec3 d = *e.enemy_base - DEFAULT_START;
    EXPECT_NEAR(glm::dot(d, b.east) * R, 420.0, 0.5);
    EXPECT_NEAR(glm::dot(d, b.north) * R, 160.0, 0.5);
    EXPECT_EQ(world.scripted_enemy, 1);
    std::vector<std::pair<BuildingKind, bool>> side1;
    for (const Building& bld : world.buildings)
        if (bld.faction == 1) side1.emplace_back(bld.kind, bld.state.tag == BuildingState::Tag::Construction);
    ASSERT_EQ(side1.size(), 3u);
    EXPECT_EQ(side1[0], std::pair(BuildingKind::MainBase, false));
    EXPECT_EQ(side1[1], std::pair(BuildingKind::Reactor, false));
    EXPECT_EQ(side1[2], std::pair(BuildingKind::TessFactory, true));
    for (const Building& bld : world.buildings)
        if (bld.kind == BuildingKind::TessFactory && bld.faction == 1) {
            EXPECT_EQ(bld.state.progress, 0.0f);
        }

    env::Override none("VESK_NOENEMY", "");
    Simulation quiet_world = Simulation::create(0, 42, glm::vec3(DEFAULT_START));
    const size_t before = quiet_world.buildings.size();
    EXPECT_FALSE(set_up_enemy(quiet_world, DEFAULT_START, GameMode::PlayerVsAi).enemy_base.has_value());
    EXPECT_EQ(quiet_world.buildings.size(), before);  // the no-enemy switch wins
}

TEST(EnemySetup, AiAgainstAiGivesSideZeroACommander) {
    WorldStartQuietStart quiet;
    env::Override aivsai("VESK_AIVSAI", "");
    Simulation world = Simulation::create(0, 42, glm::vec3(DEFAULT_START));
    testing::internal::CaptureStderr();
    const EnemySetup e = set_up_enemy(world, DEFAULT_START, GameMode::PlayerVsAi);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(e.ai_vs_ai_observer);
    EXPECT_TRUE(e.enemy_base.has_value());
    EXPECT_NE(log.find("РЕЖИМ ИИ-ПРОТИВ-ИИ: стороной 0 играет второй командир"), std::string::npos) << log;
    EXPECT_TRUE(world.ai_commanders[0].has_value());
    EXPECT_TRUE(world.ai_commanders[1].has_value());
}

TEST(WorldStart, OneWorldAtATimeWithItsSeedLineAndFiftyMetreCamera) {
    WorldStartQuietStart quiet;
    env::Override seed("VESK_SEED", "42");
    AppState s;
    s.last_snapshot_tick = 500;  // the previous game's last tick
    testing::internal::CaptureStderr();
    s.start_world(false);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.last_snapshot_tick, 0u);
    EXPECT_NE(log.find("WORLD_SEED=42 (центр 19.97297,15.00732)"), std::string::npos) << log;
    ASSERT_TRUE(s.terrain);
    ASSERT_TRUE(s.sim.has_value());
    EXPECT_EQ(s.world_seed, 42u);
    EXPECT_EQ(s.camera.distance, 50.0);
    EXPECT_EQ(s.deposits_version, s.sim->deposits_version);
    const uint64_t hash = state_hash(*s.sim);
    s.sim->tick = 77;
    s.start_world(false);  // nothing while a world is loaded
    EXPECT_EQ(s.sim->tick, 77u);
    s.sim->tick = 0;
    EXPECT_EQ(state_hash(*s.sim), hash);

    AppState again;
    again.start_world(false);
    EXPECT_EQ(state_hash(*again.sim), hash);  // the same seed builds the same world
}

TEST(WorldStart, LoadedGameKeepsItsSeedAndNeedsNoEnemy) {
    WorldStartQuietStart quiet;
    env::Override seed("VESK_SEED", "99");
    AppState s;
    SaveFile save;
    save.request_data.world_seed = 1234;
    save.request_data.site = DVec3(0.0, 0.0, 2.0);
    save.request_data.camera_focus = DVec3(0.0);  // no usable direction
    save.request_data.camera_distance = 3.0;
    save.name = "проба";
    s.pending_load = save;
    testing::internal::CaptureStderr();
    s.start_world(false);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.world_seed, 1234u);
    EXPECT_FALSE(s.pending_load.has_value());
    EXPECT_EQ(*s.start_focus, DVec3(0.0, 0.0, 1.0));
    EXPECT_EQ(s.camera.focus, DEFAULT_START);
    EXPECT_EQ(s.camera.distance, 10.0);
    EXPECT_FALSE(s.enemy_base.has_value());
    EXPECT_NE(log.find("фокус камеры не нормируется"), std::string::npos) << log;
    EXPECT_NE(log.find("СОХРАНЕНИЕ «проба» загружено (тик 0)"), std::string::npos) << log;
}

// A loaded camera stands at least 10 m away: a negative distance, and one that is no number
// (the reader refuses such a file, but the record may come from elsewhere), give 10 m.
TEST(WorldStart, ALoadedCameraDistanceIsAtLeastTenMetres) {
    for (const double saved : {-5.0, std::nan(""), double(INFINITY), 800.0}) {
        SCOPED_TRACE(saved);
        WorldStartQuietStart quiet;
        AppState s;
        SaveFile save;
        save.request_data.world_seed = 5;
        save.request_data.site = DEFAULT_START;
        save.request_data.camera_focus = DVec3(std::nan(""), 0.0, 1.0);
        save.request_data.camera_distance = saved;
        s.pending_load = save;
        testing::internal::CaptureStderr();
        s.start_world(false);
        testing::internal::GetCapturedStderr();
        const double expected = saved == 800.0 ? 800.0 : 10.0;
        EXPECT_EQ(s.camera.distance, expected);
        EXPECT_EQ(s.camera.target_distance, expected);
        EXPECT_EQ(s.camera.focus, DEFAULT_START);
    }
}

TEST(WorldStart, ALoadedAiAgainstAiGameIsWatched) {
    WorldStartQuietStart quiet;
    AppState s;
    SaveFile save;
    save.request_data.world_seed = 5;
    save.request_data.site = DEFAULT_START;
    save.request_data.camera_focus = DEFAULT_START;
    save.request_data.camera_distance = 800.0;
    save.ai_commanders[0] = SavedAiCommander{};
    save.ai_commanders[1] = SavedAiCommander{};
    s.pending_load = save;
    testing::internal::CaptureStderr();
    s.start_world(false);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(s.ai_vs_ai_observer);
    EXPECT_EQ(s.camera.distance, 800.0);
    EXPECT_NE(log.find("ЗАГРУЗКА: партия ИИ-против-ИИ — режим наблюдателя включён"), std::string::npos) << log;
}

// The deposits a world start lays, and those the camera regenerates later, never touch the
// walking units' obstacles: a local game, a loaded one and a network match alike.
TEST(WorldStartObstacles, RegeneratedDepositsLeaveTheWalkersContactsAlone) {
    enum class Start { Local, Loaded, Match };
    for (const Start kind : {Start::Local, Start::Loaded, Start::Match}) {
        WorldStartQuietStart quiet;
        env::Override per_side("VESK_PERSIDE", "3");
        AppState s;
        if (kind == Start::Loaded) {
            SaveFile save;
            save.request_data.world_seed = 31;
            save.request_data.site = DEFAULT_START;
            save.request_data.camera_focus = DEFAULT_START;
            save.request_data.camera_distance = 400.0;
            s.pending_load = save;
        }
        if (kind == Start::Match) s.net->match = std::make_unique<net_match::MatchFeed>(31, 0, net_match::Clock::now());
        testing::internal::CaptureStderr();
        s.start_world(false);
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(s.sim.has_value());
        Simulation& w = *s.sim;
        const std::string what = kind == Start::Local ? "local" : kind == Start::Loaded ? "loaded" : "match";
        ASSERT_GT(w.units.size(), 0u) << what;
        EXPECT_EQ(w.deposit_obstacles_fixed, 1) << what;
        EXPECT_TRUE(w.deposit_obstacles.empty()) << what;

        // The camera flies off and the deposits are laid around it.
        std::fill(w.units.contacts_built.begin(), w.units.contacts_built.end(), uint8_t{1});
        const uint64_t version = w.deposits_version;
        const TangentBasis tb = tangent_basis(DEFAULT_START);
        w.apply(std::vector<Command>{cmd::RegenDeposits{offset_on_sphere(DEFAULT_START, tb.east, tb.north, 2000.0 / R, 0.0), 3000.0}});
        EXPECT_EQ(w.deposits_version, version + 1) << what;
        EXPECT_TRUE(w.deposit_obstacles.empty()) << what;
        for (size_t u = 0; u < w.units.size(); u++) EXPECT_EQ(w.units.contacts_built[u], 1) << what << " unit " << u;
    }
}

TEST(WorldStart, PackBackendWithoutAPackFallsBackWithOneWarning) {
    WorldStartQuietStart quiet;
    env::Override backend("VESK_TERRAIN_BACKEND", "pack");
    AppState s;
    testing::internal::CaptureStderr();
    s.start_world(false);
    const std::string log = testing::internal::GetCapturedStderr();
    const std::string warn = "Рельеф: VESK_TERRAIN_BACKEND=pack, но пак не открыт (см. VESK_PACK_PATH) — fallback legacy";
    const size_t at = log.find(warn);
    EXPECT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(warn, at + 1), std::string::npos);
    EXPECT_FALSE(s.pack_terrain);
    EXPECT_TRUE(s.terrain);
}

TEST(OpenPack, TheSwitchPathIsNamedAndTheSettingsPathNotTried) {
    WorldStartQuietStart quiet;
    settings::Settings st;
    st.quality = true;
    st.pack_path = "/vesk-no-such-settings-pack";
    {
        env::Override path("VESK_PACK_PATH", "/vesk-no-such-pack");
        testing::internal::CaptureStderr();
        EXPECT_EQ(AppState::open_pack(st), nullptr);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("Положи папку пака по пути /vesk-no-such-pack или задай VESK_PACK_PATH."), std::string::npos)
            << log;
        EXPECT_EQ(log.find("/vesk-no-such-settings-pack"), std::string::npos) << log;
    }
    st.pack_path.reset();
    testing::internal::CaptureStderr();
    EXPECT_EQ(AppState::open_pack(st), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace

namespace {

TEST(EntityLists, ASelectionPastTheNewCountIsCleared) {
    AppState s;
    WorldSnapshot snap;
    snap.buildings.resize(2);
    s.selected_building = 1;
    s.build_entity_lists(snap);
    EXPECT_EQ(s.selected_building, 1u);
    EXPECT_EQ(s.frame_buildings.size(), 2u);
    EXPECT_EQ(s.frame_building_anims.size(), 2u);
    s.selected_building = 2;
    s.build_entity_lists(snap);
    EXPECT_FALSE(s.selected_building.has_value());
}

}  // namespace
