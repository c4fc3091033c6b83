// Build mode of the application: the placement verdict on the frame's lists, the start of build
// mode, the ghost under the pointer and the confirmation that orders the building.

#include "app/state/build_mode.h"
#include "net_match/payloads.h"

#include "core/numeric.h"
#include "app/app_state.h"
#include "app/state/match_link.h"
#include "scatter/rock_search.h"

namespace vesk {

namespace {

// Rocks within this angle of the focus (radians) are taken: six camera distances, clamped.
double rock_search_angle(double camera_distance) { return clampf(6.0 * camera_distance / R, 0.0005, 0.01); }

}  // namespace

BuildGhost BuildGhost::at(BuildingKind kind, const DVec3& point, bool valid) {
    Building b = Building::create(kind, point, build_heading(point), BuildingState{});
    b.state.tag = static_cast<BuildingState::Tag>(0);
    return {b, valid};
}

PlacementVerdict AppState::placement_check(BuildingKind kind, const DVec3& point, uint8_t side,
                                           bool check_units) const {
    std::shared_ptr<const WorldSnapshot> units;
    if (check_units && terrain) units = sim_snapshot();
    PlacementInputs in;
    in.terrain = terrain.get();
    in.buildings = frame_buildings;
    in.deposits = frame_deposits;
    in.rocks = build_rocks;
    in.units = units ? &*units : nullptr;
    return check_placement(kind, point, side, in);
}

void AppState::begin_build(BuildingKind kind) {
    const std::shared_ptr<const WorldSnapshot> snap = sim_snapshot();
    if (!snap) {
        // Outside a game there is nothing to build on.
        status_message = std::string(placement_text::NOT_READY);
        status_timer = 3.0f;
        return;
    }
    const std::string shortage = shortage_message(kind, snap->sides[side_index(own_side)].resources);
    if (!shortage.empty()) {
        status_message = shortage;
        status_timer = 3.0f;
        return;
    }
    build_mode = true;
    build_kind = kind;
    // A finger already on the ground belongs to the previous kind: its lift must not place this one.
    build_tap = BuildTap{};
    build_rocks.clear();
    if (rock_seed) build_rocks = scatter::rocks_in_radius(*rock_seed, camera.focus, rock_search_angle(camera.distance));
    update_ghost(glm::vec2(0.0f));
}

void AppState::update_ghost(glm::vec2 ndc) {
    if (!terrain) return;
    const std::optional<DVec3> p = camera.ground_under(surface_aspect(), ndc.x, ndc.y, *terrain);
    if (!p) {
        build_ghost.reset();
        build_status = {placement_text::POINT_AT_GROUND, false};
        return;
    }
    const PlacementVerdict v = placement_check(build_kind, *p, own_side, true);
    build_ghost = BuildGhost::at(build_kind, *p, v.valid);
    build_status = {v.message, v.valid};
}

void AppState::confirm_build() {
    if (!build_ghost || !build_ghost->placeable()) return;
    const std::shared_ptr<const WorldSnapshot> snap = sim_snapshot();
    const Building& g = build_ghost->building;
    if (!snap) {
        build_status = {placement_text::NOT_READY, false};
        return;
    }
    if (!can_afford(g.kind, snap->sides[side_index(own_side)].resources)) {
        build_status = {bus_text::SHORT_OF_RESOURCES, false};
        return;
    }
    if (match_feed_open(*this))
        queue_match_command(*this, net_match::build_payload(g.kind, g.normal));  // every peer places it
    else
        bus.push(cmd::PlaceBuilding{own_side, g.kind, g.normal, g.heading}, CommandOrigin::system());
    end_build_mode();
}

void AppState::end_build_mode() {
    build_mode = false;
    build_ghost.reset();
    build_tap = BuildTap{};
    site_grid.cells.clear();
    site_grid.evaluated = 0;
}

}  // namespace vesk
