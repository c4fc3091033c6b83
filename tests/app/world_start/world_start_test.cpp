// World start without a window: the configuration it takes, the start ring, the opponent, the
// rock field the renderer draws and the map-pack fall-backs.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <glm/geometric.hpp>

#include "app/app_state.h"
#include "app/world_start/world_config.h"
#include "app/world_start/world_setup.h"
#include "core/env.h"
#include "net_match/driver.h"
#include "scatter/render/rock_renderer.h"
#include "scatter/rock_search.h"
#include "simulation/state_hash.h"

using namespace vesk;
using namespace vesk::app;

namespace {

// Every switch world start reads that could change these tests, unset.
struct WorldStartQuietStart {
    // Pointers let the list grow without moving an override that is already in force. A test makes
    // this object first and its own overrides after it, so that the later values win.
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

// Turns the chord between two unit directions into ground distance: half the chord is the sine of
// half the angle.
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
            // A ring has twelve points 30° apart, and each ring is turned a further 15° so that
            // points of neighbouring rings do not line up. Ring 1 starts at 15°; ring 2 with j = 5
            // gives (1 + 5) × 30° = 180°; ring 20 with j = 11 gives 630°, which the next line
            // brings to −90°.
            double want = (0.5 * k + j) * 2.0 * std::numbers::pi / 12.0;
            want = std::remainder(want, 2.0 * std::numbers::pi);
            // The difference is wrapped as well, because near 180°, where ring 2 with j = 5 falls,
            // atan2 may return either sign and a plain subtraction could give a full turn.
            EXPECT_NEAR(std::remainder(angle - want, 2.0 * std::numbers::pi), 0.0, 1e-6) << k << " " << j;
        }
    const Terrain flat = Terrain::flat_terrain();
    EXPECT_TRUE(usable_start(start, flat));
    // On flat ground the start is usable as it stands, and an empty result means that it need not
    // move.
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
    // The start is refused at 0 m and ring 1 as a whole at 80 m. The first point of ring 2 lies
    // 160 m away at (1 + 0) × 30° = 30°, north of the start, so it is taken at once.
    const auto shift = shifted_start(start, usable);
    ASSERT_TRUE(shift.has_value());
    EXPECT_EQ(shift->metres, 160.0);
    EXPECT_EQ(shift->site, ring_point(start, 2, 0));
    // The result is empty both when no point will do and when the start is already good, so a
    // caller cannot tell the two apart from it alone.
    EXPECT_FALSE(shifted_start(start, [](const DVec3&) { return false; }).has_value());
    EXPECT_FALSE(shifted_start(start, [](const DVec3&) { return true; }).has_value());
}

TEST(EnemySetup, ScriptedBaseFourHundredFiftyMetresAway) {
    WorldStartQuietStart quiet;
    // This switch selects the scripted opponent in place of the commander that the same mode gets
    // in the tests below.
    env::Override perf("VESK_PERFTEST", "");
    Simulation world = Simulation::create(0, 42, glm::vec3(DEFAULT_START));
    testing::internal::CaptureStderr();
    const EnemySetup e = set_up_enemy(world, DEFAULT_START, GameMode::PlayerVsAi);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("ВРАГ (скриптовый, перф/марш-сценарий): база в ~450 м"), std::string::npos) << log;
    ASSERT_TRUE(e.enemy_base.has_value());
    const TangentBasis b = tangent_basis(DEFAULT_START);
    const DVec3 d = *e.enemy_base - DEFAULT_START;
    // The base is 420 m east and 160 m north. √(420² + 160²) is about 449.4, which is the 450 m
    // named in the log.
    EXPECT_NEAR(glm::dot(d, b.east) * R, 420.0, 0.5);
    EXPECT_NEAR(glm::dot(d, b.north) * R, 160.0, 0.5);
    EXPECT_EQ(world.scripted_enemy, 1);
    // Collects side 1's buildings in the order they were placed, each with a flag for being under
    // construction, so kind, order and state are compared together.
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

    // The perf switch is still set, so here the two compete over a new world made with the same
    // arguments.
    env::Override none("VESK_NOENEMY", "");
    Simulation quiet_world = Simulation::create(0, 42, glm::vec3(DEFAULT_START));
    const size_t before = quiet_world.buildings.size();
    EXPECT_FALSE(set_up_enemy(quiet_world, DEFAULT_START, GameMode::PlayerVsAi).enemy_base.has_value());
    EXPECT_EQ(quiet_world.buildings.size(), before);  // the no-enemy switch wins
}

