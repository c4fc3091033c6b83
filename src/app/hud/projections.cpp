/*
 * Turns positions on the planet into window pixels for the HUD, and prepares the route preview and
 * the placement grid. Surface points are stored as directions from the planet's centre, so a
 * projection first scales one by R plus the terrain height, then asks ScreenProjection for its
 * window position and skips the point if there is none. The marker and label functions therefore
 * need terrain and return nothing without it. They read AppState's frame lists or the given
 * snapshot and leave both unchanged; only the grid step updates application state.
 */
#include "app/hud/projections.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "app/state/match_link.h"
#include "app/state/site_grid.h"
#include "llm_link/commander.h"
#include "scatter/rocks.h"
#include "world/units.h"

namespace vesk {
namespace {

// Labels and pins hang 1 m above the ground and may sit a little beyond the window edge.
constexpr double LABEL_LIFT_M = 1.0;
// The window spans -1 to 1 on each axis, so 1.05 allows 2.5% of its size beyond an edge: 48 pixels
// at a width of 1920.
constexpr float LABEL_NDC_LIMIT = 1.05f;
constexpr double PREVIEW_ROCK_CAP_M = 8'800.0;

bool on_screen(glm::vec2 ndc) { return std::abs(ndc.x) <= LABEL_NDC_LIMIT && std::abs(ndc.y) <= LABEL_NDC_LIMIT; }

}  // namespace

namespace app {

ScreenProjection screen_projection(const AppState& s) {
    ScreenProjection p;
    p.width = static_cast<float>(s.gpu.config.width);
    p.height = static_cast<float>(s.gpu.config.height);
    // The floor of 1 keeps a window of zero height from causing a division by zero.
    p.view_proj = s.camera.view_proj(p.width / std::max(p.height, 1.0f));
    p.eye = s.camera.eye();
    return p;
}

// A building index past the end of the list falls through to the deposit check. With no usable
// selection the default marker is returned, whose `present` is false.
SelectionMarker selection_marker_of(const AppState& s) {
    if (!s.terrain) return {};
    const ScreenProjection proj = screen_projection(s);
    if (s.selected_building && *s.selected_building < s.frame_buildings.size()) {
        const Building& b = s.frame_buildings[*s.selected_building];
        const glm::vec4 colour = b.faction == 0 ? SELECTION_OWN_COLOUR : SELECTION_OTHER_COLOUR;
        return selection_marker(proj, b.normal, s.terrain->height_at(b.normal), spec(b.kind).radius_m, colour);
    }
    if (s.selected_deposit && *s.selected_deposit < s.frame_deposits.size()) {
        const Deposit& d = s.frame_deposits[*s.selected_deposit];
        return selection_marker(proj, d.normal, s.terrain->height_at(d.normal), d.radius_m, SELECTION_OWN_COLOUR);
    }
    return {};
}

std::vector<PowerMarker> power_markers(const AppState& s) {
    std::vector<PowerMarker> out;
    if (!s.terrain) return out;
    const ScreenProjection proj = screen_projection(s);
    // One twentieth of the window height, but at least 24 pixels: 1080 gives 54, while 400 would
    // give 20 and is raised to 24.
    const float size = std::max(0.05f * proj.height, 24.0f);
    for (const Building& b : s.frame_buildings) {
        if (!b.state.is_operational() || b.powered != 0) continue;
        const auto ndc = proj.ndc(b.normal * (R + s.terrain->height_at(b.normal)));
        if (!ndc) continue;
        const glm::vec2 px = proj.pixel(*ndc);
        out.push_back({px.x, px.y, size});
    }
    return out;
}

}  // namespace app

// Pins every operational main base of a side. A side without one gets a single pin on its first
// living unit, so it can still be found on the map.
std::vector<EntityMarker> AppState::project_entity_markers(const WorldSnapshot& snap) const {
    std::vector<EntityMarker> out;
    // Hidden in a network match only; the local match switch leaves the pins on.
    if (match_feed_open(*this) || !terrain) return out;
    const ScreenProjection proj = app::screen_projection(*this);
    for (uint8_t side = 0; side < 2; ++side) {
        std::vector<DVec3> points;
        for (const SnapshotBuilding& b : snap.buildings)
            if (side_index(b.faction) == side && b.kind == BuildingKind::MainBase && b.state.is_operational())
                points.push_back(b.normal);
        if (points.empty())
            for (size_t i = 0; i < snap.normal.size() && i < snap.state.size() && i < snap.faction.size(); ++i)
                if (snap.state[i] != UNIT_DEAD && side_index(snap.faction[i]) == side) {
                    // The unit arrays run in parallel and the loop stops at the shortest. One
                    // living unit is enough, hence the break.
                    points.push_back(snap.normal[i]);
                    break;
                }
        for (const DVec3& n : points) {
            // A negative dot product means the point lies more than 90 degrees from the camera
            // focus, on the far half of the planet, where its pin would otherwise show through the
            // ground.
            if (glm::dot(n, camera.focus) < 0.0) continue;
            const auto ndc = proj.ndc(n * (R + terrain->height_at(n) + LABEL_LIFT_M));
            if (!ndc || !on_screen(*ndc)) continue;
            out.push_back({std::string{}, proj.pixel(*ndc), HEADQUARTERS_COLOURS[side]});
        }
    }
    return out;
}

std::vector<EtaLabel> AppState::project_overlays(const WorldSnapshot& snap) const {
    std::vector<EtaLabel> out;
    if (!terrain) return out;
    const bool llm_side0 = llm_side_records[0] && llm_side_records[0]->side == 0;
    // No arrival labels when nobody plays side 0 by hand: in the observer game or when the first
    // commander record holds that side.
    if (ai_vs_ai_observer || llm_side0) return out;
    const uint8_t side = match_flag ? own_side : 0;
    const ScreenProjection proj = app::screen_projection(*this);
    auto label = [&](const DVec3& at, std::string text) {
        const auto ndc = proj.ndc(at * (R + terrain->height_at(at) + LABEL_LIFT_M));
        if (ndc && on_screen(*ndc)) out.push_back({proj.pixel(*ndc), std::move(text)});
    };
    // Walking groups first, at half their remaining line, then hoppers halfway to their target.
    for (const OrderLine& line : snap.order_lines) {
        // A line with fewer than two points has no middle to hang a label on.
        if (side_index(line.faction) != side_index(side) || line.status != 1 || line.points.size() < 2) continue;
        label(polyline_midpoint(line.points), eta_text(line.remaining_s));
    }
    for (const SnapshotHopper& h : snap.hoppers) {
        if (side_index(h.faction) != side_index(side) || h.state != HopperState::AutoFlight) continue;
        if (auto mid = great_circle_midpoint(h.normal, h.flight_target)) label(*mid, hopper_eta_text(h.eta_s));
    }
    return out;
}

// Obstacles are circles on the unit sphere, so building radii in metres are divided by R to become
// angles.
std::vector<DVec3> AppState::route_preview(const DVec3& from, const DVec3& to) const {
    std::vector<Circle> obstacles;
    for (const Building& b : frame_buildings) {
        if (static_cast<uint32_t>(b.state.tag) == 0) continue;  // the placement ghost
        obstacles.push_back({b.normal, spec(b.kind).radius_m / R});
    }
    if (rock_seed) {
        const double d = ground_distance_m(from, to);
        const DVec3 mid = normalize(from + to);
        // Rocks are gathered around the midpoint, out to half the distance plus 400 m. A 2 km
        // route searches 1,400 m; a 20 km route would need 10,400 m and is held at 8,800 m, so
        // rocks close to its ends are not considered.
        const double reach_m = std::min(0.5 * d + 400.0, PREVIEW_ROCK_CAP_M);
        for (const scatter::Rock& r : scatter::rocks_in_radius(*rock_seed, mid, reach_m / R))
            obstacles.push_back({r.centre, r.radius});
    }
    return route_around(from, to, obstacles);
}

// The ghost's kind wins over the chosen build kind while a ghost exists. The callbacks capture
// locals by reference, so they are valid only during this call.
void AppState::update_site_grid(float aspect) {
    const uint8_t side = match_flag ? own_side : 0;
    const BuildingKind kind = build_ghost ? build_ghost->building.kind : build_kind;
    auto accepts = [&](const DVec3& p) { return placement_check(kind, p, side, false).valid; };
    auto height = [&](const DVec3& p) { return terrain ? terrain->height_at(p) : 0.0; };
    step_site_grid(site_grid, build_mode, build_ghost.has_value(), kind, camera.focus, camera.distance, camera.fov,
                   aspect, accepts, height);
}

}  // namespace vesk
