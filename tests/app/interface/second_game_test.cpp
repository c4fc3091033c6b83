// A second game starts clean. A player plays a game on the map pack, with a command module
// connected, goes back to the menu and starts another game: a new one on the legacy maps, a
// legacy save, a network match or a world of bench sides. Nothing of the first game may show
// in the second: not the pack's ground on the globe, not the module's selection, not the
// camera's turn, the old opponent's base, the picker's choice, the gates, windows and deposit
// discs kept by index or position, the hopper's help or the smoke reports' clock. What is
// carried over on purpose (the autosave clock, the tessarin counts) stays.

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_fixture.h"
#include "app/app_state.h"
#include "app/network_match.h"
#include "app/render/world_renderers.h"
#include "app/state/director_feed.h"
#include "bubbles/bubble_renderer.h"
#include "connector/port_exchange.h"
#include "core/env.h"
#include "deposits_render/deposit_renderer.h"
#include "globe/globe_renderer.h"
#include "map_pack/pack_writer.h"
#include "planet_lod/detail_window.h"
#include "planet_lod/detail_window_worker.h"
#include "simulation/simulation.h"
#include "texture/render/equirect.h"
#include "world/save_state.h"

namespace vesk {
namespace {

// A uniform pack with a colour layer and all 18 micro patches: its game bakes the pack's
// surface, loads the micro atlas and runs the detail-window worker.
testpack::Pack full_pack() {
    testpack::Pack p = testpack::uniform_lod0_pack(30000);
    for (uint8_t b = 0; b < 3; ++b)
        for (uint32_t i = 0; i < 6; ++i)
            p.pages.push_back(testpack::page({b, static_cast<uint8_t>(LayerKind::Micro), 0, i, 0},
                                             std::vector<uint8_t>(512 * 512, 9)));
    return p;
}

class SecondGame : public test::HiddenWindowState {
protected:
    SecondGame() : HiddenWindowState("second_game_test") { testpack::write_pack(pack_dir.path(), full_pack()); }

