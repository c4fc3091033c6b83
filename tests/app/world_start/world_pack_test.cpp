// World start on a generated map pack: the pack terrain, the micro-texture dictionary lines
// and the detail-window worker.
#include <gtest/gtest.h>

#include <memory>

#include <SDL2/SDL.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "app/app_state.h"
#include "app/lookups/frame_helpers.h"
#include "app/gates/map_test_frame.h"
#include "core/env.h"
#include "demo_gates/gate_records.h"
#include "globe/globe_renderer.h"
// The test pack writer (the game itself only reads packs).
#include "map_pack/pack_writer.h"
#include "simulation/simulation.h"
#include "texture/render/equirect.h"
#include "tile_cache/tile_cache.h"

using namespace vesk;

namespace {

// Builds a uniform pack plus 18 micro pages, numbered n = b * 6 + i over three values of b and six
// of i. The first `good` pages hold the full 512 × 512 bytes and the rest only 100, too few for a
// patch. With good = 17 just the last page, b = 2 and i = 5, is short; with 18 none is.
testpack::Pack with_micro_patches(size_t good) {
    testpack::Pack p = testpack::uniform_lod0_pack(30000);
    for (uint8_t b = 0; b < 3; ++b)
        for (uint32_t i = 0; i < 6; ++i) {
            const size_t n = b * 6u + i;
            p.pages.push_back(testpack::page({b, static_cast<uint8_t>(LayerKind::Micro), 0, i, 0},
                                             std::vector<uint8_t>(n < good ? 512 * 512 : 100, 9)));
        }
    return p;
}

// Writes a pack to a temporary directory and points the terrain switches at it. It must be made
// before the state opens its pack, and must outlive that state. Since env is declared after dir,
// it is destroyed first, so the path switch goes before the directory object it names.
struct PackWorld {
    testpack::TempDir dir;
    std::vector<std::unique_ptr<env::Override>> env;
    explicit PackWorld(size_t good_patches, bool nowin) {
        testpack::write_pack(dir.path(), with_micro_patches(good_patches));
        env.push_back(std::make_unique<env::Override>("VESK_PACK_PATH", dir.str()));
        env.push_back(std::make_unique<env::Override>("VESK_TERRAIN_BACKEND", "pack"));
        // When nowin is false the switch is unset explicitly, so a value inherited from the
        // surrounding environment cannot decide the case.
        env.push_back(std::make_unique<env::Override>("VESK_NOWIN", nowin ? std::optional<std::string>("") : std::nullopt));
        for (const char* n : {"VESK_PERSIDE", "VESK_BENCH", "VESK_MAPTEST", "VESK_SEED", "VESK_FOCUS"})
            env.push_back(std::make_unique<env::Override>(n, std::nullopt));
    }
};

TEST(WorldStartOnAPack, SeventeenGoodPatchesGiveTheProceduralBumpAndAWorker) {
    // One short patch out of eighteen is enough to refuse the whole dictionary: the log below
    // reports none in the pack and names the procedural bump instead.
    PackWorld w(17, false);
    AppState s;
    // A default-made state has no pack, so it is opened here by hand once PackWorld has set the
    // path, and before start_world, which uses the pack it finds in the state.
    s.pack = AppState::open_pack(s.settings);
    ASSERT_NE(s.pack, nullptr);
    testing::internal::CaptureStderr();
    s.start_world(false);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Рельеф: VeskPack «mars» (научные высоты HRSC/MOLA)"), std::string::npos) << log;
    EXPECT_NE(log.find("Микрофактура: CTX-словаря в паке нет — процедурный бамп"), std::string::npos) << log;
    EXPECT_TRUE(s.pack_terrain);
    EXPECT_TRUE(s.detail_window.has_value());
    EXPECT_TRUE(s.pack->count_main_thread_reads);
    ASSERT_TRUE(s.sim.has_value());
    EXPECT_TRUE(s.sim->mask_source.has_value());
    // The bus samples the pack for the running world (masks {0, 0, 7, 255}: class 7).
    EXPECT_EQ(std::get<reply::MapSample>(s.bus_query(query::MapSample{DVec3(0.0, 0.0, 2.0)})),
              reply::MapSample{});  // no tile cache yet: the state was not built with the pack
    // The same query gave an empty reply a moment ago. Adding only the cache and asking again
    // shows that its absence was the sole reason. The direction has length 2, so the query does
    // not need a unit vector.
    s.tile_cache.reset(new TileCache(TileCache::create(16ull << 20)));
    const auto sample = std::get<reply::MapSample>(s.bus_query(query::MapSample{DVec3(0.0, 0.0, 2.0)}));
    EXPECT_TRUE(sample.ok);
    EXPECT_EQ(sample.material_id, 7);
    EXPECT_EQ(sample.material_name, app::geologic_unit_name(7));
    // The mask's last byte is 255, which reads as 255 / 255 = 1.0.
    EXPECT_NEAR(sample.ice_probability, 1.0f, 1e-6f);
}

// A full dictionary is active only on a globe that took it; a state without a window has none.
TEST(WorldStartOnAPack, FullDictionaryWithoutAGlobeIsNotActiveAndNoWorkerUnderNowin) {
    // All eighteen patches are full, so when the dictionary is not reported as active the reason
    // is the missing globe and not a short patch.
    PackWorld w(18, true);
    AppState s;
    s.pack = AppState::open_pack(s.settings);
    ASSERT_NE(s.pack, nullptr);
    ASSERT_FALSE(s.globe);
    testing::internal::CaptureStderr();
    s.start_world(false);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("Микрофактура: CTX-словарь (3 биома × 6 патчей) активен"), std::string::npos) << log;
    EXPECT_FALSE(s.detail_window.has_value());
}

