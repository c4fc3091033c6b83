// Cockpit flight, the autolander, touchdown and wrecks.

#include "simulation/hoppers/cockpit_flight.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include <glm/geometric.hpp>

#include "core/log.h"
#include "core/numeric.h"
#include "simulation/hoppers/hopper_flight.h"
#include "simulation/simulation.h"

namespace vesk {

namespace simulation {

namespace {

constexpr double DRY_MASS_KG = 2'500.0;
constexpr double PASSENGER_KG = 100.0;
constexpr double MAIN_THRUST_N = 74'000.0;
constexpr double RCS_THRUST_N = 46'000.0;
constexpr double AUTOLAND_THRUST_N = 120'000.0;
constexpr double EXHAUST_SPEED_M_S = 3'629.7;
constexpr double GROUND_AIR_DENSITY = 0.02;  // kg/m³
constexpr double AIR_SCALE_HEIGHT_M = 11'100.0;
constexpr double DRAG_AREA_M2 = 9.0;
constexpr double HOVER_DAMPING = 0.7;  // 1/s of vertical speed
constexpr double AUTOLAND_TURN_RATE = 1.1;
constexpr double AUTOLAND_HORIZONTAL_BRAKE = 0.6;
constexpr double LEG_RATE = 0.7;
constexpr double LEGS_OUT_BELOW_M = 150.0;
constexpr double SAFE_DESCENT_M_S = 12.0;
constexpr double SAFE_SPEED_M_S = 20.4;
constexpr double SAFE_TILT_DEG = 20.0;
constexpr double COCKPIT_RAD_TO_DEG = 180.0 / std::numbers::pi;

// v with its part along up removed, as a unit vector, or none.
std::optional<DVec3> flat_unit(const DVec3& up, const DVec3& v) { return try_normalize(v - up * glm::dot(v, up)); }

// Fuel stops at 0 rather than going negative, so the last step may burn less than was asked.
void burn(Hopper& h, double kg) { h.fuel_kg = static_cast<float>(nmax(static_cast<double>(h.fuel_kg) - kg, 0.0)); }

// The autolander's wanted vertical speed: fast high up, slow near the ground.
double autoland_sink_rate(double alt_m) {
    if (alt_m > 120.0) return -24.0;
    if (alt_m > 25.0) return -8.0;
    return -2.0;
}

// Flies one step without the pilot: legs out, pitch toward upright and roll toward level, both by
// at most 1.1 * dt radians, then a thrust chosen to correct the velocity. It burns its own fuel,
// so the caller does not charge the pilot's fuel flow as well.
void autoland_step(Hopper& h, double dt, double mass, bool fuelled) {
    const DVec3 up = h.normal;
    const double turn = AUTOLAND_TURN_RATE * dt;
    h.legs = std::min(h.legs + static_cast<float>(LEG_RATE * dt), 1.0f);
    h.pitch = std::clamp(h.pitch + std::clamp(COCKPIT_PITCH_LIMIT - h.pitch, -turn, turn), -COCKPIT_PITCH_LIMIT,
                         COCKPIT_PITCH_LIMIT);
    h.roll += std::clamp(-h.roll, -turn, turn);
    const double v_s = glm::dot(h.velocity, up);
    const DVec3 v_h = h.velocity - v_s * up;
    // Remove 60 % of the drift and the whole sink-rate error within one step, thrust allowing.
    DVec3 want = GRAVITY_M_S2 * up + (-AUTOLAND_HORIZONTAL_BRAKE * v_h + (autoland_sink_rate(h.alt_m) - v_s) * up) /
                                         std::max(dt, 0.001);
    // At 4000 kg the limit is 120000 / 4000 = 30 m/s²; a wish of 60 is halved in length and keeps
    // its direction. Without fuel the limit is 0 and only gravity acts.
    const double a_max = fuelled ? AUTOLAND_THRUST_N / mass : 0.0;
    const double wanted = glm::length(want);
    if (wanted > a_max) {
        const DVec3 scaled = want * (a_max / wanted);
        const bool finite = std::isfinite(scaled.x) && std::isfinite(scaled.y) && std::isfinite(scaled.z);
        want = finite ? scaled : DVec3(0.0);
    }
    h.velocity += (want - GRAVITY_M_S2 * up) * dt;
    const double force = a_max > 1e-6 ? std::min(glm::length(want) / a_max, 1.0) * AUTOLAND_THRUST_N : 0.0;
    burn(h, force / EXHAUST_SPEED_M_S * dt);
    h.nose = try_normalize(h.heading * std::cos(h.pitch) + up * std::sin(h.pitch)).value_or(up);
}

// Carries the ship over the sphere by its horizontal speed, then up or down by its vertical one.
void move_over_sphere(Hopper& h, double dt) {
    const DVec3 up = h.normal;
    const double v_s = glm::dot(h.velocity, up);
    const DVec3 v_h = h.velocity - v_s * up;
    const double s_h = glm::length(v_h);
    // Below this speed the direction would come from dividing by almost nothing, so only the
    // height changes.
    if (s_h > 1e-6) {
        const DVec3 dir = v_h / s_h;
        const double angle = dt * s_h / (h.alt_m + R);
        const DVec3 new_up = normalize(up * std::cos(angle) + dir * std::sin(angle));
        // Travel direction and heading are flattened onto the new horizon, and the velocity is
        // rebuilt from its two parts; otherwise horizontal speed would turn into climb as the ship
        // rounds the sphere.
        const DVec3 new_dir = flat_unit(new_up, dir).value_or(dir);
        h.heading = flat_unit(new_up, h.heading).value_or(new_dir);
        h.velocity = s_h * new_dir + v_s * new_up;
        h.normal = new_up;
    }
    h.alt_m += v_s * dt;
}

// Advances one hopper: forces from mass and controls, then either the autolander or the pilot's
// model, then the move and, at height 0, the touchdown.
void fly_cockpit(const Simulation& sim, Hopper& h, double dt) {
    const DVec3 up = h.normal;
    h.heading = flat_unit(up, h.heading).value_or(DVec3(1.0, 0.0, 0.0));
    const bool fuelled = h.fuel_kg > 0.0f;
    // Two passengers and 1300 kg of fuel give 2500 + 200 + 1300 = 4000 kg; the same thrust
    // accelerates the ship more as fuel burns off.
    const double mass = DRY_MASS_KG + PASSENGER_KG * static_cast<double>(h.passengers.size()) +
                        nmax(static_cast<double>(h.fuel_kg), 0.0);
    const double throttle = fuelled ? static_cast<double>(h.throttle) : 0.0;
    const double rcs = fuelled ? static_cast<double>(h.rcs) : 0.0;
    const DVec3 axis = normalize(h.heading * std::cos(h.pitch) + up * std::sin(h.pitch));
    h.nose = h.autoland != 0 ? up : axis;

    const double a_main = throttle * MAIN_THRUST_N / mass;
    const double a_main_up = a_main * glm::dot(axis, up);
    const double v_s = glm::dot(h.velocity, up);
    const double a_rcs_max = RCS_THRUST_N / mass;
    double a_rcs = 0.0;
    if (fuelled && std::abs(rcs) > 0.01) {
        a_rcs = rcs * a_rcs_max;
    } else if (fuelled && h.alt_m > 0.5) {
        // Hands off the thruster control: hold the height against gravity, damping the sink.
        a_rcs = std::clamp(GRAVITY_M_S2 - a_main_up - HOVER_DAMPING * v_s, 0.0, a_rcs_max);
    }
    const double rcs_force = a_rcs_max > 1e-9 ? std::min(std::abs(a_rcs / a_rcs_max), 1.0) * RCS_THRUST_N : 0.0;
    // Mass flow is force over exhaust speed: full main thrust alone uses 74000 / 3629.7, about
    // 20.4 kg/s.
    const double fuel_flow = (rcs_force + throttle * MAIN_THRUST_N) / EXHAUST_SPEED_M_S;

    if (h.autoland != 0) {
        autoland_step(h, dt, mass, fuelled);
    } else {
        const float leg_step = static_cast<float>(LEG_RATE * dt);
        h.legs = h.alt_m < LEGS_OUT_BELOW_M ? std::min(h.legs + leg_step, 1.0f) : std::max(h.legs - leg_step, 0.0f);
        // Returning from this branch skips touch_down, so a ship waiting for take-off stays in
        // ManualFlight instead of being judged as landing.
        if (h.alt_m <= 0.0 && v_s <= 1e-6 && a_rcs + a_main_up <= GRAVITY_M_S2) {
            // Not enough lift to leave the ground: the ship rests and only burns what it commands.
            h.velocity = DVec3(0.0);
            h.alt_m = 0.0;
            burn(h, fuel_flow * dt);
            return;
        }
        DVec3 accel = a_main * axis + (a_rcs - GRAVITY_M_S2) * up;
        const double speed = glm::length(h.velocity);
        if (speed > 0.001) {
            const double density = GROUND_AIR_DENSITY * std::exp(-h.alt_m / AIR_SCALE_HEIGHT_M);
            // Drag grows with the square of speed and points against it: at ground level, 100 m/s
            // and 4000 kg it is 0.5 * 0.02 * 100² * 9 = 900 N, or 0.225 m/s².
            accel -= h.velocity * (0.5 * density * speed * speed * DRAG_AREA_M2 / mass) / speed;
        }
        h.velocity += accel * dt;
        const double new_speed = glm::length(h.velocity);
        if (new_speed > COCKPIT_SPEED_LIMIT_M_S) h.velocity *= COCKPIT_SPEED_LIMIT_M_S / new_speed;
        burn(h, fuel_flow * dt);
    }
    move_over_sphere(h, dt);
    // Velocity and nose must still be those of the impact here, since touch_down judges by them.
    if (h.alt_m <= 0.0) {
        h.alt_m = 0.0;
        touch_down(sim, h);
    }
}

// A wreck lies on the ground and its nose sinks toward 10° above the horizon along its heading,
// slowly at first.
void settle_wreck(Hopper& h, double dt) {
    h.wreck_time_s += dt;
    h.alt_m = 0.0;
    h.velocity = DVec3(0.0);
    h.throttle = 0.0f;
    h.rcs = 0.0f;
    h.legs = 1.0f;
    const DVec3 up = h.normal;
    const DVec3 along = flat_unit(up, h.heading).value_or(DVec3(1.0, 0.0, 0.0));
    const DVec3 lying = normalize(0.985 * along + 0.174 * up);
    const DVec3 n = try_normalize(h.nose).value_or(up);
    const double alpha = std::acos(std::clamp(glm::dot(n, lying), -1.0, 1.0));
    // A nearly settled wreck stops here, which also keeps a zero sin(alpha) from becoming the
    // divisor below.
    if (!(alpha > 1e-4)) return;
    // The share of the remaining angle taken per step rises from 0 to 0.12 over two seconds; one
    // second after the crash it is 0.06.
    const double f = std::min(0.12 * std::min(h.wreck_time_s / 2.0, 1.0), 1.0);
    const DVec3 slerp = (std::sin((1.0 - f) * alpha) * n + std::sin(f * alpha) * lying) / std::sin(alpha);
    h.nose = try_normalize(slerp).value_or(lying);
}

}  // namespace

// Descent, speed and tilt are measured before the velocity and controls are cleared, because the
// verdict needs the impact values.
void touch_down(const Simulation& sim, Hopper& h) {
    const DVec3 up = h.normal;
    const double descent = nmax(-glm::dot(h.velocity, up), 0.0);
    const double speed = glm::length(h.velocity);
    const double tilt = std::acos(std::clamp(glm::dot(up, h.nose), -1.0, 1.0)) * COCKPIT_RAD_TO_DEG;
    auto& lg = log::target("vesk::simulation");
    h.velocity = DVec3(0.0);
    h.throttle = 0.0f;
    h.rcs = 0.0f;
    h.autoland = 0;
    h.legs = 1.0f;
    // The three limits apply together, and speed includes the descent: at 12 m/s down only about
    // 16.5 m/s sideways is left.
    if (descent <= SAFE_DESCENT_M_S && speed <= SAFE_SPEED_M_S && tilt <= SAFE_TILT_DEG) {
        h.pitch = COCKPIT_PITCH_LIMIT;
        h.roll = 0.0;
        h.nose = up;
        h.state = HopperState::Parked;
        // The pad only changes the log text; open ground parks the ship just as well.
        const bool on_pad = pad_under(sim, h.faction, up).has_value();
        lg.info("ХОППЕР {}: УСПЕШНАЯ посадка ({}), наклон {}°, касание {:.1f} м/с", h.faction,
                on_pad ? "пад" : "грунт", shortest(tilt), descent);
        return;
    }
    h.wreck_time_s = 1e-6;
    h.state = HopperState::Crashed;
    lg.info("ХОППЕР {}: КРУШЕНИЕ — наклон {}°, касание {:.1f} м/с (верт {:.1f}) — взрыв", h.faction, shortest(tilt),
            speed, descent);
}

// Wrecks come second, so a hopper that crashes in this step starts settling in the same step.
void run_cockpit_flight(Simulation& sim, float dt) {
    for (Hopper& h : sim.hoppers) {
        if (h.state == HopperState::ManualFlight) fly_cockpit(sim, h, static_cast<double>(dt));
    }
    for (Hopper& h : sim.hoppers) {
        if (h.state == HopperState::Crashed) settle_wreck(h, static_cast<double>(dt));
    }
}

}  // namespace simulation

void Simulation::phase_cockpit_flight(float dt) { simulation::run_cockpit_flight(*this, dt); }

}  // namespace vesk