TEST(EnemySetup, AiAgainstAiGivesSideZeroACommander) {
    WorldStartQuietStart quiet;
    // The mode passed below is still player against AI, so the commander for side 0 comes from
    // this switch alone.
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

// The fair opponent by mode: the language-model modes give side 1 one unit and no built-in
// commander (its model commands it); the AI-against-AI set-up still runs for side 0.
TEST(EnemySetup, TheModelModesLeaveSideOneWithoutABuiltInCommander) {
    struct Case {
        const char* what;
        GameMode mode;
        bool aivsai_switch;
        bool side0_commander;
        bool side1_commander;
    };
    // The last row sets both rules against each other: the switch still gives side 0 a commander,
    // while the model mode keeps side 1 without one. In the other rows the mode alone decides.
    const Case cases[] = {
        {"player against the AI", GameMode::PlayerVsAi, false, false, true},
        {"model against the AI", GameMode::LlmVsAi, false, false, true},
        {"AI against AI", GameMode::AiVsAi, false, true, true},
        {"player against a model", GameMode::PlayerVsLlm, false, false, false},
        {"model against a model", GameMode::LlmVsLlm, false, false, false},
        {"player against a model, VESK_AIVSAI", GameMode::PlayerVsLlm, true, true, false},
    };
    for (const Case& c : cases) {
        WorldStartQuietStart quiet;
        env::Override aivsai("VESK_AIVSAI", c.aivsai_switch ? std::optional<std::string>("") : std::nullopt);
        Simulation world = Simulation::create(0, 42, glm::vec3(DEFAULT_START));
        testing::internal::CaptureStderr();
        const EnemySetup e = set_up_enemy(world, DEFAULT_START, c.mode);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(world.ai_commanders[0].has_value(), c.side0_commander) << c.what;
        EXPECT_EQ(world.ai_commanders[1].has_value(), c.side1_commander) << c.what;
        // The observer flag goes with side 0's commander, since with one in place nobody plays
        // that side by hand; one column of the table therefore serves both checks.
        EXPECT_EQ(e.ai_vs_ai_observer, c.side0_commander) << c.what;
        EXPECT_TRUE(e.enemy_base.has_value()) << c.what;
        // Adds one for each unit that is not on side 0 and not dead. Side 1 must have one even in
        // the modes where it gets no commander.
        size_t side1_units = 0;
        for (size_t i = 0; i < world.units.faction.size(); ++i)
            side1_units += world.units.faction[i] != 0 && world.units.state[i] != UNIT_DEAD;
        EXPECT_GE(side1_units, 1u) << c.what;
        EXPECT_NE(log.find("ВРАГ: честный ИИ-командир — 1 тессарина, равный старт (250 металла / 230 реголита)"),
                  std::string::npos)
            << c.what << "\n" << log;
    }
}

TEST(WorldStart, OneWorldAtATimeWithItsSeedLineAndFiftyMetreCamera) {
    WorldStartQuietStart quiet;
    env::Override seed("VESK_SEED", "42");
    AppState s;
    s.last_snapshot_tick = 500;  // the previous game's last tick, forgotten when it was left
    s.return_to_main_menu();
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
    // The reference for both comparisons below: the ignored second start, and a new state built
    // from the same seed.
    const uint64_t hash = state_hash(*s.sim);
    // Used as a marker: if the second start_world built a new world, the 77 would be lost.
    s.sim->tick = 77;
    s.start_world(false);  // nothing while a world is loaded
    EXPECT_EQ(s.sim->tick, 77u);
    // The marker is taken out again so that the hash can be compared with the one from before.
    s.sim->tick = 0;
    EXPECT_EQ(state_hash(*s.sim), hash);

    AppState again;
    again.start_world(false);
    EXPECT_EQ(state_hash(*again.sim), hash);  // the same seed builds the same world
}

TEST(WorldStart, LoadedGameKeepsItsSeedAndNeedsNoEnemy) {
    WorldStartQuietStart quiet;
    // Differs from the seed in the save, so the check for 1234 shows that a loaded game ignores
    // the switch.
    env::Override seed("VESK_SEED", "99");
    AppState s;
    SaveFile save;
    save.request_data.world_seed = 1234;
    // Deliberately of length 2: the start focus must come out as the unit vector (0, 0, 1).
    save.request_data.site = DVec3(0.0, 0.0, 2.0);
    // A zero vector cannot be normalised. The camera then goes to the default start and not to the
    // save's own site, and the log says so.
    save.request_data.camera_focus = DVec3(0.0);  // no usable direction
    save.request_data.camera_distance = 3.0;
    save.name = "проба";
    s.pending_load = save;
    testing::internal::CaptureStderr();
    s.start_world(false);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.world_seed, 1234u);
    // The save is consumed by the start, so the next world will not load it again.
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
    // Infinity is also expected to give 10, so the rule is more than a lower bound: a plain
    // maximum of infinity and 10 would keep the infinity. Only 800 passes unchanged.
    for (const double saved : {-5.0, std::nan(""), double(INFINITY), 800.0}) {
        SCOPED_TRACE(saved);
        WorldStartQuietStart quiet;
        AppState s;
        SaveFile save;
        save.request_data.world_seed = 5;
        save.request_data.site = DEFAULT_START;
        // A single NaN component spoils the whole direction, so in every case here the focus falls
        // back to the default start.
        save.request_data.camera_focus = DVec3(std::nan(""), 0.0, 1.0);
        save.request_data.camera_distance = saved;
        s.pending_load = save;
        testing::internal::CaptureStderr();
        s.start_world(false);
        testing::internal::GetCapturedStderr();
        // NaN compares unequal to everything, 800 included, so it lands on the 10 m branch like
        // the other bad values.
        const double expected = saved == 800.0 ? 800.0 : 10.0;
        EXPECT_EQ(s.camera.distance, expected);
        // The target is checked too, because a bad saved number left there would pull the camera
        // away from the corrected distance.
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
    // Commanders on both sides are the only sign in this save that nobody was playing; the
    // observer mode has to be worked out from them, as no switch is set.
    save.ai_commanders[0] = SavedAiCommander{};
    save.ai_commanders[1] = SavedAiCommander{};
    s.pending_load = save;
    testing::internal::CaptureStderr();
    s.start_world(false);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(s.ai_vs_ai_observer);
    EXPECT_TRUE(s.spectator()) << "the watcher's clicks no longer act for side 0";
    EXPECT_EQ(s.camera.distance, 800.0);
    EXPECT_NE(log.find("ЗАГРУЗКА: партия ИИ-против-ИИ — режим наблюдателя включён"), std::string::npos) << log;
}

// The deposits a world start lays, and those the camera regenerates later, never touch the
// walking units' obstacles: a local game, a loaded one and a network match alike.
TEST(WorldStartObstacles, RegeneratedDepositsLeaveTheWalkersContactsAlone) {
    enum class Start { Local, Loaded, Match };
    for (const Start kind : {Start::Local, Start::Loaded, Start::Match}) {
        // Comes before per_side, which sets one of the same switches again; in the other order the
        // value 3 would be lost.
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
        // A match is recognised by the feed already being in the state when start_world runs, so
        // it is attached first.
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
        // Taken just before the command, so that the comparison below counts this regeneration
        // only and not the deposits laid at the start.
        const uint64_t version = w.deposits_version;
        const TangentBasis tb = tangent_basis(DEFAULT_START);
        w.apply(std::vector<Command>{cmd::RegenDeposits{offset_on_sphere(DEFAULT_START, tb.east, tb.north, 2000.0 / R, 0.0), 3000.0}});
        // Guards the checks that follow: an unchanged version would mean that nothing was laid,
        // and untouched contacts would then say nothing.
        EXPECT_EQ(w.deposits_version, version + 1) << what;
        EXPECT_TRUE(w.deposit_obstacles.empty()) << what;
        for (size_t u = 0; u < w.units.size(); u++) EXPECT_EQ(w.units.contacts_built[u], 1) << what << " unit " << u;
    }
}

// The rocks drawn are the rocks the world plays on, whichever way it starts: a world of
// another seed than the rock renderer's gives the renderer its seed and drops the rocks it had
// built, and the rocks larger than 3 m that it then builds around the camera are the world's
// rock obstacles there (same centres, same order). A world of the renderer's own seed keeps
// its rocks.
TEST(WorldStartRocks, TheRockRendererDrawsTheWorldsRockField) {
    enum class Start { Local, Loaded, Match };
    const struct {
        Start kind;
        uint64_t seed;
        const char* what;
    } cases[] = {{Start::Local, 7, "local, seed 7"},
                 {Start::Loaded, 1234, "loaded, seed 1234"},
                 {Start::Match, 777, "match, seed 777"},
                 {Start::Local, scatter::ROCK_SEED, "local, the renderer's own seed"}};
    const Terrain flat = Terrain::flat_terrain();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WorldStartQuietStart quiet;
        // Only a local game takes its seed from the switch. The loaded and match cases set it to
        // 5, a value that must lose to the seed in the save or the feed.
        env::Override seed("VESK_SEED", std::to_string(c.kind == Start::Local ? c.seed : 5));
        AppState s;
        s.ground_effects.rocks.emplace();  // buffers play no part here
        scatter::RockRenderer& rocks = *s.ground_effects.rocks;
        Camera before;
        before.distance = 100.0;
        // Fills the renderer with rocks before the world exists, so that there is something for
        // the start to drop or, with its own seed, to keep.
        ASSERT_EQ(rocks.set.prepare(before, flat, false, nullptr), scatter::RockStep::Rebuilt);
        // Set by hand to match the list, since nothing is uploaded here. It must be above zero for
        // the later check for 0 to show a reset.
        rocks.count = static_cast<uint32_t>(rocks.set.instances.size());
        const size_t built = rocks.set.instances.size();
        ASSERT_GT(built, 0u);
        if (c.kind == Start::Loaded) {
            SaveFile save;
            save.request_data.world_seed = c.seed;
            save.request_data.site = DEFAULT_START;
            save.request_data.camera_focus = DEFAULT_START;
            save.request_data.camera_distance = 100.0;
            s.pending_load = save;
        }
        if (c.kind == Start::Match) s.net->match = std::make_unique<net_match::MatchFeed>(c.seed, 0, net_match::Clock::now());
        testing::internal::CaptureStderr();
        s.start_world(false);
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(s.sim.has_value());
        EXPECT_EQ(s.world_seed, c.seed);
        ASSERT_EQ(s.sim->rock_seed, std::optional<uint64_t>(c.seed));
        EXPECT_EQ(rocks.set.seed, c.seed);
        EXPECT_EQ(rocks.set.capacity, scatter::ROCK_CAPACITY);
        // With equal seeds the rocks already built are the right ones, so nothing may be thrown
        // away. The rest of the loop expects an emptied renderer and is skipped.
        if (c.seed == scatter::ROCK_SEED) {
            EXPECT_TRUE(rocks.set.built);
            EXPECT_EQ(rocks.set.instances.size(), built);
            continue;
        }
        EXPECT_FALSE(rocks.set.built);
        EXPECT_TRUE(rocks.set.instances.empty());
        EXPECT_TRUE(rocks.set.near_rocks.empty());
        EXPECT_EQ(rocks.count, 0u);

        // Works on a copy, so the state's camera stays as the start left it. The distance is
        // brought to 100, which the search angle below is derived from.
        Camera here = s.camera;
        here.distance = 100.0;
        ASSERT_EQ(rocks.set.prepare(here, *s.terrain, false, nullptr), scatter::RockStep::Rebuilt);
        ASSERT_LT(rocks.set.instances.size(), rocks.set.capacity);  // the walk was not cut short
        // The search must cover the same cap of ground as the renderer's walk, or the two counts
        // would differ. The angle is widened by 1.4 and held to at most 1.5 rad.
        const double q = std::min(1.4 * scatter::rock_query_angle(here.distance), 1.5);
        const std::vector<scatter::Rock> obstacles = scatter::rocks_in_radius(*s.sim->rock_seed, here.focus, q);
        ASSERT_FALSE(obstacles.empty());
        std::vector<glm::vec3> drawn_large;
        // Keeps only rocks larger than 3 m, the ones that are obstacles; their first three
        // components give the direction of the rock's centre.
        for (const scatter::RockDraw& d : rocks.set.instances)
            if (d.pos_scale.w > 3.0f) drawn_large.push_back(glm::vec3(d.up_rot));
        ASSERT_EQ(drawn_large.size(), obstacles.size());
        // The renderer stores floats, so each obstacle's centre is narrowed to float before the
        // exact comparison. Equal order matters as well, since the lists are compared index by
        // index.
        for (size_t i = 0; i < obstacles.size(); ++i) EXPECT_EQ(drawn_large[i], glm::vec3(obstacles[i].centre)) << i;
        EXPECT_NE(scatter::rocks_in_radius(scatter::ROCK_SEED, here.focus, q), obstacles);  // the case means something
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
    // The second search starts one byte after the first hit, so it finds only a repeat of the
    // warning.
    EXPECT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(warn, at + 1), std::string::npos);
    EXPECT_FALSE(s.pack_terrain);
    EXPECT_TRUE(s.terrain);
}

