// Hoppers in automatic flight along their arcs, their arrival, and crews towing a hopper
// that landed off a pad back onto it.

#include "simulation/hoppers/hopper_flight.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "core/debug_text.h"
#include "core/env.h"
#include "core/log.h"
#include "core/numeric.h"
#include "simulation/simulation.h"

namespace vesk {

namespace simulation {

namespace {

constexpr double HOPPER_FLIGHT_PI = std::numbers::pi;
constexpr double MAX_LIFT_M = 400'000.0;
constexpr double TOW_STATION_M = 7.0;
constexpr double TOW_STATION_SPREAD = 0.55;  // rad between neighbouring crew members
constexpr double TOW_READY_M = 10.0;
constexpr double TOW_DOCKED_M = 14.0;
constexpr double TOW_SPEED_M_S = 1.0;

// Within this angle of the antipode the two ends no longer fix their great circle in doubles:
// the hop's cosine lies too near −1 and sin θ divides rounding noise (1e-5 rad short the arc
// strays by centimetres, 1e-7 short by 20 km, and at the antipode itself it is 0/0).
constexpr double ANTIPODE_MARGIN = 1e-5;

double chord_m(const DVec3& a, const DVec3& b) { return glm::length(a - b) * R; }

// The point a fraction f of the way from a to b along the great circle spanned by `angle`.
DVec3 slerp(const DVec3& a, const DVec3& b, double angle, double f) {
    return (a * std::sin((1.0 - f) * angle) + b * std::sin(f * angle)) / std::sin(angle);
}

// An (almost) antipodal hop has no one great circle: it flies a quarter circle from the start
// along the north of the start's tangent basis, then the quarter from there to the target, half
// the flight each. Both quarters are well conditioned and the turning point depends only on the
// start, so every peer flies the same way; the way is longer than the hop by at most twice the
// margin, some 70 m.
DVec3 antipodal_point(const DVec3& origin, const DVec3& target, double e) {
    const DVec3 mid = tangent_basis(origin).north;
    if (e <= 0.5) return slerp(origin, mid, std::acos(std::clamp(glm::dot(origin, mid), -1.0, 1.0)), 2.0 * e);
    return slerp(mid, target, std::acos(std::clamp(glm::dot(mid, target), -1.0, 1.0)), 2.0 * e - 1.0);
}

bool is_own_pad(const Building& b, uint8_t faction) {
    return b.kind == BuildingKind::LandingPad && b.state.is_operational() &&
           side_index(b.faction) == side_index(faction);
}

void land(Simulation& sim, Hopper& h) {
    h.alt_m = 0.0;
    h.nose = h.normal;
    h.flight_elapsed_s = 0.0;
    h.flight_duration_s = 0.0;
    const bool on_pad = pad_under(sim, h.faction, h.normal).has_value();
    h.state = on_pad ? HopperState::Parked : HopperState::OffPad;
    log::target("vesk::simulation")
        .info("ХОППЕР {}: посадка ({}), пассажиров {}", h.faction,
              on_pad ? "ПАД" : "ДИКОЕ МЕСТО - нужен пад для взлёта", h.passengers.size());
}

void fly(Simulation& sim, Hopper& h, float dt) {
    h.flight_elapsed_s += static_cast<double>(dt);
    // A hop without a planned duration (only from a damaged save) ends at once.
    const double s = h.flight_duration_s > 0.0
                         ? nmin(nmax(h.flight_elapsed_s / h.flight_duration_s, 0.0), 1.0)
                         : 1.0;
    const double e = s * s * (3.0 - 2.0 * s);
    const double theta = std::acos(std::clamp(glm::dot(h.flight_origin, h.flight_target), -1.0, 1.0));
    DVec3 p = h.flight_origin;
    if (theta > HOPPER_FLIGHT_PI - ANTIPODE_MARGIN) {
        p = antipodal_point(h.flight_origin, h.flight_target, e);
    } else if (theta > 1e-9) {
        p = slerp(h.flight_origin, h.flight_target, theta, e);
    }
    h.normal = p / glm::length(p);
    h.heading = tangent_direction(h.normal, h.flight_target);
    const double arc = theta * R;
    const double lift = hop_lift_m(arc);
    h.alt_m = lift * std::max(std::sin(HOPPER_FLIGHT_PI * e), 0.0);
    const double climb = std::atan2(lift * HOPPER_FLIGHT_PI * std::cos(HOPPER_FLIGHT_PI * e), std::max(arc, 1.0));
    h.nose = try_normalize(h.heading * std::cos(climb) + h.normal * std::sin(climb)).value_or(h.normal);
    if (s >= 1.0) land(sim, h);
}

// The nearest Operational own pad below 800 m chord; the earlier building on ties.
std::optional<size_t> tow_pad(const Simulation& sim, const Hopper& h) {
    std::optional<size_t> best;
    double best_m = TOW_PAD_REACH_M;
    for (size_t b = 0; b < sim.buildings.size(); b++) {
        if (!is_own_pad(sim.buildings[b], h.faction)) continue;
        const double d = chord_m(sim.buildings[b].normal, h.normal);
        if (d < best_m) {
            best_m = d;
            best = b;
        }
    }
    return best;
}

void release_crew(Simulation& sim, size_t hopper) {
    UnitColumns& c = sim.units;
    for (size_t u = 0; u < c.size(); u++) {
        if (c.tow_hopper[u] != static_cast<int32_t>(hopper)) continue;
        c.tow_hopper[u] = -1;
        c.has_move[u] = 0;
        c.ustatus[u] = 0;
    }
}

bool can_join_crew(const UnitColumns& c, size_t u, uint8_t faction) {
    return side_index(c.faction[u]) == side_index(faction) && c.live(u) && c.aboard[u] == 0 &&
           c.tow_hopper[u] < 0 && c.group[u] == 0 && c.gather_deposit[u] < 0 && c.workshop_shift[u] < 0 &&
           c.build_site[u] < 0 && c.attack_unit[u] < 0 && c.attack_building[u] < 0 && c.avatar[u] == 0 &&
           c.selected[u] == 0 && c.exiting[u] == 0 && c.service[u] == 0;
}

// The nearest idle units within 900 m join the crew until it numbers five.
void recruit(Simulation& sim, size_t hopper, std::vector<size_t>& crew) {
    const Hopper& h = sim.hoppers[hopper];
    const UnitColumns& c = sim.units;
    std::vector<std::pair<double, size_t>> candidates;
    for (size_t u = 0; u < c.size(); u++) {
        if (!can_join_crew(c, u, h.faction)) continue;
        const double d = chord_m(c.normal[u], h.normal);
        if (d <= TOW_RECRUIT_REACH_M) candidates.emplace_back(d, u);
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [d, u] : candidates) {
        if (crew.size() >= TOW_CREW) break;
        sim.clear_unit_task(u);
        sim.units.tow_hopper[u] = static_cast<int32_t>(hopper);
        crew.push_back(u);
    }
}

void print_tow_debug(const Simulation& sim, const DVec3& p, const DVec3& pad, size_t ready,
                     const std::vector<size_t>& crew, const std::vector<DVec3>& stations) {
    std::string list = "[";
    for (size_t i = 0; i < crew.size(); i++) {
        if (i > 0) list += ", ";
        const DVec3& at = sim.units.normal[crew[i]];
        put_debug_quoted(list, fmt::format("{:.1f}/{:.1f}", chord_m(at, p), chord_m(at, stations[i])));
    }
    list += "]";
    fmt::print(stderr, "TOWDBG tick={} ready={} crew={} d_pad={:.1f} d_units={}\n", sim.tick, ready, crew.size(),
               ground_distance_m(p, pad), list);
}

void tow(Simulation& sim, size_t hopper, float dt) {
    const DVec3 p = sim.hoppers[hopper].normal;
    const std::optional<size_t> pad_index = tow_pad(sim, sim.hoppers[hopper]);
    if (!pad_index) {
        release_crew(sim, hopper);
        return;
    }
    const DVec3 pad = sim.buildings[*pad_index].normal;
    UnitColumns& c = sim.units;
    std::vector<size_t> crew;
    for (size_t u = 0; u < c.size(); u++) {
        if (c.tow_hopper[u] == static_cast<int32_t>(hopper) && c.live(u) && c.aboard[u] == 0) crew.push_back(u);
    }
    if (crew.size() < TOW_CREW) recruit(sim, hopper, crew);
    if (crew.empty()) return;

    // A fan of stations 7 m behind the hopper, facing the pad.
    const TangentBasis tb = tangent_basis(p);
    const DVec3 toward = tangent_direction(p, pad);
    const double away = std::atan2(-glm::dot(toward, tb.north), -glm::dot(toward, tb.east));
    const double mid = (static_cast<double>(crew.size()) - 1.0) / 2.0;
    std::vector<DVec3> stations;
    size_t ready = 0;
    for (size_t i = 0; i < crew.size(); i++) {
        const double bearing = away + (static_cast<double>(i) - mid) * TOW_STATION_SPREAD;
        const DVec3 station =
            normalize(p + (TOW_STATION_M / R) * (std::cos(bearing) * tb.east + std::sin(bearing) * tb.north));
        stations.push_back(station);
        const size_t u = crew[i];
        c.move_target[u] = station;
        c.has_move[u] = 1;
        if (chord_m(c.normal[u], station) < TOW_READY_M) ready++;
    }
    if (sim.tick % 300 == 0 && env::flag_once("VESK_TOWDBG")) print_tow_debug(sim, p, pad, ready, crew, stations);
    if (crew.size() < TOW_CREW || ready < TOW_CREW) return;

    Hopper& h = sim.hoppers[hopper];
    const double delta = ground_angle(p, pad);
    if (delta > 1e-9) {
        const double a = std::min(delta, TOW_SPEED_M_S * static_cast<double>(dt) / R);
        h.normal = normalize(p * std::cos(a) + toward * std::sin(a));
        h.heading = tangent_direction(h.normal, pad);
    }
    if (ground_distance_m(h.normal, pad) < TOW_DOCKED_M) {
        h.normal = pad;
        h.state = HopperState::Parked;
        release_crew(sim, hopper);
        log::target("vesk::simulation").info("ХОППЕР {}: отбуксирован на пад — снова лётный", h.faction);
    }
}

}  // namespace

float launch_fuel_need(double distance_km) {
    const float share = nmin(std::sqrt(static_cast<float>(distance_km) / 10'600.0f), 1.0f);
    return share * HOPPER_FULL_TANK_KG;
}

double launch_duration_s(double distance_km) { return 18.0 + 0.07 * distance_km; }

double hop_lift_m(double arc_m) { return std::min(0.25 * arc_m, MAX_LIFT_M); }

std::optional<size_t> pad_under(const Simulation& sim, uint8_t faction, const DVec3& p) {
    for (size_t b = 0; b < sim.buildings.size(); b++) {
        if (is_own_pad(sim.buildings[b], faction) && chord_m(sim.buildings[b].normal, p) < HOPPER_ON_PAD_M) return b;
    }
    return std::nullopt;
}

void run_hopper_flight(Simulation& sim, float dt) {
    for (Hopper& h : sim.hoppers) {
        if (h.state == HopperState::AutoFlight) fly(sim, h, dt);
    }
}

void run_hopper_towing(Simulation& sim, float dt) {
    for (size_t h = 0; h < sim.hoppers.size(); h++) {
        if (sim.hoppers[h].state == HopperState::OffPad) tow(sim, h, dt);
    }
}

}  // namespace simulation

void Simulation::phase_hopper_flight(float dt) { simulation::run_hopper_flight(*this, dt); }

void Simulation::phase_hopper_towing(float dt) { simulation::run_hopper_towing(*this, dt); }

}  // namespace vesk
