#pragma once
// The one value the main thread works with: GPU context, cameras, the command bus, interface
// and input state, start-up switches and clocks. Every frame-side function receives it whole.
// Built once by AppState::create on the first resume of the event loop.

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "audio/audio_system.h"
#include "bus/bus_queue.h"
#include "command/origin.h"
#include "core/result.h"
#include "gpu/blit.h"
#include "gpu/context.h"
#include "globe/globe_renderer.h"
#include "bars/bar_renderer.h"
#include "bubbles/bubble_renderer.h"
#include "hud/hud_digits.h"
#include "lasers/laser_renderer.h"
#include "markers/marker_renderer.h"
#include "sitemap/sitemap_renderer.h"
#include "lights/night_lamps.h"
#include "shadow_map/shadow_map.h"
#include "sky/selection_overlay.h"
#include "sky/sky.h"
#include "app/ground_renderers.h"
#include "llm_link/catalog.h"
#include "llm_link/commander.h"
#include "menu/ui_canvas.h"
#include "hud/selection_panel.h"
#include "bus/bus_query.h"
#include "app/build_mode.h"
#include "app/building_anim.h"
#include "app/frame_stats.h"
#include "app/gate_sites.h"
#include "app/llm_picker_state.h"
#include "app/match_result.h"
#include "app/object_renderers.h"
#include "app/unit_interpolation.h"
#include "bus/bus_executor.h"
#include "camera/camera.h"
#include "connector/port_exchange.h"
#include "demo_gates/gate_records.h"
#include "net_match/driver.h"
#include "net_match/lobby.h"
#include "app/placement_checks.h"
#include "platform/platform.h"
#include "app/startup_switches.h"
#include "app/view_mode.h"
#include "app/view_modes.h"
#include "app/hud_markers.h"
#include "app/order_lines.h"
#include "app/site_grid.h"
#include "app/director_feed.h"
#include "app/autoplay.h"
#include "app/touch_gestures.h"
#include "input/pointer_gesture.h"
#include "picking/pointer_event.h"
#include "camera/camera_director.h"
#include "scatter/rocks.h"
#include "settings/settings.h"
#include "sim_thread/sim_thread.h"
#include "app/saves_menu_state.h"
#include "app/sound_cues.h"
#include "app/settings_screen_state.h"
#include "simulation/simulation.h"
#include "terrain/terrain.h"
#include "map_pack/pack.h"
#include "planet_lod/detail_window_worker.h"
#include "texture/render/equirect.h"
#include "tile_cache/tile_cache.h"
#include "world/save_state.h"

namespace vesk {

// The shadow step's counts of one frame (the shadow stress check reads them).
struct ShadowStats {
    uint64_t units_in_range = 0;
    uint64_t units_shadowed = 0;
    uint64_t buildings_in_range = 0;
    uint64_t buildings_shadowed = 0;
};

// Who plays which side, set by the modes screen and the LLM start and read by world start.
enum class GameMode : uint8_t { PlayerVsAi = 0, AiVsAi = 1, LlmVsAi = 2, PlayerVsLlm = 3, LlmVsLlm = 4 };

struct AppState {
    // Window, screen and GPU.
    gpu::Gpu gpu;
    PlatformInfo platform;
    bool rendering_active = true;
    bool adaptive_scale = false;

    // Cameras.
    Camera camera;
    Camera menu_camera;
    PanGrab pan;

    // World.
    TerrainRef terrain;  // null until a world starts
    bool playing = false;
    double time_scale = 60.0;
    std::optional<double> time_of_day;
    uint64_t last_snapshot_tick = 0;
    float snapshot_interval = 1.0f / 30.0f;

    // Commands and remote play.
    BusQueue bus;
    // The running world: the simulation thread once a game runs, before it the in-process
    // world; neither while no world exists.
    std::optional<sim_thread::SimThread> sim_thread;
    std::optional<Simulation> sim;
    // The last refused DemolishAt or BuildAt of side 0 and of the other side.
    std::array<std::optional<BusRefusal>, 2> last_refusal;
    bool match_flag = false;
    // The side the player acts for: the match's own side in a network match, else 0.
    uint8_t own_side = 0;
    // Network play: the command ports (app/net_frame.cpp drives them), the tick of the last
    // port state, and the match client's session (its record, connection and reconnect job).
    std::vector<connector::PortSlot> command_ports;
    uint64_t port_state_tick = 0;
    net_match::NetSession net;
    net_match::Lobby lobby;
    // The end of a game outside a network match (app/match_result.h); cleared with the game.
    app::MatchEnd match_end;
    // The tick of the last live match picture (app/hop_net_frame.cpp); cleared with the game.
    std::optional<uint64_t> match_live_tick;
    // The newest snapshot's buildings and deposits in world order (lib/frame_lists.cpp).
    std::vector<Building> frame_buildings;
    std::vector<Deposit> frame_deposits;
    // The running world's rock field; none while the world has no rocks.
    std::optional<uint64_t> rock_seed;

