/*
 * Sends a hopper to a far pad and back by bus commands, then checks that it refuels while the
 * water drops. Each hop_demo_step call lets advance move d.stage on by at most one, from 0 to
 * FINISHED, then prints a periodic status line and, once launched, lets follow_flight aim the
 * camera. Stage, baselines and marks persist in HopDemo; the view is only read.
 */
#include "demo_gates/hop_demo.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/numeric.h"
#include "demo_gates/tick_marks.h"

namespace vesk::demo_gates {
namespace {

constexpr uint8_t PARKED = 0;
constexpr uint8_t AUTO_FLIGHT = 1;
constexpr uint8_t FINISHED = 7;
constexpr double FOLLOW_ABOVE_M = 2000.0;

DVec3 hop_demo_dvec(const Vec3& v) { return {v[0], v[1], v[2]}; }

double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The parked state alone doesn't tell which pad the hopper stands on, so the distance has to
// agree.
bool parked_at(const DemoHopper& h, const Vec3& pad) {
    return h.state == PARKED && ground_distance_m(h.normal, pad) < DEMO_PAD_REACH_M;
}

void look_at_home(const HopDemo& d, GatePort& port, const HopDemoView& view) {
    port.push(cmd::CameraFocus{hop_demo_dvec(*d.home)});
    port.push(cmd::CameraSetAltitude{180.0});
    if (view.home_pad) port.push(cmd::SelectBuilding{*view.home_pad});
}

void advance(HopDemo& d, GatePort& port, const HopDemoView& view, const DemoHopper& h) {
    switch (d.stage) {
        case 0:
            if (!(view.elapsed_s > 2.0f)) return;
            port.push(cmd::GrantResources{0, 0.0f, 0.0f, 2000.0f});
            look_at_home(d, port, view);
            port.print_err("HOPDEMO 1: вода и камера исходного пада — через BUS");
            d.stage = 1;
            return;
        case 1:
            if (!(view.elapsed_s > *d.delay_s)) return;
            port.push(cmd::HopperLaunch{0, hop_demo_dvec(*d.far)});
            d.follow = true;
            port.print_err("HOPDEMO 2: старт к дальнему паду через BUS");
            d.stage = 2;
            return;
        case 2:
        case 4:
            // Shared by both legs: 2 goes to 3 and 4 goes to 5 once the flight is actually seen.
            if (h.state == AUTO_FLIGHT) ++d.stage;
            return;
        case 3:
            if (!parked_at(h, *d.far)) return;
            port.push(cmd::HopperLaunch{0, hop_demo_dvec(*d.home)});
            port.print_err("HOPDEMO 3: дальний пад, возврат через BUS");
            d.stage = 4;
            return;
        case 5:
            if (!parked_at(h, *d.home)) return;
            // These baselines have to be stored before stage 6 compares against them.
            d.fuel_before = h.fuel_kg;
            d.water_before = view.water;
            look_at_home(d, port, view);
            port.print_err(fmt::format("HOPDEMO 4: возврат, бак={:.1f} вода={:.1f}", d.fuel_before, d.water_before));
            d.stage = 6;
            return;
        case 6:
            // All three signs must hold on one call. From a baseline of 300 kg the tank must reach
            // 500 kg while the rate is positive and the water is below its stored value.
            if (!(h.refuel_kg_s > 0.0f && h.fuel_kg >= d.fuel_before + 200.0f && d.water_before > view.water)) return;
            port.print_err(fmt::format(
                "HOPDEMO_RESULT ok BUS_ONLY=1 OUT_AND_BACK=1 REFUEL=1 fuel_before={:.1f} fuel_after={:.1f} "
                "water_before={:.1f} water_after={:.1f} rate={:.1f}",
                d.fuel_before, h.fuel_kg, d.water_before, view.water, h.refuel_kg_s));
            d.stage = FINISHED;
            return;
        default: return;
    }
}

void follow_flight(GatePort& port, const DemoHopper& h) {
    if (h.state != AUTO_FLIGHT || !(h.alt_m > FOLLOW_ABOVE_M)) return;
    // Rounding can push the dot product of two unit vectors just past 1, where acos would return
    // NaN.
    const double theta = std::acos(std::clamp(dot(h.normal, h.target), -1.0, 1.0));
    const auto mid = great_circle_midpoint(h.normal, h.target);
    if (!mid) return;
    port.push(cmd::CameraFocus{hop_demo_dvec(*mid)});
    port.push(cmd::CameraSetAltitude{follow_altitude_m(theta)});
    port.print_err(fmt::format("HOPDEMO_CAMERA {}", debug_text(port.query(query::CameraPose{}))));
}

}  // namespace

// The height is 1.1 times the remaining arc, within limits: 10 km left gives 11 km, 1 km is raised
// to 2 km and 30 km is cut to 20 km.
double follow_altitude_m(double theta) { return std::clamp(1.1 * theta * PLANET_RADIUS_M, 2000.0, 20000.0); }

std::optional<Vec3> great_circle_midpoint(const Vec3& a, const Vec3& b) {
    const double theta = std::acos(std::clamp(dot(a, b), -1.0, 1.0));
    // Nearly equal points would make the division by sin(theta) below meaningless.
    if (theta <= 1e-7) return std::nullopt;
    // Both ends weigh the same halfway along the arc. For perpendicular vectors k is about 0.707,
    // so (1,0,0) and (0,1,0) give (0.707,0.707,0).
    const double k = std::sin(theta / 2.0) / std::sin(theta);
    Vec3 m{(a[0] + b[0]) * k, (a[1] + b[1]) * k, (a[2] + b[2]) * k};
    const double len = std::sqrt(dot(m, m));
    return Vec3{m[0] / len, m[1] / len, m[2] / len};
}

void hop_demo_step(HopDemo& d, GatePort& port, const HopDemoView& view) {
    // advance dereferences these optionals unchecked, so nothing may run until all are set.
    if (!d.delay_s || !d.home || !d.far || !view.hopper) return;
    const DemoHopper& h = *view.hopper;
    advance(d, port, view, h);
    // Comes after advance, so the line already shows the new stage.
    if (tick_mark_due(d.status_mark, view.tick, DEMO_STATUS_EVERY_TICKS))
        port.print_err(fmt::format("HOPDEMO: stage={} state={} alt={} fuel={:.1f} water={:.1f} refuel={:.1f}", d.stage,
                                   h.state, shortest(h.alt_m), h.fuel_kg, view.water, h.refuel_kg_s));
    // The flag is tested first, so follow_mark isn't consulted before the launch. It stays set for
    // the return leg.
    if (d.follow && tick_mark_due(d.follow_mark, view.tick, DEMO_FOLLOW_EVERY_TICKS)) follow_flight(port, h);
}

}  // namespace vesk::demo_gates