// MAPTEST's seam check runs only with the gate on and the terrain from the open pack; its
// value waits in the gate's record for the report.
TEST(WorldStartOnAPack, MapTestMeasuresTheSeamOnPackTerrainOnly) {
    testpack::TempDir dir;
    testpack::write_pack(dir.path(), testpack::uniform_lod0_pack(30000));
    env::Override path("VESK_PACK_PATH", dir.str());
    struct Case {
        bool gate;
        bool pack_terrain;
        bool measured;
    };
    // The first case has both conditions; each of the others drops one, so neither the gate nor
    // the pack terrain suffices alone.
    for (const Case c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
        AppState s;
        s.pack = AppState::open_pack(s.settings);
        ASSERT_NE(s.pack, nullptr);
        // start_world is not called here. The terrain flag and the gate are set directly, so the
        // seam check runs by itself and the captured log holds nothing but its line.
        s.pack_terrain = c.pack_terrain;
        s.gates->map_test.enabled = c.gate;
        testing::internal::CaptureStderr();
        app::map_test_seam_check(s);
        const std::string log = testing::internal::GetCapturedStderr();
        if (c.measured) {
            // A pack of one height everywhere meets itself across every edge.
            EXPECT_EQ(log.rfind("MAPTEST: шов граней рельефа max 0.0 м (12 рёбер × 32 пробы за ", 0), 0u) << log;
            // The elapsed time varies from run to run, so the line is matched only at its two
            // ends. The tail is five bytes long because the Cyrillic letter takes two in UTF-8: 1
            // + 2 + 1 + 1.
            EXPECT_EQ(log.substr(log.size() - 5), " с)\n") << log;
            ASSERT_TRUE(s.gates->map_test.seam_m.has_value());
            EXPECT_NEAR(*s.gates->map_test.seam_m, 0.0f, 0.05f) << "f32 bilinear reads of one height";
        } else {
            EXPECT_EQ(log, "") << "gate " << c.gate << " pack terrain " << c.pack_terrain;
            EXPECT_FALSE(s.gates->map_test.seam_m.has_value());
        }
    }
}

}  // namespace

namespace {

TEST(WorldStartOnAPack, WithAGpuThePackSurfaceIsBakedAndTheBusSamplesThePack) {
    PackWorld w(18, true);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    {
        // Kept in an optional inside its own block so that the state, with its device and window,
        // is destroyed before SDL's video subsystem is shut down below.
        std::optional<AppState> s;
        {
#if defined(__SANITIZE_ADDRESS__)
            // Leak tracking is off only while the window and the state are being made. It resumes
            // at the end of this inner block, so start_world and the checks are tracked again.
            __lsan::ScopedDisabler no_leak_tracking;
#endif
            // SDL reads the GL attributes when it creates an OpenGL window, so they have to be set
            // before SDL_CreateWindow.
            gpu::set_window_gl_attributes();
            SDL_Window* win = SDL_CreateWindow("pack", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            ASSERT_NE(win, nullptr);
            // Unlike the default-made states above, one made by create comes with its pack and
            // tile cache already open, as the two asserts after the block require.
            auto made = AppState::create(gpu::share_window(win));
            ASSERT_TRUE(made.has_value()) << made.error().to_string();
            s.emplace(std::move(*made));
        }
        ASSERT_NE(s->pack, nullptr);
        ASSERT_NE(s->tile_cache, nullptr);
        testing::internal::CaptureStderr();
        s->start_world(false);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("Поверхность: VeskPack цвет+THEMIS 2048×1024 за "), std::string::npos) << log;
        EXPECT_NE(log.find("Микрофактура: CTX-словарь (3 биома × 6 патчей) активен"), std::string::npos) << log;
        ASSERT_TRUE(s->globe);
        EXPECT_EQ(s->globe->micro_weight, 1.0f) << "the globe's bump reads the dictionary";
        ASSERT_TRUE(s->pack_surface.has_value());
        // A full mip chain for 2048 × 1024 halves the longer side down to 1: 2048 is 2 to the
        // power 11, which gives 11 + 1 = 12 levels.
        EXPECT_EQ(s->gpu.device.texture_desc(s->pack_surface->texture)->mip_level_count, 12u);
        const auto sample = std::get<reply::MapSample>(s->bus_query(query::MapSample{DVec3(0.0, 0.0, 2.0)}));
        EXPECT_TRUE(sample.ok);
        EXPECT_EQ(sample.material_id, 7);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