    // World start (app/world_start.cpp): the start site, the seed and the opponent.
    std::optional<DVec3> start_focus;
    double start_longitude = 0.0;
    bool pack_terrain = false;
    uint64_t world_seed = 0;
    std::optional<DVec3> enemy_base;
    bool ai_vs_ai_observer = false;
    GameMode game_mode = GameMode::PlayerVsAi;
    std::optional<SaveFile> pending_load;  // taken by the next world start
    std::vector<std::string> args;         // the command line; "--shot" fixes the seed
    // The map pack and its 16 MiB tile cache, opened while the state is built.
    VeskPackRef pack;
    std::unique_ptr<TileCache> tile_cache;
    // The pack's baked surface colour for the globe; none keeps the legacy colour map.
    std::optional<texture::EquirectTexture> pack_surface;
    // Builds the detail window around the focus while the pack's terrain is in use.
    std::optional<planet_lod::DetailWindowWorker> detail_window;

    // Playing-frame start (app/playing_start.cpp).
    DVec3 regen_focus{0.0, 0.0, 1.0};
    double regen_distance = 1.0;
    uint64_t refusal_seen = 0;
    uint32_t released_seen = 0;
    uint64_t deposits_version = 0;

    // Per-frame state the renderer updates read (app/renderer_updates.cpp).
    app::UnitInterpolation interpolation;
    std::vector<app::BuildingAnim> frame_building_anims;  // beside frame_buildings, same index
    std::array<uint32_t, 2> tessarin_seen{};
    glm::vec3 sun{0.0f, 1.0f, 0.0f};
    double sky_time = 0.0;

    // Renderers. The world's own (app/world_renderers.cpp) exist once `create` built them.
    std::optional<shadow_map::ShadowMap> shadows;
    std::optional<lights::NightLamps> lamps;
    std::optional<globe::GlobeRenderer> globe;
    std::optional<texture::EquirectTexture> base_colour;  // "vesk_color.jpg", the globe's colour map
    std::optional<sky::SkyRenderer> sky;
    std::optional<sky::SelectionOverlay> overlay;
    // The unit, hopper and structure renderers (app/object_frame.cpp) and this frame's ramp
    // decks near the focus, on which the units stand.
    std::optional<app::ObjectRenderers> objects;
    std::vector<structures::WalkableSurface> frame_surfaces;
    float unit_scale = 1.0f;  // the walking unit's model scale, for its shadow casters
    // Ground renderers (app/ground_renderers.cpp); the obstacle cylinders come with each world.
    app::GroundRenderers ground_effects;
    ShadowStats shadow_stats;
    // Effect renderers and the HUD readouts (app/effect_renderers.cpp), and what the frame
    // hands the markers and the site map: this frame's order and rally lines and the build-site
    // grid (empty until the frame fills them).
    std::optional<HudDigits> hud_digits;
    std::optional<markers::MarkerRenderer> marker_renderer;
    std::optional<lasers::LaserRenderer> laser_renderer;
    std::optional<bars::BarRenderer> bar_renderer;
    std::optional<bubbles::BubbleRenderer> bubble_renderer;
    std::optional<sitemap::SiteMapRenderer> site_map_renderer;
    std::vector<markers::MarkerOrder> order_lines;
    std::vector<markers::MarkerOrder> rally_lines;
    // The player's factories' routes to their rally points and the pairs they were built for
    // (app/rally_routes.cpp); `rally_lines` is this frame's copy.
    std::vector<markers::MarkerOrder> rally_routes;
    std::vector<double> rally_pairs;
    sitemap::SiteGrid site_grid;
    gpu::Blit blit;
    // The view of the surface's frame texture, made once per surface texture.
    gpu::Texture surface_texture{};
    gpu::TextureView surface_view{};

