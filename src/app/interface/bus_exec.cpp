// The executor: AppState::bus_exec drains the bus once a frame; world commands go to the
// simulation, camera, interface and build-mode commands act on the application at once.

#include "bus/bus_executor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>

#include "app/controls/view_modes.h"
#include "core/log.h"
#include "app/app_state.h"
#include "app/remote/llm_sides.h"
#include "app/controls/pointer_input.h"
#include "app/remote/net_frame.h"
#include "net_match/driver.h"
#include "sim_thread/sim_thread.h"
#include "world/units.h"
#include "world/records.h"

namespace vesk {

namespace {

// Key and address edits wait this long after the last keystroke before the catalogue refresh.
constexpr std::chrono::milliseconds LLM_REFRESH_DEBOUNCE{1000};

log::Target& lg() { return log::target("vesk"); }

// Scales to unit length. A zero, infinite or NaN vector comes back unchanged, so the result is not
// guaranteed to be a unit vector.
DVec3 normalised(const DVec3& v) {
    const double len = glm::length(v);
    return len > 0.0 && std::isfinite(len) ? v / len : v;
}

// Carries out one frame's commands on the application it refers to. run is the entry point: it
// sends each command either to application or towards the simulation, and the handlers may put
// follow-up commands back on the bus.
struct Executor {
    AppState& app;

    // Holds one refusal per side, so a newer one replaces the last. Callers pass tick 0 when there
    // is no snapshot to date it by.
    void refuse(uint8_t faction, uint64_t tick, std::string_view text) {
        app.last_refusal[side_index(faction)] = BusRefusal{tick, text};
    }

    // Finds the side's own building nearest to the point and turns the request into a
    // RemoveBuilding with that building's snapshot index.
    void demolish_at(const cmd::DemolishAt& c) {
        const DVec3 p = normalised(c.normal);
        const std::shared_ptr<const WorldSnapshot> snap = app.sim_snapshot();
        if (!snap) {
            lg().warn("BUS DemolishAt: сторона {} — ОТКАЗ: {}", c.faction, bus_text::NO_WORLD);
            refuse(c.faction, 0, bus_text::NO_WORLD);
            return;
        }
        std::optional<size_t> best;
        // Starting at the limit makes one comparison do two jobs: it rejects buildings too far
        // away and keeps the nearest. The comparison is strict, so of two equally near buildings
        // the lower index wins. Distances are straight chords between directions, not metres along
        // the ground.
        double best_d = bus_exec_limits::DEMOLISH_CHORD;
        for (size_t i = 0; i < snap->buildings.size(); ++i) {
            const SnapshotBuilding& b = snap->buildings[i];
            if (b.faction != c.faction) continue;
            const double d = glm::length(b.normal - p);
            if (d < best_d) {
                best_d = d;
                best = i;
            }
        }
        if (best) {
            lg().info("BUS DemolishAt: сторона {} сносит здание #{}", c.faction, *best);
            // The current batch was taken off the bus before this handler ran, so the new command
            // waits for the next bus_exec.
            app.bus.push(cmd::RemoveBuilding{c.faction, static_cast<uint64_t>(*best)}, CommandOrigin::system());
        } else {
            lg().info("BUS DemolishAt: сторона {} — ОТКАЗ: {}", c.faction, bus_text::NO_OWN_BUILDING);
            refuse(c.faction, snap->tick, bus_text::NO_OWN_BUILDING);
        }
    }