TEST(OpenPack, TheSwitchPathIsNamedAndTheSettingsPathNotTried) {
    WorldStartQuietStart quiet;
    settings::Settings st;
    st.quality = true;
    // Differs from the path in the switch, so the log reveals which of the two was tried.
    st.pack_path = "/vesk-no-such-settings-pack";
    {
        // Confined to this block; the last check needs both sources of a path gone, the switch and
        // the settings.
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
    // With no path from either source there is nothing to open, which is a normal start without a
    // pack, so the log stays silent.
    EXPECT_EQ(AppState::open_pack(st), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace

namespace {

TEST(EntityLists, ASelectionPastTheNewCountIsCleared) {
    AppState s;
    WorldSnapshot snap;
    // With two buildings the valid indices are 0 and 1. Selecting 1, the last one, survives the
    // rebuild, while 2 equals the count and is cleared.
    snap.buildings.resize(2);
    s.selected_building = 1;
    s.build_entity_lists(snap);
    EXPECT_EQ(s.selected_building, 1u);
    EXPECT_EQ(s.frame_buildings.size(), 2u);
    // Both lists get one entry per building, so one index can be used for either.
    EXPECT_EQ(s.frame_building_anims.size(), 2u);
    s.selected_building = 2;
    s.build_entity_lists(snap);
    EXPECT_FALSE(s.selected_building.has_value());
}

}  // namespace