    // Audio and settings.
    audio::AudioSystem audio;
    settings::Settings settings;  // as loaded; VESK_VSYNC acts on the GPU, not on this copy

    // Build mode (lib/build_mode.cpp).
    bool build_mode = false;
    BuildingKind build_kind = BuildingKind::Reactor;
    std::optional<BuildGhost> build_ghost;
    BuildStatus build_status;
    std::vector<scatter::Rock> build_rocks;  // near the focus when build mode began

    // View modes.
    ViewMode view_mode = ViewMode::Strategic;
    uint32_t avatar = 0;
    std::optional<CommandOrigin> cockpit;

    // Keyboard and mouse.
    HeldKeys held_keys;
    glm::vec2 look_delta{0.0f};
    glm::dvec2 cursor_pos{0.0};

    // Touch, the selection frame the overlay reads, the modes' records and the spectator's
    // director (app/control_frame.cpp, app/projections.cpp); the build-site grid and the order
    // lines are with the markers above.
    input::PointerDrag drag;  // the right-button frame
    TouchSticks touch;
    BuildTap build_tap;
    glm::vec2 list_touch_origin{0.0f};  // where the help-list touch began
    std::array<float, 4> selection_frame{};
    bool selection_frame_shown = false;
    CameraDirector director;
    app::SpectatorMemory spectator_memory;  // the AI smoke spectator's reports (app/director_feed.h)
    FirstPersonView fp;
    CockpitSession cockpit_session;

    // Menu and panels.
    std::string save_name;
    std::string import_url;
    uint8_t save_menu_mode = 2;  // 0 open for loading, 1 open for saving, 2 closed
    bool url_screen_open = false;
    bool storage_question_open = false;
    std::string status_message;
    float status_timer = 0.0f;
    SavesMenuState saves_menu;
    SettingsScreenState settings_screen;
    float menu_time = 0.0f;
    bool help_list_open = false;
    bool list_dragging = false;
    float list_scroll = 0.0f;
    float list_scroll_max = 0.0f;
    float list_touch_y = 0.0f;
    float list_touch_start = 0.0f;
    bool hopper_target_pick = false;
    std::optional<uint64_t> rally_pick;
    std::optional<uint64_t> selected_building;
    std::optional<uint64_t> selected_deposit;
    bool observer_mode = false;
    bool follow_mode = false;
    bool quit = false;
    bool screenshot_requested = false;
    std::optional<std::string> screenshot_path;  // pending; the frame writes it at its end

    // Frame extras (app/frame_notices.cpp, app/ingame_shot.cpp, app/sound_cues.cpp): the
    // screenshot notice, the autosave clock, the two screenshot switches' progress and the
    // sound cues' memory, all kept across games.
    std::string shot_text;
    float shot_left = 0.0f;
    float autosave_timer = 0.0f;
    bool f12test_done = false;
    uint32_t periodic_index = 0;
    app::SoundCueState sound_cue_state;

    // Interface (app/ui_actions.cpp): the canvas every screen draws on and the flags the
    // dispatcher sets for the screens.
    UiCanvas ui;
    bool quit_confirm = false;
    bool modes_open = false;
    bool settings_open = false;
    bool lobby_open = false;

    // Language-model picker.
    bool llm_picker_open = false;
    uint8_t llm_focus = 0;  // 0 key, 1 address, 2 search
    std::string llm_key;
    std::string llm_base_url;
    std::string llm_search;
    app::LlmPickerState llm_picker;
    // A key or address edit refreshes the catalogue only this long after the last one, so the
    // key never goes to a partly typed host.
    std::optional<Instant> llm_refresh_due;
    // The model catalogue: the current fetch and replaced ones still ending, the address of the
    // latest fetch and the picker's one-line status.
    llm_link::CatalogJobs llm_catalog;
    std::string llm_catalog_url;
    std::string llm_status;
    // The language-model sides of the running game (app/llm_sides.cpp): the first record holds
    // the only commander of modes 2 and 3 and side 0's of mode 4, the second side 1's of mode 4.
    std::array<std::optional<llm_link::LlmSide>, 2> llm_side_records;
    std::optional<uint64_t> llm_last_observation_tick;
    uint64_t llm_observation_cycles = 0;