    // Checks reach, then placement, then cost, and stops at the first failure; that one alone is
    // logged and stored as the refusal. Only a request that passes all three becomes a
    // PlaceBuilding.
    void build_at(const cmd::BuildAt& c) {
        const std::string_view kind = debug_name(c.kind);
        const std::shared_ptr<const WorldSnapshot> snap = app.sim_snapshot();
        if (!snap) {
            lg().warn("BUS BuildAt: сторона {}, {} — ОТКАЗ: {}", c.faction, kind, bus_text::NO_WORLD);
            refuse(c.faction, 0, bus_text::NO_WORLD);
            return;
        }
        const DVec3 p = normalised(c.normal);
        const double reach = bus_exec_limits::COLONY_REACH_CHORD;
        // One living unit or one building of the side within the chord is enough. Building state
        // is not looked at, so an unfinished building extends the reach too.
        bool in_reach = false;
        for (size_t i = 0; i < snap->normal.size() && !in_reach; ++i)
            in_reach = snap->faction[i] == c.faction && snap->state[i] != UNIT_DEAD && glm::length(snap->normal[i] - p) < reach;
        for (const SnapshotBuilding& b : snap->buildings)
            in_reach = in_reach || (b.faction == c.faction && glm::length(b.normal - p) < reach);
        if (!in_reach) {
            lg().info("BUS BuildAt: сторона {}, {} — ОТКАЗ: {}", c.faction, kind, bus_text::BEYOND_COLONY);
            refuse(c.faction, snap->tick, bus_text::BEYOND_COLONY);
            return;
        }
        // The frame's lists follow the snapshot the reach was checked on.
        app.refresh_frame_lists();
        const PlacementVerdict verdict = app.placement_check(c.kind, p, c.faction, true);
        if (!verdict.valid) {
            lg().info("BUS BuildAt: сторона {}, {} — ОТКАЗ: {}", c.faction, kind, verdict.message);
            refuse(c.faction, snap->tick, verdict.message);
            return;
        }
        // Cost is judged on the stock in the same snapshot as the reach. Nothing is deducted here.
        if (!can_afford(c.kind, snap->sides[side_index(c.faction)].resources)) {
            lg().info("BUS BuildAt: сторона {}, {} — ОТКАЗ: {}", c.faction, kind, bus_text::SHORT_OF_RESOURCES);
            refuse(c.faction, snap->tick, bus_text::SHORT_OF_RESOURCES);
            return;
        }
        app.bus.push(cmd::PlaceBuilding{c.faction, c.kind, p, build_heading(p)}, CommandOrigin::system());
        lg().info("BUS BuildAt: сторона {} закладывает {} (в sim)", c.faction, kind);
    }

    // Field 1 is the address, field 2 the search text and any other value the key. Each changed
    // address or key moves the refresh to one second after that edit: keystrokes at 0, 400 and 800
    // ms lead to a single refresh due at 1,800 ms. The search text only filters the loaded list
    // and asks for no refresh.
    void llm_input(const cmd::LlmInput& c, Instant now) {
        if (c.field == 1 && c.text == app.llm_base_url) {
            // Enter resends the unchanged address: the list is asked for again at once.
            app.llm_refresh_due.reset();
            app::refresh_model_catalog(app, true);
        } else if (c.field == 1) {
            app.llm_base_url = c.text;
            app.llm_refresh_due = now + LLM_REFRESH_DEBOUNCE;
        } else if (c.field == 2) {
            // The conversion goes through unsigned char because std::tolower is undefined for
            // negative values, which bytes of non-ASCII text can be.
            std::string lower = c.text;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
            app.llm_search = std::move(lower);
            // A new search renumbers the visible rows, so the old page and selection would point
            // at other models.
            app.llm_picker.page = 0;
            app.llm_picker.selection.reset();
        } else {
            app.llm_key = c.text;
            app.llm_refresh_due = now + LLM_REFRESH_DEBOUNCE;
        }
    }

