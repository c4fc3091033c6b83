#include "app/world_start/world_scenes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "app/app_state.h"
#include "app/remote/net_frame.h"
#include "core/env.h"
#include "core/number_text.h"
#include "core/stream_line.h"
#include "demo_gates/gate_records.h"
#include "simulation/simulation.h"

namespace vesk::app {
namespace {

constexpr double SCALE_RING_M = 4.0;
constexpr size_t SCALE_UNITS = 8;
constexpr double SCALE_CAMERA_M = 22.0;
constexpr double ROW_NORTH_M = 190.0;
constexpr double ROW_STEP_M = 40.0;
constexpr double HOPPER_CAMERA_M = 60.0;
constexpr float SIDE_FOV = 0.5235988f;   // 30°
constexpr float CLOSE_FOV = 0.5934119f;  // 34°
constexpr double DEFAULT_HOP_PITCH = 0.7;
constexpr double DEFAULT_WRECK_S = 0.3;
constexpr uint32_t FLY_CREW = 12;
constexpr float FLY_STOCK = 4000.0f;  // more than the demo colony's stores hold

// The point a m east and b m north of x, in x's own tangent frame.
DVec3 world_scenes_moved(const DVec3& x, double east_m, double north_m) {
    const TangentBasis t = tangent_basis(x);
    return glm::normalize(x + (east_m / R) * t.east + (north_m / R) * t.north);
}

void set_distance(Camera& c, double m) { c.distance = c.target_distance = m; }

// A finished side-0 building headed along the focus's east axis.
void add_finished(Simulation& w, BuildingKind kind, const DVec3& at, const DVec3& east) {
    w.add_building(Building::create(kind, at, east, BuildingState::operational()));
}
void add_site(Simulation& w, BuildingKind kind, const DVec3& at, const DVec3& east, float progress) {
    w.add_building(Building::create(kind, at, east, BuildingState::construction(progress)));
}

double terrain_height(const AppState& s, const DVec3& at) { return s.terrain ? s.terrain->height_at(at) : 0.0; }

void pose(Camera& c, const DVec3& eye, const DVec3& look, const DVec3& up, float fov) {
    c.mode = PoseMode{eye, look, up, fov};
}

// The hopper's heading laid into the ground plane at its position; the fallback when degenerate.
DVec3 level_heading(const Hopper& h, const DVec3& up, const DVec3& fallback) {
    const DVec3 flat = h.heading - up * glm::dot(h.heading, up);
    const double len = glm::length(flat);
    return len > 1e-12 ? flat / len : fallback;
}

void unit_scale_scene(AppState& s, Simulation& w) {
    const DVec3 focus = s.camera.focus;
    const TangentBasis t = tangent_basis(focus);
    add_finished(w, BuildingKind::Reactor, focus, t.east);
    // A populated world lays its wall between the sides across the start, its middle circle
    // (26 m, drawn as a cylinder 34 m tall) right on the focus: it would enclose the reactor and
    // the ring, and from above its top (about 35 m up) its lid fills the whole view. The scene
    // keeps only the buildings' circles.
    w.rebuild_obstacles();
    const size_t n = std::min(SCALE_UNITS, w.units.size());
    std::vector<size_t> ring;
    for (size_t k = 0; k < n; ++k) {
        const double a = static_cast<double>(k) * std::numbers::pi / 4.0;
        const DVec3 at = world_scenes_moved(focus, SCALE_RING_M * std::cos(a), SCALE_RING_M * std::sin(a));
        w.units.normal[k] = at;
        w.units.move_target[k] = at;
        ring.push_back(k);
    }
    // Side 0's first site (at unit 0, made when it has none), ready, and the ring its builders.
    w.assign_first_build_site(ring);
    const double unit0_m =
        w.units.size() > 0 ? std::acos(std::clamp(glm::dot(w.units.normal[0], focus), -1.0, 1.0)) * R : 0.0;
    write_stderr_line(fmt::format("SCALECMP: всего юнитов={}, юнит0 в {:.1f} м от реактора (фокус)", w.units.size(),
                                  unit0_m));
    set_distance(s.camera, SCALE_CAMERA_M);
}

void building_showcase(AppState& s, Simulation& w) {
    const DVec3 focus = s.camera.focus;
    const DVec3 east = tangent_basis(focus).east;
    add_finished(w, BuildingKind::MainBase, world_scenes_moved(focus, -80.0, ROW_NORTH_M), east);
    if (!env::flag("VESK_POWERCUT")) add_finished(w, BuildingKind::Reactor, world_scenes_moved(focus, -40.0, ROW_NORTH_M), east);
    add_finished(w, BuildingKind::Extractor, world_scenes_moved(focus, 0.0, ROW_NORTH_M), east);
    for (uint8_t k = 3; k <= 10; ++k)
        add_finished(w, static_cast<BuildingKind>(k), world_scenes_moved(focus, ROW_STEP_M * (k - 2), ROW_NORTH_M), east);
    add_site(w, BuildingKind::Fabricator, world_scenes_moved(focus, -20.0, 150.0), east, 0.5f);

    Building ghost = Building::create(BuildingKind::TessFactory, world_scenes_moved(focus, 20.0, 150.0), east, BuildingState{});
    ghost.state.tag = static_cast<BuildingState::Tag>(0);
    s.build_ghost = BuildGhost{ghost, true};

    if (env::flag("VESK_MBCAM")) {
        s.camera.focus = world_scenes_moved(focus, -80.0, ROW_NORTH_M);
        set_distance(s.camera, 45.0);
    } else {
        s.camera.focus = world_scenes_moved(focus, 0.0, 178.0);
        set_distance(s.camera, 140.0);
    }
    if (env::flag("VESK_SITEDEMO")) {
        if (!env::flag("VESK_ALT")) set_distance(s.camera, 260.0);
        s.begin_build(BuildingKind::Reactor);
    }
}

// The out-and-back demo ends on the hopper refuelled at home while water is used: the plant
// needs a colony around the home pad. An electrolyser uses water steadily, a second reactor
// powers it, and a crew carries water to the plants and propellant to the pad. The stores
// start full: with regolith wanting, or water below half of what the stores hold, the crew
// would go mining the deposits around instead (and ice would bring the water back up).
void fly_colony(Simulation& w, const DVec3& focus, const DVec3& east) {
    add_finished(w, BuildingKind::MainBase, world_scenes_moved(focus, 0.0, 60.0), east);
    for (const auto& [e, n] : {std::pair{-50.0, 55.0}, std::pair{-50.0, 95.0}, std::pair{-95.0, 55.0}})
        add_finished(w, BuildingKind::Warehouse, world_scenes_moved(focus, e, n), east);
    add_finished(w, BuildingKind::Electrolyzer, world_scenes_moved(focus, 50.0, 50.0), east);
    add_finished(w, BuildingKind::Reactor, world_scenes_moved(focus, -75.0, -45.0), east);
    w.debug_spawn(world_scenes_moved(focus, 20.0, -45.0), FLY_CREW, 0, "HOPDEMO: экипаж колонии пада");
    Resources& stock = w.factions[0].resources;
    stock.metal += FLY_STOCK;
    stock.regolith += FLY_STOCK;
    stock.water += FLY_STOCK;
}

void hopper_scene(AppState& s, Simulation& w, const std::string& value) {
    const DVec3 focus = s.camera.focus;
    const TangentBasis t = tangent_basis(focus);
    add_finished(w, BuildingKind::LandingPad, focus, t.east);
    set_distance(s.camera, HOPPER_CAMERA_M);
    Hopper* h = w.hoppers.empty() ? nullptr : &w.hoppers.front();

    if (value == "side" || value == "legs") {
        const bool side = value == "side";
        const double alt = side ? 45.0 : 9.0;
        if (h) {
            h->state = HopperState::ManualFlight;
            h->alt_m = alt;
            h->throttle = side ? 1.0f : 0.35f;
            h->rcs = side ? 1.0f : 0.6f;
            const DVec3 up = h->normal;
            if (side) {
                const double pitch = number_text::env_f64("VESK_HOPPITCH").value_or(DEFAULT_HOP_PITCH);
                h->pitch = pitch;
                h->nose = glm::normalize(std::cos(pitch) * level_heading(*h, up, t.east) + std::sin(pitch) * up);
            } else {
                h->pitch = 1.553;
                h->legs = 1.0f;
                h->nose = up;
            }
        }
        const DVec3 base = focus * (R + terrain_height(s, focus) + alt);
        const DVec3 eye = side ? base + 70.0 * t.east + 18.0 * t.north : base + 26.0 * t.east + 3.0 * t.north;
        pose(s.camera, eye, base, t.north, side ? SIDE_FOV : CLOSE_FOV);
    } else if (value == "crash") {
        const DVec3 p = world_scenes_moved(focus, 180.0, 0.0);
        const TangentBasis tp = tangent_basis(p);
        if (h) {
            h->normal = p;
            h->state = HopperState::Crashed;
            h->wreck_time_s = number_text::env_f64("VESK_WRECKT").value_or(DEFAULT_WRECK_S);
            h->alt_m = 0.0;
            h->legs = 1.0f;
            h->nose = glm::normalize(0.985 * level_heading(*h, p, tp.east) + 0.174 * p);
        }
        const DVec3 base = p * (R + terrain_height(s, p) + 2.0);
        pose(s.camera, base + 32.0 * t.east + 12.0 * tp.north, base, tp.north, CLOSE_FOV);
    } else if (value == "fly") {
        const DVec3 far = glm::normalize(focus + FLY_FAR_RAD * t.east);
        add_finished(w, BuildingKind::LandingPad, far, t.east);
        add_finished(w, BuildingKind::FuelPlant, world_scenes_moved(focus, 55.0, 0.0), t.east);
        add_finished(w, BuildingKind::Reactor, world_scenes_moved(focus, -75.0, 0.0), t.east);
        fly_colony(w, focus, t.east);
        // The hopper demo flies home → far → home once the delay has passed.
        s.gates->hop_demo.delay_s = HOP_DEMO_DELAY_S;
        s.gates->hop_demo.home = demo_gates::Vec3{focus.x, focus.y, focus.z};
        s.gates->hop_demo.far = demo_gates::Vec3{far.x, far.y, far.z};
    } else if (value == "tow") {
        const DVec3 p = world_scenes_moved(focus, 150.0, 0.0);
        if (h) {
            h->normal = p;
            h->state = HopperState::OffPad;
        }
        w.apply(std::vector<Command>{cmd::DebugSpawn{p, 6, 0}});
        s.camera.focus = world_scenes_moved(focus, 75.0, 0.0);
        set_distance(s.camera, 220.0);
    }
}

void construction_scene(AppState& s, Simulation& w) {
    const DVec3 focus = s.camera.focus;
    const DVec3 site = world_scenes_moved(focus, -90.0, 0.0);
    add_site(w, BuildingKind::Reactor, site, tangent_basis(focus).east, 0.0f);
    s.camera.focus = site;
    set_distance(s.camera, 30.0);
}

}  // namespace

void stage_world_scenes(AppState& s) {
    // Scenes write one peer's world only: a match would split.
    if (!s.sim || network_match(s)) return;
    Simulation& w = *s.sim;
    if (env::flag("VESK_SCALECMP")) unit_scale_scene(s, w);
    if (env::flag("VESK_BCAM")) building_showcase(s, w);
    // The hopper pilot's own colony and pad stand where the hopper scenes would.
    if (const auto hop = env::get("VESK_HOPDEMO"); hop && !env::flag("VESK_HOPFP")) hopper_scene(s, w, *hop);
    if (env::flag("VESK_BUILDDEMO")) construction_scene(s, w);
}

}  // namespace vesk::app