    // Clocks and frame statistics (app/frame.cpp). `frame_clock` is the start of the previous
    // frame, `started_at` the construction time.
    Instant started_at{};
    Instant stat_since{};
    Instant fpslog_since{};
    app::FpsWindow fps_window;
    uint32_t fpslog_frames = 0;
    uint32_t stat_frames = 0;
    std::array<float, 4> stage_ms{};
    std::vector<app::FrameLap> lap_totals;
    std::vector<app::FrameLap> frame_laps;  // this frame's, in order
    Instant frame_clock{};
    Instant fps_window_start{};
    Instant last_snapshot_at{};
    Instant net_reconnect_at{};
    std::optional<Instant> autoplay_started;
    app::AutoplayBench autoplay_bench;  // the autoplay benchmark's figures (app/autoplay.h)
    float fps = 0.0f;

    // Start-up switches and the debug flags the frame reads.
    StartupSwitches switches;
    bool ai_smoke = false;
    bool frame_prof = false;
    bool no_interp = false;
    bool interp_dbg = false;
    bool menu_test_grant = false;
    std::optional<UiButton> menu_test_button;
    // The self-test gates' records, read once from the environment.
    demo_gates::GateRecords gates;
    // What world start left the gates about their gate world.
    GateWorldMemory gate_world;
    // The frame's snapshot while the playing frame's gate blocks run (the one the frame's
    // building list was made from); null outside them.
    const WorldSnapshot* gate_snapshot = nullptr;

    // Builds everything in its order on the given window; only the GPU context can fail.
    static Result<AppState> create(gpu::WindowHandle window, std::vector<std::string> args = {});

    AppState() = default;
    AppState(AppState&&) = default;
    AppState& operator=(AppState&&) = delete;
    ~AppState();

    // One bus question, answered at once from the newest snapshot, the terrain and the camera.
    Reply bus_query(const Query& q);

    // Routes the queued commands once per frame (lib/bus_executor.cpp).
    void bus_exec();
    // The newest snapshot: the simulation thread's, else the in-process world's; none
    // without a world.
    std::optional<WorldSnapshot> sim_snapshot() const;
    // What the frame does after the executor: takes the newest snapshot, stores its tick and
    // rebuilds the frame building and deposit lists from it (emptied without a world).
    std::optional<WorldSnapshot> refresh_frame_lists();

    // The one placement verdict the ghost, the site grid and commanders' BuildAt share; the
    // unit test takes a snapshot, so the grid asks without it.
    PlacementVerdict placement_check(BuildingKind kind, const DVec3& point, uint8_t side, bool check_units) const;
    // Enters build mode when the acting side can pay, else shows the shortage for 3 s.
    void begin_build(BuildingKind kind);
    // Moves the ghost to the ground under the screen point and checks it there.
    void update_ghost(glm::vec2 ndc);
    // BuildConfirm: places a placeable ghost the side can pay for and ends build mode.
    void confirm_build();
    void end_build_mode();
    // Keeps the build-site grid around the focus and checks up to 384 of its cells.
    void update_site_grid(float aspect);
    // Headquarters pins of both sides, ETA labels of the player's routes and hoppers, and the
    // preview route of a factory's rally point (app/projections.cpp).
    std::vector<EntityMarker> project_entity_markers(const WorldSnapshot& snap) const;
    std::vector<EtaLabel> project_overlays(const WorldSnapshot& snap) const;
    std::vector<DVec3> route_preview(const DVec3& from, const DVec3& to) const;

    // Small lookups on the frame's lists and the newest snapshot (lib/snapshot_lookups.cpp).
    // "ЗДАНИЕ" inside a standing building's radius, "КАМЕНЬ" on a large rock, else none.
    std::optional<std::string_view> point_blocker(const DVec3& point) const;
    // The deposit under the player's working extractor, while units are selected.
    std::optional<uint64_t> building_on_deposit(const Building& b) const;
    // A standing building within 4 m of the point.
    bool building_near(const DVec3& point);
    // Ground metres from the point to the unit (to (0, 0, 1) for an id past the last slot).
    double unit_distance_m(const DVec3& point, uint32_t id);
    // Centres the camera on the side's first live unit (and 40 m above it unless VESK_ALT).
    void focus_first_unit(uint8_t faction);

