#pragma once
// The one value the main thread works with, made of its parts (app/state): the screen, the view,
// the world, network play, the renderers, the interface, the model sides, the frame's clocks and
// the gates. A function that needs only some parts can take them alone and include their
// headers; the frame's steps take the whole. Built once by AppState::create on the first resume
// of the event loop.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "app/state/clocks.h"
#include "app/state/gates.h"
#include "app/state/hud_markers.h"
#include "app/state/interface.h"
#include "app/state/model_sides.h"
#include "app/state/network.h"
#include "app/state/placement_checks.h"
#include "app/state/renderers.h"
#include "app/state/screen.h"
#include "app/state/view.h"
#include "app/state/world.h"
#include "bus/bus_query.h"
#include "core/result.h"
#include "hud/selection_panel.h"
#include "picking/pointer_event.h"

namespace vesk {

// Parts in the order their fields were built and are destroyed in: the screen's GPU context
// outlives every renderer.
struct AppState : ScreenState, ViewState, WorldState, NetworkState, Renderers, InterfaceState, ModelSides,
                  FrameClocks, GateState {
    // Builds everything in its order on the given window; only the GPU context can fail.
    static Result<AppState> create(gpu::WindowHandle window, std::vector<std::string> args = {});

    AppState() = default;
    AppState(AppState&&) = default;
    AppState& operator=(AppState&&) = delete;
    ~AppState();

    // One bus question, answered at once from the newest snapshot, the terrain and the camera.
    Reply bus_query(const Query& q);

    // Routes the queued commands once per frame (app/interface/bus_exec.cpp).
    void bus_exec();
    // The newest snapshot: the simulation thread's (shared, not copied), else the in-process
    // world's; none without a world.
    std::shared_ptr<const WorldSnapshot> sim_snapshot() const;
    // What the frame does after the executor: takes the newest snapshot, stores its tick and
    // rebuilds the frame building and deposit lists from it (emptied without a world).
    std::shared_ptr<const WorldSnapshot> refresh_frame_lists();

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
    // preview route of a factory's rally point (app/hud/projections.cpp).
    std::vector<EntityMarker> project_entity_markers(const WorldSnapshot& snap) const;
    std::vector<EtaLabel> project_overlays(const WorldSnapshot& snap) const;
    std::vector<DVec3> route_preview(const DVec3& from, const DVec3& to) const;

    // Small lookups on the frame's lists and the newest snapshot (app/frame/snapshot_lookups.cpp).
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

    // One redraw: clock, drivers, bus, then the menu or the playing frame (app/frame/frame.cpp).
    void frame();
    // Steps 7 to 19 of a playing frame; false when the frame ended early.
    bool playing_frame(Instant now, float dt);
    // The sun shadow map's passes (before every pass that samples the map).
    void record_shadow_passes(gpu::CommandEncoder& encoder);
    // Records the world and the interface into one pass "main-pass" on the target.
    void main_pass(gpu::CommandEncoder& encoder, gpu::TextureView target, gpu::TextureView resolve);
    // The same picture in two passes, for a caller that keeps the ground between frames:
    // "ground-pass" clears the target and the depth target and draws the globe and sky (no
    // resolve); "main-pass" keeps what they hold and draws the rest of the world and the interface.
    void ground_pass(gpu::CommandEncoder& encoder, gpu::TextureView target);
    void main_pass_on_ground(gpu::CommandEncoder& encoder, gpu::TextureView target, gpu::TextureView resolve);
    // Records this frame's passes into the encoder: shadow passes, then "main-pass", or below
    // render scale 0.999 "world-pass", "blit-pass" and "ui-pass".
    void record_frame_passes(gpu::CommandEncoder& encoder, gpu::TextureView surface);
    // The view of the surface texture, made again only when the texture changed.
    Result<gpu::TextureView> surface_view_for(gpu::Texture texture);
    // Copies the texture to a buffer, reads it back and writes the image file at path
    // (format by extension); logs "Saved screenshot to {}".
    Result<void> capture_screenshot(gpu::Texture texture, uint32_t width, uint32_t height,
                                    gpu::TextureFormat format, const std::string& path);

    // Builds the new world from the menu state; nothing while a world is loaded. It forgets
    // nothing of an earlier game (leaving that game did) and sets only what its world decides.
    void start_world(bool show_loading);
    // Opens the map pack the settings or VESK_PACK_PATH name; none without one.
    static VeskPackRef open_pack(const settings::Settings& settings);
    // Step 7: simulation thread start, deposit request, the bus, the snapshot read and the
    // refusal and release notices. None when no terrain is loaded.
    std::shared_ptr<const WorldSnapshot> playing_frame_start(float dt);
    // Rebuilds frame_buildings and their animation state from the snapshot; clears a stale
    // building selection.
    void build_entity_lists(const WorldSnapshot& snap);
    // The camera's ground height under its focus, smoothed; stored in the camera.
    double update_camera_ground();
    // The frame's shadow casters near the focus, the terrain part of the shadow map and the
    // globe's shadow parameters (lap "lights"; app/render/world_renderers.cpp). `positions` are the
    // frame's unit positions.
    void update_shadows_and_lamps(const WorldSnapshot& snap, const std::vector<DVec3>& positions);
    // Steps 12 and 13: sky time, camera ground, then the renderer updates and their laps.
    void update_renderers(const WorldSnapshot& snap, float dt);
    // The selection panel of the strategic view: the selected building, else the selected
    // deposit, else the selected units; none for nothing or an index past the frame's lists
    // (app/hud/info_panel.cpp).
    std::optional<hud::SelectionPanel> info_panel(const WorldSnapshot& snap) const;
    // Interface presses (app/interface/ui_actions.cpp). One UiPress drained by the executor.
    void apply_ui_action(UiButton id, const CommandOrigin& origin);
    // Ends the game (app/interface/return_to_menu.cpp), the one place where a game is
    // forgotten: stops and joins the simulation thread, drops the world, the network match and
    // lobby, shows the main menu and forgets the per-game interface, camera and renderer state;
    // `game_mode`, the settings and the server and name are kept.
    void return_to_main_menu();
    // The save screen's line that tells where the saves are kept: "СОХРАНЕНИЯ: {}" with forward
    // slashes (app/interface/ui_actions_menus.cpp). Made again whenever the app returns.
    void show_saves_folder();
    // A press at the NDC point: the first registered button there flashes and becomes a
    // UiPress (the throttle a UiValue); nothing when no button is there.
    void pointer_press(glm::vec2 ndc, const CommandOrigin& origin);
    // What a classified pointer event means (app/controls/pointer_click.cpp): a press, a hopper target,
    // a rally point, a building or deposit, or picking's selection or order.
    void pointer_click(const PointerEvent& e, const CommandOrigin& origin);
    // The deposit of the frame's list under the NDC point, nearest first.
    std::optional<uint64_t> screen_pick(glm::vec2 ndc) const;
    // The side the player acts for, and whether the player only watches.
    uint8_t player_side() const;
    bool spectator() const;
    // A synthetic press at the centre of the first registered button equal to the id (kind, and
    // index for a save slot or browser row), run through the executor at once; nothing (false)
    // when it is not on screen.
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
