// Per-unit movement on the sphere: obstacle steering, great-circle steps, contact
// resolution, the docking-port exemption and chasing another unit.

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "core/numeric.h"
#include "simulation/movement/locomotion.h"
#include "simulation/simulation.h"

namespace vesk {

namespace {

// Influence margin of steering beyond a circle's grown radius (12 m).
constexpr double STEER_MARGIN = 3.5403451836554065e-6;
// A push lands this fraction beyond the rim: a point exactly on the rim reads as inside or
// outside at random (the chord of nearby unit vectors carries ~1e-10 relative error), and a
// rim point read as inside would count as another push and soon trigger the escape step.
constexpr double RIM_SLACK = 1e-9;

bool exempt(const Circle& c, const std::optional<DVec3>& port) {
    return port && simulation::chord_sq(c.centre, *port) < PORT_EXEMPT_CHORD_SQ;
}

}  // namespace

namespace simulation {

}  // namespace simulation

DVec3 Simulation::steer_around(const DVec3& p, const DVec3& w, std::span<const Circle> circles,
                               const std::optional<DVec3>& port) {
    stats[STAT_STEER_CIRCLES] = sat_add<uint64_t>(stats[STAT_STEER_CIRCLES], circles.size());
    DVec3 d = w;
    const Circle* nearest = nullptr;
    double nearest_e = 0.0;
    for (const Circle& c : circles) {
        if (exempt(c, port)) continue;
        const double influence = c.radius + unit_radius + STEER_MARGIN;
        const double e = simulation::chord_sq(p, c.centre);
        if (e >= influence * influence) continue;
        const DVec3 n = tangent_direction(p, c.centre);
        if (glm::dot(w, n) > 0.0) {
            const double push = std::clamp((influence - std::sqrt(e)) / influence, 0.0, 1.0);
            d -= 1.6 * push * n;
        }
        if (nearest == nullptr || e < nearest_e) {
            nearest = &c;
            nearest_e = e;
        }
    }
    d -= glm::dot(p, d) * p;
    if (glm::dot(d, d) < 0.05 && nearest != nullptr) {
        // Almost nothing of the wanted direction is left: slide along the nearest circle.
        const DVec3 q = tangent_direction(p, nearest->centre);
        DVec3 s = glm::cross(p, q);
        s -= glm::dot(p, s) * p;
        const double s2 = glm::dot(s, s);
        if (s2 > 1e-18) {
            s /= std::sqrt(s2);
            return glm::dot(s, w) < 0.0 ? -s : s;
        }
    }
    const double len = glm::length(d);
    if (len == 0.0 || !std::isfinite(len)) return w;
    return d / len;
}

// Flattened: the steering result is then read from registers, not from a returned record.
[[gnu::flatten]] void Simulation::move_unit_along(size_t u, const DVec3& w, double step) {
    const DVec3 p = units.normal[u];
    const std::optional<DVec3> port = docking_port_of(u);
    const std::span<const Circle> contacts = units.contacts[u];
    const DVec3 d = steer_around(p, w, contacts, port);
    const DVec3 q = normalize(std::cos(step) * p + std::sin(step) * d);
    units.normal[u] = resolve_contacts(q, contacts, port);
}

void Simulation::move_unit_toward(size_t u, const DVec3& t, double max_step) {
    const DVec3 p = units.normal[u];
    const DVec3 w = tangent_direction(p, t);
    move_unit_along(u, w, ground_angle_up_to(p, t, max_step));
}

DVec3 Simulation::resolve_contacts(const DVec3& proposed, std::span<const Circle> circles,
                                   const std::optional<DVec3>& port) {
    DVec3 q = proposed;
    bool moved_every_pass = true;
    for (int pass = 0; pass < 4; pass++) {
        stats[STAT_PUSH_CIRCLES] = sat_add<uint64_t>(stats[STAT_PUSH_CIRCLES], circles.size());
        bool moved = false;
        for (const Circle& c : circles) {
            if (exempt(c, port)) continue;
            const double rho = c.radius + unit_radius;
            if (simulation::chord_sq(q, c.centre) >= rho * rho) continue;
            const DVec3 v = tangent_direction(c.centre, q);
            const double out = rho * (1.0 + RIM_SLACK);
            q = normalize(std::cos(out) * c.centre + std::sin(out) * v);
            moved = true;
        }
        if (!moved) {
            moved_every_pass = false;
            break;
        }
    }
    if (!moved_every_pass) return q;

    // Wedged between circles that keep pushing each other's way: step two body radii away
    // from all of them at once.
    DVec3 sum(0.0);
    for (const Circle& c : circles) {
        if (exempt(c, port)) continue;
        const double rho = c.radius + unit_radius;
        if (simulation::chord_sq(q, c.centre) >= rho * rho) continue;
        sum += tangent_direction(q, c.centre);
    }
    DVec3 e = -sum;
    e -= glm::dot(q, e) * q;
    const double e2 = glm::dot(e, e);
    if (e2 > 1e-18) {
        e /= std::sqrt(e2);
        const double escape = 2.0 * unit_radius;
        q = normalize(std::cos(escape) * q + std::sin(escape) * e);
    }
    return q;
}

std::optional<DVec3> Simulation::docking_port_of(size_t u) const {
    auto port_at = [&](int64_t index) -> const Port* {
        if (index < 0 || static_cast<uint64_t>(index) >= ports.size()) return nullptr;
        const Port& port = ports[static_cast<size_t>(index)];
        return port.inset > 0.0 ? &port : nullptr;
    };
    if (units.service[u] != 0) {
        const Port* port = port_at(units.endpoint[u]);
        return port ? std::optional<DVec3>(port->centre) : std::nullopt;
    }
    if (units.exiting[u] != 0) {
        const Port* port = port_at(units.dock_port[u]);
        return port ? std::optional<DVec3>(port->centre) : std::nullopt;
    }
    const Port* port = port_at(units.endpoint[u]);
    if (port == nullptr) return std::nullopt;

    // Inside the port's lane: within its length (plus 6 m) ahead of the centre, not behind it,
    // and sideways within the lane.
    const DVec3 axis = port->side == 1 ? -port->axis : port->axis;
    const DVec3 side = glm::cross(port->centre, axis);
    if (glm::dot(side, side) < 1e-18) return std::nullopt;
    const DVec3 s = normalize(side);
    const DVec3 p = units.normal[u];
    const double dist = ground_distance_m(port->centre, p);
    const DVec3 g = tangent_direction(port->centre, p);
    if (dist > 6.0 + port->length) return std::nullopt;
    if (dist * glm::dot(axis, g) <= -0.5) return std::nullopt;
    const double across = std::abs(dist * glm::dot(s, g) - port->lateral);
    const double lane = std::abs(port->lateral) > 0.1 ? 1.8 : port->length + 2.0;
    if (across < lane) return port->centre;
    return std::nullopt;
}

void Simulation::chase_unit(size_t u, size_t t, double step, double max_turn) {
    const DVec3 p = units.normal[u];
    const DVec3 q = units.normal[t];
    if (simulation::chord_sq(p, q) > weapon_range_sq) {
        units.state[u] = UNIT_MOVING;
        move_unit_toward(u, q, step);
        return;
    }
    units.state[u] = UNIT_FIGHTING;
    units.heading[u] = turn_heading_toward(p, units.heading[u], tangent_direction(p, q), max_turn);
    if (units.weapon_cooldown[u] <= 0.0f) {
        units.damage_taken[t] += shot_damage;
        units.weapon_cooldown[u] = shot_cooldown_s;
    }
}

}  // namespace vesk
