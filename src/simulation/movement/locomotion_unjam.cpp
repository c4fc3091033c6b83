// The un-jamming manoeuvre of a stuck unit and the test whether a standing unit is
// working or waiting rather than stuck.

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include <glm/geometric.hpp>

#include "simulation/movement/locomotion.h"
#include "simulation/simulation.h"

namespace vesk {

namespace {

constexpr uint8_t STATUS_UNJAMMING = 28;
constexpr uint64_t UNJAM_CHECK_TICKS = 180;
// One direction every 15 degrees.
constexpr int UNJAM_DIRECTIONS = 24;
// Probes go at most 40 m out (four attempts' range).
constexpr int UNJAM_PROBE_STEPS = 40;

// The cosines and sines every search takes again: the directions' angles and the probes' arcs
// of 1, 2, ... metres, computed once by the same calls.
struct UnjamTables {
    std::array<double, UNJAM_DIRECTIONS> dir_cos{}, dir_sin{};
    // Indexed by metres; entry 0 stays zero and is not read, as probes start at 1 m.
    std::array<double, UNJAM_PROBE_STEPS + 1> step_cos{}, step_sin{};
};

const UnjamTables& unjam_tables() {
    // Built on the first call and shared by later ones.
    static const UnjamTables tables = [] {
        UnjamTables t;
        for (int i = 0; i < UNJAM_DIRECTIONS; i++) {
            // The 24.0 repeats UNJAM_DIRECTIONS and must change with it; i = 6 gives a quarter
            // turn, which is north.
            const double theta = static_cast<double>(i) * 2.0 * std::numbers::pi / 24.0;
            t.dir_cos[static_cast<size_t>(i)] = std::cos(theta);
            t.dir_sin[static_cast<size_t>(i)] = std::sin(theta);
        }
        for (int m = 1; m <= UNJAM_PROBE_STEPS; m++) {
            const double a = static_cast<double>(m) / R;
            t.step_cos[static_cast<size_t>(m)] = std::cos(a);
            t.step_sin[static_cast<size_t>(m)] = std::sin(a);
        }
        return t;
    }();
    return tables;
}

// A zero direction marks that no manoeuvre is running. The attempt count stays, so the next search
// still probes farther.
void end_unjam(UnitColumns& units, size_t u) {
    units.unjam_dir[u] = DVec3(0.0);
    units.still_ticks[u] = 0;
    units.unjam_anchor[u] = units.normal[u];
}

bool blocked_at(std::span<const Circle> circles, const DVec3& probe, double unit_radius) {
    for (const Circle& c : circles) {
        const double rho = c.radius + unit_radius;
        if (simulation::chord_sq(probe, c.centre) < rho * rho) return true;
    }
    return false;
}

}  // namespace

// Returns true when it has moved the unit this tick, false when no manoeuvre runs or it has just
// ended.
bool Simulation::unjam_step(size_t u, double step) {
    const DVec3 dir = units.unjam_dir[u];
    if (dir.x == 0.0 && dir.y == 0.0 && dir.z == 0.0) return false;
    const double made = ground_distance_m(units.normal[u], units.unjam_check_pos[u]);
    // 8 m ends the manoeuvre at any tick; 3 m is enough once the check tick comes. A unit 5 m away
    // goes on until then, and one only 2 m away gets a new direction.
    if (made >= 8.0) {
        end_unjam(units, u);
        return false;
    }
    if (tick >= units.unjam_check_tick[u]) {
        if (made >= 3.0) {
            end_unjam(units, u);
            return false;
        }
        pick_unjam_direction(u);
    }
    units.state[u] = UNIT_MOVING;
    units.ustatus[u] = STATUS_UNJAMMING;
    // Reads the column again, not dir, because pick_unjam_direction may just have replaced it.
    move_unit_along(u, units.unjam_dir[u], step);
    return true;
}

void Simulation::pick_unjam_direction(size_t u) {
    const DVec3 p = units.normal[u];
    const TangentBasis tb = tangent_basis(p);
    const std::span<const Circle> contacts = units.contacts[u];
    const uint8_t attempts = units.unjam_attempts[u];
    // 10, 20, 30, then 40 m for every later attempt. It must not exceed UNJAM_PROBE_STEPS, since
    // the metres index the step tables.
    const double probe_range = 10.0 * static_cast<double>(std::min<uint8_t>(attempts, 3)) + 10.0;

    DVec3 away = tb.east;
    if (!contacts.empty()) {
        size_t nearest = 0;
        double best = ground_angle(p, contacts[0].centre);
        for (size_t i = 1; i < contacts.size(); i++) {
            const double a = ground_angle(p, contacts[i].centre);
            if (a < best) {
                best = a;
                nearest = i;
            }
        }
        // Nearest by centre, not by rim; without contacts, east stands in.
        away = -tangent_direction(p, contacts[nearest].centre);
    }

    // Probes reach at most probe_range metres from p: only circles within that of their rim
    // (with a margin far above rounding) can block one, and whether any blocks does not
    // depend on their order.
    std::vector<Circle>& reachable = unjam_circles;
    // Scratch storage kept between calls to reuse its memory; its contents matter only within this
    // call.
    reachable.clear();
    const double probe_reach = (probe_range + 1.0) / R;
    for (const Circle& c : contacts) {
        const double rho = c.radius + unit_radius;
        const double limit = (rho + probe_reach) * (1.0 + 1e-6) + 1e-12;
        // Negated so that a NaN distance keeps the circle in the list.
        if (!(simulation::chord_sq(p, c.centre) >= limit * limit)) reachable.push_back(c);
    }

    DVec3 best_dir(0.0);
    double best_free = 0.0;
    double best_score = 0.0;
    const UnjamTables& table = unjam_tables();
    for (int i = 0; i < UNJAM_DIRECTIONS; i++) {
        const auto at = static_cast<size_t>(i);
        const DVec3 v = normalize(table.dir_cos[at] * tb.east + table.dir_sin[at] * tb.north);
        double free = probe_range;
        if (!reachable.empty()) {
            for (int m = 1; static_cast<double>(m) <= free; m++) {
                const auto step = static_cast<size_t>(m);
                const DVec3 probe = normalize(table.step_cos[step] * p + table.step_sin[step] * v);
                if (blocked_at(reachable, probe, unit_radius)) {
                    // The last clear metre: a hit at 7 m leaves 6 m free.
                    free = static_cast<double>(m - 1);
                    break;
                }
            }
        }
        const double score = glm::dot(v, away);
        // Free lengths are whole metres, so within 0.5 means equal. More free room wins, and among
        // equals the direction pointing most away from the nearest circle: 13 m beats 12 m
        // whatever the scores.
        if (i == 0 || free > best_free + 0.5 || (std::abs(free - best_free) <= 0.5 && score > best_score)) {
            best_dir = v;
            best_free = free;
            best_score = score;
        }
    }

    // With less than 2 m free everywhere, the unit heads straight away from the nearest circle.
    units.unjam_dir[u] = best_free >= 2.0 ? best_dir : away;
    // Position and tick start a new measuring period for unjam_step.
    units.unjam_check_pos[u] = p;
    units.unjam_check_tick[u] = tick + UNJAM_CHECK_TICKS;
    // Stops at 255; wrapping to 0 would shrink the probes back to 10 m.
    units.unjam_attempts[u] = attempts == 255 ? attempts : static_cast<uint8_t>(attempts + 1);
    units.still_ticks[u] = 0;
    units.unjam_anchor[u] = p;
}

bool Simulation::unit_is_busy(size_t u) const {
    switch (units.ustatus[u]) {
        case 2: case 3: case 4: case 6: case 8: case 13: case 16:
        case 17: case 18: case 19: case 24: case 27:
            return true;
        default:
            break;
    }
    if (units.service[u] != 0) return true;
    // An endpoint alone is not enough: a unit still moving in phase 0 is only on its way and can
    // be stuck.
    if (units.endpoint[u] >= 0 && (units.has_move[u] == 0 || units.phase[u] != 0)) return true;
    if (units.queued[u] != 0) return true;
    if (units.build_site[u] >= 0) return true;
    // A unit with a move order that passed none of the tests above should be moving, so standing
    // still is not excused. Without one, membership of a group counts as waiting.
    if (units.has_move[u] != 0) return false;
    return units.group[u] != 0;
}

}  // namespace vesk
