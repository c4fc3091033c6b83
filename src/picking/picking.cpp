/*
 * Turns pointer gestures into commands by projecting candidates to NDC and measuring their
 * distance to the pointer, rather than casting a ray at them. `pick` dispatches on the gesture:
 * rectangles go to `box_select`, clicks to `pick_unit`, right clicks to `order_at`, and taps try
 * selection first and an order second. Each search builds one Projector, drops candidates beyond
 * the horizon, then projects the rest. Nothing is stored between calls, and the world is only
 * read.
 */
#include "picking/picking.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

namespace vesk::picking {
namespace {

// One projection setup shared by every candidate of a call.
struct Projector {
    glm::mat4 view_proj;
    DVec3 eye;
    DVec3 focus;
    double near_side;  // focus·d must reach this for d to face the camera
    const Terrain& terrain;

    Projector(const Camera& camera, float aspect, const Terrain& t)
        : view_proj(camera.view_proj(aspect)),
          eye(camera.eye()),
          focus(camera.focus),
          near_side(R / (R + camera.distance)),
          terrain(t) {}

    // Horizon test for unit vectors: with `camera.distance` equal to R, `near_side` is 0.5, so
    // ground up to 60 degrees from the focus passes. Without it, units on the far side of the
    // planet could be picked through the ground.
    bool faces_camera(const DVec3& d) const { return glm::dot(focus, d) >= near_side; }