    testpack::TempDir pack_dir;
    env::Override pack_path{"VESK_PACK_PATH", pack_dir.str()};
    env::Override backend{"VESK_TERRAIN_BACKEND", std::nullopt};  // the quality setting decides
    env::Override window_worker{"VESK_NOWIN", std::nullopt};
    env::Override seed{"VESK_SEED", "42"};
    std::vector<std::unique_ptr<env::Override>> quiet = [] {
        std::vector<std::unique_ptr<env::Override>> v;
        for (const char* n : {"VESK_PERSIDE", "VESK_BENCH", "VESK_MAPTEST", "VESK_FOCUS", "VESK_ALT", "VESK_NOENEMY",
                              "VESK_AIVSAI", "VESK_SURFACE", "VESK_AISMOKE", "VESK_CONNECT", "VESK_CONNECT2"})
            v.push_back(std::make_unique<env::Override>(n, std::nullopt));
        return v;
    }();
};

void frames(AppState& s, int n) {
    for (int i = 0; i < n; ++i) s.frame();
}

// One "move" of the module on port 0, as the frame hands it to the bus.
std::vector<BusRecord> port_says(AppState& s, Command c) {
    connector::PortGame game;
    return connector::translate_port_commands(s.command_ports[0], {std::move(c)}, game, 0);
}

enum class Second : uint8_t { NewLegacy, LoadedLegacySave, NetworkMatch, BenchSides };

TEST_F(SecondGame, StartsWithNothingOfThePackGameBefore) {
    AppState& s = build(96, 64);
    ASSERT_TRUE(s.pack && s.globe && s.base_colour && s.ground_effects.deposits && s.bubble_renderer);
    s.command_ports.emplace_back();  // a module on side 0's port (its socket plays no part here)
    s.llm_key = "key-of-the-player";
    const CommandOrigin pc = CommandOrigin::pc();

    struct Case {
        const char* what;
        Second second;
    };
    for (const Case& k : {Case{"new game, legacy quality", Second::NewLegacy},
                          Case{"legacy save loaded", Second::LoadedLegacySave},
                          Case{"network match", Second::NetworkMatch},
                          Case{"bench sides", Second::BenchSides}}) {
        SCOPED_TRACE(k.what);
        // The first game, on the pack, from the menu.
        s.settings.quality = true;
        s.apply_ui_action(UiButton::MenuPlay, pc);
        ASSERT_TRUE(s.pack_terrain);
        ASSERT_TRUE(s.pack_surface && s.detail_window);
        ASSERT_EQ(s.globe->base.texture, s.pack_surface->texture);
        ASSERT_EQ(s.globe->micro_weight, 1.0f);
        frames(s, 2);
        // The worker's first window arrived (its rectangle only: the texels play no part here).
        app::globe_take_detail_window(
            s, planet_lod::DetailWindow{.u_min = 0.55f, .v_min = 0.4f, .u_span = 0.01f, .v_span = 0.01f});
        ASSERT_EQ(s.globe->win_weight, 1.0f);
        ASSERT_TRUE(s.enemy_base);

        // What the player and the module did in it.
        ASSERT_TRUE(port_says(s, cmd::Select{{0, 1}, false}).empty());
        s.camera.up = glm::normalize(DVec3(0.25, 1.0, 0.0));  // a pan turned the view
        s.llm_picker.selection = 7;
        s.llm_picker.page = 1;
        s.llm_search = "gpt";
        s.help_list_open = true;
        s.list_scroll = 120.0f;
        s.list_dragging = true;
        s.spectator_memory.smoke_report_tick = 90'000;
        s.frame_building_anims.assign(1, app::BuildingAnim{.kind = BuildingKind::MainBase, .gate_open = 1.0f});
        s.bubble_renderer->scene.unit_states.assign(4, bubbles::BubbleState{.on_time = 1000.0f, .code = 3});
        s.tessarin_seen = {3, 4};
        s.autosave_timer = 120.0f;
        const std::vector<Deposit> deposits = s.frame_deposits;
        ASSERT_FALSE(deposits.empty());
        const DVec3 focus = s.camera.focus;
        const double distance = s.camera.distance;
        deposits_render::DepositGeometry& discs = s.ground_effects.deposits->geometry;
        discs.update(deposits, *s.terrain, focus, distance, focus * (R + distance));

        s.apply_ui_action(UiButton::GameQuitYes, pc);
        EXPECT_FALSE(s.llm_picker.selection);
        EXPECT_EQ(s.llm_picker.page, 0u);
        EXPECT_EQ(s.llm_search, "");
        EXPECT_EQ(s.llm_key, "key-of-the-player");
        EXPECT_FALSE(s.help_list_open);
        EXPECT_EQ(s.list_scroll, 0.0f);
        EXPECT_FALSE(s.list_dragging);
        EXPECT_TRUE(s.frame_building_anims.empty()) << "the next game's building 0 would open the old gate";
        EXPECT_TRUE(s.bubble_renderer->scene.unit_states.empty()) << "the next game's units would show old windows";

        // The second game, on the legacy maps.
        s.settings.quality = false;
        std::optional<env::Override> bench;
        switch (k.second) {
            case Second::NewLegacy: break;
            case Second::LoadedLegacySave: {
                SaveFile save;
                save.request_data.world_seed = 42;
                save.request_data.site = focus;
                save.request_data.camera_focus = focus;
                save.request_data.camera_distance = 300.0;
                s.pending_load = save;
                break;
            }
            case Second::NetworkMatch: test::join_network_match(s, 0); break;
            case Second::BenchSides: bench.emplace("VESK_PERSIDE", "2"); break;
        }
        s.start_world(false);
        s.playing = true;
        ASSERT_TRUE(s.sim && s.terrain);
        EXPECT_FALSE(s.pack_terrain);
        // Carried over on purpose: the first frame compares the next game's tessarin counts with these.
        EXPECT_EQ(s.tessarin_seen, (std::array<uint32_t, 2>{3, 4}));

        // The globe draws the legacy ground: its own colour map, no window, no micro bump.
        EXPECT_EQ(s.globe->base.texture, s.base_colour->texture);
        EXPECT_EQ(s.globe->micro_weight, 0.0f);
        EXPECT_EQ(s.globe->win_weight, 0.0f);
        EXPECT_FALSE(s.detail_window);
        EXPECT_FALSE(s.pack_surface);
        // North-up, and no opponent's base but the one this world's enemy set-up placed.
        EXPECT_FALSE(s.camera.up);
        if (k.second == Second::NewLegacy) EXPECT_TRUE(s.enemy_base);
        else EXPECT_FALSE(s.enemy_base);
        // The module has selected nothing in this world: its "move" moves nobody.
        const std::vector<BusRecord> moved = port_says(s, cmd::Move{focus});
        ASSERT_EQ(moved.size(), 1u);
        const auto* order = std::get_if<cmd::MatchOrder>(&moved[0].command);
        ASSERT_NE(order, nullptr);
        EXPECT_TRUE(order->ids.empty());
        // The first minute of the second game reports.
        WorldSnapshot minute = *s.sim_snapshot();
        minute.tick = app::SMOKE_REPORT_TICKS;
        EXPECT_FALSE(app::smoke_report(s.spectator_memory, minute).empty());

        frames(s, 2);
        // The old deposits at the old places stand on this ground, as a fresh renderer puts them.
        discs.update(deposits, *s.terrain, focus, distance, focus * (R + distance));
        deposits_render::DepositGeometry fresh;
        fresh.update(deposits, *s.terrain, focus, distance, focus * (R + distance));
        ASSERT_FALSE(fresh.meshes.empty()) << "no deposit disc drawn: nothing below is compared";
        ASSERT_EQ(discs.meshes.size(), fresh.meshes.size());
        for (size_t i = 0; i < fresh.meshes.size(); ++i)
            EXPECT_EQ(discs.meshes[i].disc.front().pos, fresh.meshes[i].disc.front().pos) << "deposit " << i;
        EXPECT_FALSE(s.camera.up);

        EXPECT_GE(s.autosave_timer, 120.0f) << "the autosave clock runs on";

        s.apply_ui_action(UiButton::GameQuitYes, pc);
    }
}

}  // namespace
}  // namespace vesk