    // One redraw: clock, drivers, bus, then the menu or the playing frame (app/frame.cpp).
    void frame();
    // Steps 7 to 19 of a playing frame; false when the frame ended early.
    bool playing_frame(Instant now, float dt);
    // The sun shadow map's passes (before every pass that samples the map).
    void record_shadow_passes(gpu::CommandEncoder& encoder);
    // Records the world and the interface into one pass "main-pass" on the target.
    void main_pass(gpu::CommandEncoder& encoder, gpu::TextureView target, gpu::TextureView resolve);
    // Records this frame's passes into the encoder: shadow passes, then "main-pass", or below
    // render scale 0.999 "world-pass", "blit-pass" and "ui-pass".
    void record_frame_passes(gpu::CommandEncoder& encoder, gpu::TextureView surface);
    // The view of the surface texture, made again only when the texture changed.
    Result<gpu::TextureView> surface_view_for(gpu::Texture texture);
    // Copies the texture to a buffer, reads it back and writes the image file at path
    // (format by extension); logs "Saved screenshot to {}".
    Result<void> capture_screenshot(gpu::Texture texture, uint32_t width, uint32_t height,
                                    gpu::TextureFormat format, const std::string& path);

    // Builds the new world from the menu state; nothing while a world is loaded.
    void start_world(bool show_loading);
    // Opens the map pack the settings or VESK_PACK_PATH name; none without one.
    static VeskPackRef open_pack(const settings::Settings& settings);
    // Step 7: simulation thread start, deposit request, the bus, the snapshot read and the
    // refusal and release notices. None when no terrain is loaded.
    std::optional<WorldSnapshot> playing_frame_start(float dt);
    // Rebuilds frame_buildings and their animation state from the snapshot; clears a stale
    // building selection.
    void build_entity_lists(const WorldSnapshot& snap);
    // The camera's ground height under its focus, smoothed; stored in the camera.
    double update_camera_ground();
    // The frame's shadow casters near the focus, the terrain part of the shadow map and the
    // globe's shadow parameters (lap "lights"; app/world_renderers.cpp). `positions` are the
    // frame's unit positions.
    void update_shadows_and_lamps(const WorldSnapshot& snap, const std::vector<DVec3>& positions);
    // Steps 12 and 13: sky time, camera ground, then the renderer updates and their laps.
    void update_renderers(const WorldSnapshot& snap, float dt);
    // The selection panel of the strategic view: the selected building, else the selected
    // deposit, else the selected units; none for nothing or an index past the frame's lists
    // (app/info_panel.cpp).
    std::optional<hud::SelectionPanel> info_panel(const WorldSnapshot& snap) const;
    // Interface presses (app/ui_actions.cpp). One UiPress drained by the executor.
    void apply_ui_action(UiButton id, const CommandOrigin& origin);
    // Ends the game: stops and joins the simulation thread, drops the world and the per-game
    // interface state; `game_mode` is kept.
    void return_to_main_menu();
    // A press at the NDC point: the first registered button there flashes and becomes a
    // UiPress (the throttle a UiValue); nothing when no button is there.
    void pointer_press(glm::vec2 ndc, const CommandOrigin& origin);
    // What a classified pointer event means (app/pointer_click.cpp): a press, a hopper target,
    // a rally point, a building or deposit, or picking's selection or order.
    void pointer_click(const PointerEvent& e, const CommandOrigin& origin);
    // The deposit of the frame's list under the NDC point, nearest first.
    std::optional<uint64_t> screen_pick(glm::vec2 ndc) const;
    // The side the player acts for, and whether the player only watches.
    uint8_t player_side() const;
    bool spectator() const;
    // A synthetic press at the centre of the first registered button of the kind, run through
    // the executor at once; nothing (false) when it is not on screen.
    void press_ui_button(UiButton id);
    bool try_press_ui_button(UiButton id);

    // Surface width / height, the aspect every pass and every pointer mapping uses.
    float surface_aspect() const;
    // A window pixel position in NDC over the surface.
    glm::vec2 ndc(double x, double y) const;
    // The plain strategic view: not first person, no cockpit.
    bool strategic_view() const { return view_mode == ViewMode::Strategic && !cockpit; }
    // Replaces the blit's bind group after the scene targets changed.
    void rebuild_blit_bind_group();
    // Applies the stored scene resolution (0 = automatic: full scale) and ends adaptive scaling.
    void set_scene_resolution();
};

}  // namespace vesk