    // Runs a command that acts on the application itself. The branch is chosen by type at compile
    // time, and a command type without a branch does nothing beyond the trace line.
    void application(const Command& c, const CommandOrigin& origin) {
        lg().trace("BUS→мир {} от {}", debug_text(c), debug_text(origin));
        const Instant now = std::chrono::steady_clock::now();
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, cmd::DemolishAt>) {
                    demolish_at(v);
                } else if constexpr (std::is_same_v<T, cmd::LlmInput>) {
                    llm_input(v, now);
                } else if constexpr (std::is_same_v<T, cmd::CameraPanBegin>) {
                    if (app.terrain) app.camera.pan_begin(app.pan, app.surface_aspect(), v.ndc.x, v.ndc.y, *app.terrain, now);
                } else if constexpr (std::is_same_v<T, cmd::CameraPanDrag>) {
                    if (app.terrain) app.camera.pan_drag(app.pan, app.surface_aspect(), v.ndc.x, v.ndc.y, *app.terrain, now);
                } else if constexpr (std::is_same_v<T, cmd::CameraPanEnd>) {
                    // Unlike begin and drag, the end needs no terrain, so a pan can be finished
                    // even after the world is gone.
                    app.camera.pan_end(app.pan, now);
                } else if constexpr (std::is_same_v<T, cmd::CameraZoom>) {
                    app.camera.zoom(v.factor);
                } else if constexpr (std::is_same_v<T, cmd::CameraFocus>) {
                    // A pan in progress is ended before the focus moves, so it does not carry on
                    // from the old place.
                    app.camera.pan_end(app.pan, now);
                    app.camera.set_focus(normalised(v.normal));
                } else if constexpr (std::is_same_v<T, cmd::CameraSetAltitude>) {
                    // A NaN stays out of the camera: it becomes the lowest altitude.
                    const double m = std::isnan(v.meters) ? bus_exec_limits::MIN_ALTITUDE_M
                                                          : std::clamp(v.meters, bus_exec_limits::MIN_ALTITUDE_M,
                                                                       bus_exec_limits::MAX_ALTITUDE_M);
                    // std::clamp would pass a NaN through, because both its comparisons come out
                    // false; hence the separate test above. Setting the current and the target
                    // distance together leaves no gap between them to close.
                    app.camera.distance = m;
                    app.camera.target_distance = m;
                } else if constexpr (std::is_same_v<T, cmd::SelectBuilding>) {
                    app.selected_building = v.idx;
                    // Choosing a building drops the deposit, and the other way round, so these
                    // commands leave only one of them chosen. An empty index clears its own
                    // selection and leaves the other alone.
                    if (v.idx) app.selected_deposit.reset();
                } else if constexpr (std::is_same_v<T, cmd::SelectDeposit>) {
                    app.selected_deposit = v.idx;
                    if (v.idx) app.selected_building.reset();
                } else if constexpr (std::is_same_v<T, cmd::BuildBegin>) {
                    app.begin_build(v.kind);
                } else if constexpr (std::is_same_v<T, cmd::BuildMove>) {
                    app.update_ghost(v.ndc);
                } else if constexpr (std::is_same_v<T, cmd::BuildConfirm>) {
                    app.confirm_build();
                } else if constexpr (std::is_same_v<T, cmd::BuildCancel>) {
                    app.end_build_mode();
                } else if constexpr (std::is_same_v<T, cmd::BuildAt>) {
                    build_at(v);
                } else if constexpr (std::is_same_v<T, cmd::UiPress>) {
                    app.apply_ui_action(v.id, origin);
                } else if constexpr (std::is_same_v<T, cmd::UiValue>) {
                    // Only the hopper throttle takes a value; values for other controls are
                    // ignored.
                    if (v.id.kind == UiButtonKind::HopperThrottle) app::throttle_value(app, v.value, origin);
                }
            },
            c);
    }

    // During a network match world commands (and commanders' BuildAt) go to the match feed
    // or the match selection, never straight into this peer's world.
    void run_in_match() {
        for (BusRecord& r : app.bus.take()) {
            if (is_world(r.command) || std::holds_alternative<cmd::BuildAt>(r.command))
                app::route_world_command_in_match(app, r.command);
            else
                application(r.command, r.origin);
        }
    }

    // Outside a match, route_records runs application commands through the callback and returns
    // the world commands as a timed batch for whichever simulation exists.
    void run() {
        if (app.net->match) return run_in_match();
        // World commands are stamped two ticks past the last snapshot: after snapshot 100 they
        // carry tick 102.
        const uint64_t target_tick = app.last_snapshot_tick + 2;
        const bool world = app.sim_thread.has_value() || app.sim.has_value();
        std::vector<TimedCommand> batch =
            route_records(app.bus.take(), target_tick, world,
                          [this](const Command& c, const CommandOrigin& o) { application(c, o); });
        if (app.sim_thread) {
            app.sim_thread->send_commands(std::move(batch));
        } else if (app.sim) {
            // The in-process simulation applies the commands at once, so their ticks are dropped
            // and only command and origin are passed on.
            std::vector<std::pair<Command, CommandOrigin>> items;
            items.reserve(batch.size());
            for (TimedCommand& t : batch) items.emplace_back(std::move(t.command), t.origin);
            if (!items.empty()) app.sim->apply_logged(items);
        }
    }
};

}  // namespace

// The threaded simulation hands out a shared snapshot, while the in-process one builds a new one
// at each call, so fetch it once and reuse it. Null means that no world is running.
std::shared_ptr<const WorldSnapshot> AppState::sim_snapshot() const {
    if (sim_thread) return sim_thread->snapshot_shared();
    if (sim) return std::make_shared<const WorldSnapshot>(sim->snapshot());
    return nullptr;
}

void AppState::bus_exec() {
    // Comes before the bus is drained, so that anything it puts there is handled in this same
    // frame.
    app::check_long_press(*this, std::chrono::steady_clock::now());
    Executor{*this}.run();
}

}  // namespace vesk