    // Screen position of the ground point at d; none behind the eye.
    std::optional<glm::vec2> project(const DVec3& d) const {
        DVec3 pos = d * (R + terrain.height_at(d));
        // The eye is subtracted in double before narrowing to float, which would lose detail at
        // planet-radius magnitudes.
        glm::vec4 clip = view_proj * glm::vec4(glm::vec3(pos - eye), 1.0f);
        // Dividing by a negative w would mirror a point behind the eye onto the screen, and zero
        // has no quotient.
        if (clip.w <= 0.0f) return std::nullopt;
        return glm::vec2(clip.x / clip.w, clip.y / clip.w);
    }
};

// A unit with no entry in the life column counts as dead, so columns of unequal length are not
// read past their end.
bool alive(const PickWorld& w, size_t i) { return i < w.unit_life.size() && w.unit_life[i] != UNIT_DEAD; }

uint8_t faction_of(const PickWorld& w, size_t i) { return i < w.unit_faction.size() ? w.unit_faction[i] : 0; }

// Nearest living unit within `radius` of the pointer that `accept` lets through.
template <class Accept>
std::optional<uint32_t> nearest_unit(const PickWorld& w, const Projector& pr, glm::vec2 at, float radius,
                                     Accept accept) {
    std::optional<uint32_t> best;
    float best_dist = 0.0f;
    for (size_t i = 0; i < w.unit_normal.size(); ++i) {
        if (!alive(w, i) || !accept(faction_of(w, i))) continue;
        const DVec3& d = w.unit_normal[i];
        if (!pr.faces_camera(d)) continue;
        auto s = pr.project(d);
        if (!s) continue;
        float dist = glm::length(*s - at);
        // The radius itself is outside: a unit at exactly `radius` is not hit.
        if (dist >= radius) continue;
        // `best_dist` means something only once `best` is set. The strict comparison leaves a tie
        // with the lower index.
        if (!best || dist < best_dist) {
            best = static_cast<uint32_t>(i);
            best_dist = dist;
        }
    }
    return best;
}

// Collects units in index order, the rectangle's edges included. A box that catches nothing yields
// a Select with no ids, not a ClearSelection, and keeps the additive flag.
cmd::Select box_select(const PickWorld& w, const Projector& pr, const pointer::Rect& r, bool spectator,
                       uint8_t side) {
    // The drag may run in any direction, so the corners are sorted per axis: from (0.5, -0.2) to
    // (0.1, 0.3) gives lo (0.1, -0.2) and hi (0.5, 0.3).
    glm::vec2 lo = glm::min(r.from, r.to);
    glm::vec2 hi = glm::max(r.from, r.to);
    cmd::Select sel;
    sel.additive = r.additive;
    for (size_t i = 0; i < w.unit_normal.size(); ++i) {
        if (!alive(w, i)) continue;
        if (!spectator && faction_of(w, i) != side) continue;
        const DVec3& d = w.unit_normal[i];
        if (!pr.faces_camera(d)) continue;
        auto s = pr.project(d);
        if (!s) continue;
        if (s->x >= lo.x && s->x <= hi.x && s->y >= lo.y && s->y <= hi.y) sel.ids.push_back(static_cast<uint32_t>(i));
    }
    return sel;
}

Command select_or_clear(std::optional<uint32_t> unit) {
    if (unit) return cmd::Select{{*unit}, false};
    return cmd::ClearSelection{};
}

}  // namespace

std::optional<uint32_t> pick_unit(const PickWorld& world, const Camera& camera, float x, float y, float aspect,
                                  bool own_only, uint8_t side) {
    Projector pr(camera, aspect, world.terrain);
    return nearest_unit(world, pr, {x, y}, UNIT_PICK_RADIUS,
                        [&](uint8_t faction) { return !own_only || faction == side; });
}

std::optional<uint64_t> pick_building(const PickWorld& world, const Camera& camera, float x, float y, float aspect,
                                      uint8_t excluded_side) {
    Projector pr(camera, aspect, world.terrain);
    const glm::vec2 at{x, y};
    std::optional<uint64_t> best;
    float best_dist = 0.0f;
    for (size_t i = 0; i < world.buildings.size(); ++i) {
        const PickBuilding& b = world.buildings[i];
        // Written as a negated comparison, so a NaN hp is skipped as well.
        if (b.faction == excluded_side || !(b.hp > 0.0f)) continue;
        if (!pr.faces_camera(b.normal)) continue;
        auto c = pr.project(b.normal);
        if (!c) continue;
        // The footprint's edge sets the radius; far away it shrinks to the floor.
        DVec3 edge = normalize(b.normal + (spec(b.kind).radius_m / R) * tangent_basis(b.normal).east);
        float radius = MIN_BUILDING_PICK_RADIUS;
        // An edge point beyond the horizon or behind the eye leaves the floor in place. Otherwise
        // an edge 0.1 from the centre gives radius 0.1, and one 0.01 away gives 0.03.
        if (pr.faces_camera(edge)) {
            if (auto e = pr.project(edge)) radius = std::max(glm::length(*e - *c), MIN_BUILDING_PICK_RADIUS);
        }
        float dist = glm::length(*c - at);
        if (dist >= radius) continue;
        if (!best || dist < best_dist) {
            best = i;
            best_dist = dist;
        }
    }
    return best;
}

// Tries targets in fixed priority: a unit of another side, then a building, then the ground. An
// enemy within ENEMY_PICK_RADIUS therefore wins even when a building's centre is nearer the
// pointer. The result is empty when all three find nothing.
std::optional<Command> order_at(const PickWorld& world, const Camera& camera, float x, float y, float aspect,
                                uint8_t side) {
    Projector pr(camera, aspect, world.terrain);
    if (auto enemy = nearest_unit(world, pr, {x, y}, ENEMY_PICK_RADIUS,
                                  [&](uint8_t faction) { return faction != side; }))
        return cmd::Attack{*enemy};
    if (auto building = pick_building(world, camera, x, y, aspect, side)) return cmd::AttackBuilding{*building};
    if (auto ground = camera.ground_under(aspect, x, y, world.terrain)) return cmd::Move{*ground};
    return std::nullopt;
}

std::optional<Command> pick(const PickWorld& world, const Camera& camera, const PointerEvent& event, float aspect,
                            uint8_t side, bool spectator) {
    // Spectators may select units of any faction; players only their own.
    const bool own_only = !spectator;
    if (auto* r = std::get_if<pointer::Rect>(&event)) {
        Projector pr(camera, aspect, world.terrain);
        return box_select(world, pr, *r, spectator, side);
    }
    if (auto* c = std::get_if<pointer::Click>(&event))
        return select_or_clear(pick_unit(world, camera, c->pos.x, c->pos.y, aspect, own_only, side));
    if (auto* rc = std::get_if<pointer::RightClick>(&event)) {
        // Spectators give no orders, so their right click yields no command at all.
        if (spectator) return std::nullopt;
        return order_at(world, camera, rc->pos.x, rc->pos.y, aspect, side);
    }
    if (auto* t = std::get_if<pointer::Tap>(&event)) {
        auto unit = pick_unit(world, camera, t->pos.x, t->pos.y, aspect, own_only, side);
        // A tap on an own unit selects it even with others selected. Spectators stop here, and
        // their miss clears the selection.
        if (unit || spectator) return select_or_clear(unit);
        // With units selected, a miss becomes an order, as a right click would; with none selected
        // it clears.
        if (world.selected_count > 0) return order_at(world, camera, t->pos.x, t->pos.y, aspect, side);
        return cmd::ClearSelection{};
    }
    return std::nullopt;  // Press
}

}  // namespace vesk::picking
