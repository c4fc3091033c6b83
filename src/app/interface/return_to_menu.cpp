// Leaving a game for the main menu (the pause menu's quit, loading a save) is the one place where
// a game is forgotten. First what ran it goes: its threads, the world, the captured cursor, its
// looping sounds and the network match. Then the main menu is shown. Then everything the game
// kept between frames is forgotten (`forget_game`), so that the next game, local or networked,
// starts with a clean interface, camera, network and renderer state. Only what the player chose
// (the game mode, the settings, the server and name) and what is kept across games on purpose
// (the autosave clock, the tessarin counts, the sound cues' memory) stays.
//
// A world start forgets nothing. It refuses while a world is loaded, and only this function
// drops one, so every world start (a new game, a loaded save, VESK_LOADSLOT, a network match)
// begins either with the state as it was built or with one that passed through here. World
// start only sets what its own world decides (app/world_start/world_start.cpp). A new field
// that belongs to one game is forgotten in `forget_game`, and nowhere else.

#include "app/app_state.h"
#include "app/controls/view_modes.h"
#include "app/remote/llm_sides.h"
#include "app/remote/net_frame.h"
#include "app/render/effect_renderers.h"
#include "app/render/ground_renderers.h"
#include "app/render/object_frame.h"
#include "app/render/world_renderers.h"
#include "audio/audio_system.h"
#include "net_match/driver.h"
#include "net_match/lobby.h"
#include "sim_thread/sim_thread.h"

namespace vesk {
namespace {

// Teardown: the match, its side and its dialogs, the lobby's games, hosting and connect jobs,
// the network clocks (set far in the past, so the next use acts at once).
void forget_network(AppState& s) {
    // Closing the match joins its feed threads; the connection and the connect jobs go after it.
    s.net->match.reset();
    s.net->connection.reset();
    s.net->connect_job.reset();
    net_match::NetSession fresh;
    fresh.server = std::move(s.net->server);
    fresh.name = std::move(s.net->name);
    fresh.print = std::move(s.net->print);
    s.net = std::move(fresh);
    s.lobby = net_match::Lobby{};
    s.match_flag = false;
    s.own_side = 0;
    s.match_end = {};
    s.match_live_tick.reset();
}

// Teardown: first person and the cockpit hold the cursor, and the menu needs it back.
void give_cursor_back(AppState& s) {
    if (s.view_mode != ViewMode::Strategic || s.cockpit) {
        s.view_mode = ViewMode::Strategic;
        s.camera.mode = OrbitMode{};
        s.look_delta = glm::vec2(0.0f);
        s.held_keys = HeldKeys{};
        app::set_cursor_capture(s, false);
    }
    s.cockpit.reset();
}

// Teardown: the game's looping sounds fall silent (the menu's music plays on).
void silence_loops(AppState& s) {
    for (audio::GainCell* cell : {&s.audio->wind_gain, &s.audio->motors_gain, &s.audio->crowd_gain, &s.audio->engine_gain})
        if (*cell) (*cell)->store(0.0f);
    s.audio->wind_current = s.audio->wind_target = 0.0f;
    s.audio->motors_current = s.audio->motors_target = 0.0f;
    s.audio->crowd_current = s.audio->crowd_target = 0.0f;
    s.audio->engine_current = s.audio->engine_target = 0.0f;
}

// The main menu with no screen over it: the saves screen, the lobby, the settings and the
// model picker closed, and the picker's row, page, search and an LLM-against-LLM game's first
// choice forgotten. The key, the address and the FREE filter are the player's.
void show_main_menu(AppState& s) {
    s.playing = false;
    s.save_menu_mode = 2;
    s.lobby_open = false;
    s.settings_open = false;
    s.llm_picker_open = false;
    s.llm_picker.selection.reset();
    s.llm_picker.page = 0;
    s.llm_picker.side = 0;
    s.llm_picker.first_side.reset();
    s.llm_search.clear();
}

// Everything the game kept between frames, each field once.
void forget_game(AppState& s) {
    // The world's lists, kept by index: the next game's building 0 opens its own gates.
    s.frame_buildings.clear();
    s.frame_building_anims.clear();
    s.frame_deposits.clear();
    // What world start set for this world and the game then gathered. The next world sets its
    // own observer flag, opponent's base and rock field. Its first frame's commands are
    // scheduled from tick 0, it asks for deposits around its own camera, and it shows its own
    // first refusal and released units.
    s.last_snapshot_tick = 0;
    s.ai_vs_ai_observer = false;
    s.enemy_base.reset();
    s.rock_seed.reset();
    s.regen_focus = DVec3(0.0, 0.0, 1.0);
    s.regen_distance = 1.0;
    s.refusal_seen = 0;
    s.released_seen = 0;
    s.deposits_version = 0;
    s.last_refusal = {};

    // What the player picked, built or was asked in it, and its prompts and notices.
    s.end_build_mode();
    s.build_rocks.clear();
    s.selected_building.reset();
    s.selected_deposit.reset();
    s.rally_pick.reset();
    s.hopper_target_pick = false;
    s.ui.catalogue_open = false;
    forget_timed_messages(s);
    // The hopper's help belongs to the cockpit just left. The spectator's reports count the next
    // game's ticks from its first.
    s.help_list_open = false;
    s.list_scroll = 0.0f;
    s.list_dragging = false;
    s.spectator_memory = {};
    // A module's "move" moves nothing until it selects in the next world.
    app::forget_port_selections(s);

    // A fling or a grab of the old ground would move the next game's camera. The next game, or a
    // save at another site, starts north-up.
    s.camera.stop_fling();
    s.camera.ground = 0.0;
    s.camera.up.reset();
    s.pan = PanGrab{};
    s.follow_mode = false;

    // The renderers' lists and caches of the old world: the renderers stay for the next one.
    app::forget_globe_cap(s);
    app::forget_ground_effects(s);
    app::forget_game_objects(s);
    app::forget_game_effects(s);
}

}  // namespace

void AppState::return_to_main_menu() {
    // Stopped and joined, so that no save or step of the old game outlives it. This is the only
    // place where a world is dropped.
    if (sim_thread) {
        sim_thread->stop();
        sim_thread.reset();
    }
    sim.reset();
    terrain.reset();
    app::stop_llm_sides(*this);
    forget_network(*this);
    give_cursor_back(*this);
    silence_loops(*this);

    show_main_menu(*this);
    forget_game(*this);
}

}  // namespace vesk
