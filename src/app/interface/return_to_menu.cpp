// Leaving a game for the main menu (the pause menu's quit, loading a save): the world goes, and
// with it everything the game and a network match kept between frames, so that the next game,
// local or networked, starts from a clean interface, camera, network and renderer state. Only
// what the player chose (the game mode, the settings, the server and name) stays.

#include "app/app_state.h"
#include "app/controls/view_modes.h"
#include "app/remote/llm_sides.h"
#include "app/render/effect_renderers.h"
#include "app/render/ground_renderers.h"
#include "app/render/world_renderers.h"
#include "audio/audio_system.h"
#include "net_match/driver.h"
#include "net_match/lobby.h"
#include "sim_thread/sim_thread.h"

namespace vesk {
namespace {

// The match, its side and its dialogs, the lobby's games, hosting and connect jobs, the
// network clocks (far past: the next use acts at once).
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

// The playing-frame start's memory: the next game's first frame asks for deposits around its
// camera and shows its own first refusal and released units.
void forget_frame_start(AppState& s) {
    s.regen_focus = DVec3(0.0, 0.0, 1.0);
    s.regen_distance = 1.0;
    s.refusal_seen = 0;
    s.released_seen = 0;
    s.deposits_version = 0;
    s.last_refusal = {};
}

// The model picker's row, page, search and an LLM-against-LLM game's first choice; the key,
// the address and the FREE filter are the player's.
void forget_picker_choice(AppState& s) {
    s.llm_picker.selection.reset();
    s.llm_picker.page = 0;
    s.llm_picker.side = 0;
    s.llm_picker.first_side.reset();
    s.llm_search.clear();
}

void silence_loops(AppState& s) {
    for (audio::GainCell* cell : {&s.audio->wind_gain, &s.audio->motors_gain, &s.audio->crowd_gain, &s.audio->engine_gain})
        if (*cell) (*cell)->store(0.0f);
    s.audio->wind_current = s.audio->wind_target = 0.0f;
    s.audio->motors_current = s.audio->motors_target = 0.0f;
    s.audio->crowd_current = s.audio->crowd_target = 0.0f;
    s.audio->engine_current = s.audio->engine_target = 0.0f;
}

}  // namespace

void AppState::return_to_main_menu() {
    // Stopped and joined, so no save or step of the old game outlives it.
    if (sim_thread) {
        sim_thread->stop();
        sim_thread.reset();
    }
    sim.reset();
    terrain.reset();
    last_snapshot_tick = 0;

    save_menu_mode = 2;
    frame_buildings.clear();
    // Kept by index beside the buildings: the next game's building 0 opens its own gates.
    frame_building_anims.clear();
    frame_deposits.clear();
    end_build_mode();
    selected_building.reset();
    selected_deposit.reset();
    rally_pick.reset();
    hopper_target_pick = false;
    forget_frame_start(*this);
    // The next world says itself whether the player only watches; the old game's prompts and
    // notices are not the next game's.
    ai_vs_ai_observer = false;
    forget_timed_messages(*this);
    // The hopper's help belongs to the cockpit just left; the spectator's reports count the
    // next game's ticks from its first.
    help_list_open = false;
    list_scroll = 0.0f;
    list_dragging = false;
    spectator_memory = {};

    // A fling or a grab of the old ground would move the next game's camera.
    camera.stop_fling();
    camera.ground = 0.0;
    camera.up.reset();  // the next game, or a save at another site, starts north-up
    pan = PanGrab{};
    follow_mode = false;
    ui.catalogue_open = false;
    // First person and the cockpit hold the cursor; the menu needs it back.
    if (view_mode != ViewMode::Strategic || cockpit) {
        view_mode = ViewMode::Strategic;
        camera.mode = OrbitMode{};
        look_delta = glm::vec2(0.0f);
        held_keys = HeldKeys{};
        app::set_cursor_capture(*this, false);
    }
    cockpit.reset();

    rock_seed.reset();
    build_rocks.clear();
    app::forget_globe_cap(*this);
    app::forget_ground_effects(*this);
    app::forget_game_effects(*this);

    forget_network(*this);

    playing = false;
    lobby_open = false;
    settings_open = false;
    silence_loops(*this);
    llm_picker_open = false;
    forget_picker_choice(*this);
    app::stop_llm_sides(*this);
}

}  // namespace vesk
