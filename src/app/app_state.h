#pragma once
// The one value the main thread works with: GPU context, cameras, the command bus, interface
// and input state, start-up switches and clocks. Every frame-side function receives it whole.
// Built once by AppState::create on the first resume of the event loop.

#include <array>
#include <chrono>
#include <cstdint>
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
#include "bus/bus_query.h"
#include "app/build_mode.h"
#include "bus/bus_executor.h"
#include "camera/camera.h"
#include "connector/port_exchange.h"
#include "net_match/driver.h"
#include "net_match/lobby.h"
#include "app/placement_checks.h"
#include "platform/platform.h"
#include "app/startup_switches.h"
#include "app/view_mode.h"
#include "scatter/rocks.h"
#include "settings/settings.h"
#include "sim_thread/sim_thread.h"
#include "simulation/simulation.h"
#include "terrain/terrain.h"

namespace vesk {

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
    // The newest snapshot's buildings and deposits in world order (lib/frame_lists.cpp).
    std::vector<Building> frame_buildings;
    std::vector<Deposit> frame_deposits;
    // The running world's rock field; none while the world has no rocks.
    std::optional<uint64_t> rock_seed;

    // Renderers.
    gpu::Blit blit;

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

    // Menu and panels.
    std::string save_name;
    std::string import_url;
    uint8_t save_menu_mode = 2;  // 0 open for loading, 1 open for saving, 2 closed
    bool url_screen_open = false;
    bool storage_question_open = false;
    std::string status_message;
    float status_timer = 0.0f;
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

    // Language-model picker.
    bool llm_picker_open = false;
    uint8_t llm_focus = 0;  // 0 key, 1 address, 2 search
    std::string llm_key;
    std::string llm_base_url;
    std::string llm_search;

    // Clocks.
    Instant frame_clock{};
    Instant fps_window_start{};
    Instant last_snapshot_at{};
    Instant net_reconnect_at{};
    std::optional<Instant> autoplay_started;
    float fps = 0.0f;

    // Start-up switches and the debug flags the frame reads.
    StartupSwitches switches;
    bool ai_smoke = false;
    bool frame_prof = false;
    bool no_interp = false;
    bool interp_dbg = false;
    bool menu_test_grant = false;
    std::optional<UiButton> menu_test_button;

    // Builds everything in its order on the given window; only the GPU context can fail.
    static Result<AppState> create(gpu::WindowHandle window);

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
