// Arms of the hopper commands: boarding and unloading riders, the launch of an automatic
// hop, and handing the ship to a pilot and back.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>

#include "core/log.h"
#include "core/numeric.h"
#include "simulation/orders/apply_arms.h"
#include "simulation/hoppers/cockpit_flight.h"
#include "simulation/hoppers/hopper_flight.h"
#include "simulation/simulation.h"

namespace vesk::simulation {

namespace {

// Applies the hopper commands, each of which looks up the ship with hopper_of and returns without
// effect when there is none or its state forbids the order. Boarding puts unit indices into
// passengers and sets their aboard flag; unloading empties that list and places the riders around
// the ship. A launch pays its fuel, fixes origin, target and duration, and switches to AutoFlight.
// Entering the cockpit switches to ManualFlight, where control input is accepted until autoland is
// set. These arms set state and flight parameters but do not change the ship's position
// themselves.
constexpr double BOARD_REACH_M = 60.0;
constexpr size_t HOPPER_SEATS = 10;
constexpr double UNLOAD_RING_M = 9.0;
constexpr double ROLL_LIMIT = 1.047;  // rad, 60°

// The hopper a command addresses: the first one of its raw faction byte.
Hopper* hopper_of(Simulation& sim, uint8_t faction) {
    for (Hopper& h : sim.hoppers) {
        if (h.faction == faction) return &h;
    }
    return nullptr;
}

log::Target& sim_log() { return log::target("vesk::simulation"); }

// A launch from the air would restart the hop on the ground, and riders set down there would
// stand under a flying ship.
bool in_the_air(const Hopper& h) { return h.state == HopperState::ManualFlight && h.alt_m > 0.0; }

// A wreck never flies again; a ship off a pad must be towed to one first.
bool refuses_takeoff(const Hopper& h, uint8_t faction) {
    // These two states refuse without a log line. ManualFlight passes this test, so the launch arm
    // adds in_the_air to keep a flying ship from starting a hop.
    if (h.state == HopperState::AutoFlight || h.state == HopperState::Crashed) return true;
    if (h.state == HopperState::OffPad) {
        sim_log().info("ХОППЕР {}: дикая посадка — взлёт только с пада (буксировка)", faction);
        return true;
    }
    return false;
}

}  // namespace

void apply_arm(Simulation& sim, const cmd::HopperBoard& c) {
    Hopper* h = hopper_of(sim, c.faction);
    if (h == nullptr) return;
    if (h->state != HopperState::Parked) {
        sim_log().info("ХОППЕР {}: погрузка только на паде", c.faction);
        return;
    }
    // A sorted copy serves the binary search below. The order of the command's list has no effect:
    // units board in index order.
    std::vector<uint32_t> listed = c.ids;
    std::sort(listed.begin(), listed.end());
    UnitColumns& u = sim.units;
    std::vector<uint32_t> boarded;
    // Riders already aboard count towards the ten seats: with 7 aboard, the loop stops after 3
    // more.
    for (size_t i = 0; i < u.size() && h->passengers.size() + boarded.size() < HOPPER_SEATS; i++) {
        // An empty list means the units now selected; a filled one ignores the selection.
        const bool chosen = c.ids.empty() ? u.selected[i] != 0
                                          : std::binary_search(listed.begin(), listed.end(), static_cast<uint32_t>(i));
        if (!chosen || u.faction[i] != c.faction || !u.live(i) || u.aboard[i] != 0) continue;
        // The chord between the two unit normals times R gives the straight distance in metres.
        if (glm::length(u.normal[i] - h->normal) * R > BOARD_REACH_M) continue;
        // The rider gives up its task, selection and move, so no earlier order remains active on
        // it while it is aboard.
        sim.clear_unit_task(i);
        u.aboard[i] = 1;
        u.selected[i] = 0;
        u.has_move[i] = 0;
        boarded.push_back(static_cast<uint32_t>(i));
    }
    // The list must match the aboard flags set above, because unloading clears the flag only for
    // units it finds here.
    h->passengers.insert(h->passengers.end(), boarded.begin(), boarded.end());
    sim_log().info("ХОППЕР {}: погружено {} (на борту {})", c.faction, boarded.size(), h->passengers.size());
}

void apply_arm(Simulation& sim, const cmd::HopperLaunch& c) {
    Hopper* h = hopper_of(sim, c.faction);
    if (h == nullptr || refuses_takeoff(*h, c.faction) || in_the_air(*h)) return;
    const DVec3 target = normalize(c.target);
    const double distance_km = ground_angle(h->normal, target) * R / 1000.0;
    // Too short a hop is dropped without a log line, before any fuel is spent.
    if (distance_km < HOPPER_MIN_HOP_KM) return;
    const float need = launch_fuel_need(distance_km);
    // One kilogram of shortfall is tolerated: with 500 kg in the tank a need of 500.5 passes, and
    // the subtraction below then stops at 0 instead of -0.5.
    if (need > h->fuel_kg + 1.0f) {
        sim_log().info("ХОППЕР {}: не хватает топлива ({}/{} кг)", c.faction, shortest(h->fuel_kg), shortest(need));
        return;
    }
    // The 1 kg of slack may not leave the tank below empty.
    h->fuel_kg = nmax(h->fuel_kg - need, 0.0f);
    // Origin and duration both belong to the position the distance was measured from, so they are
    // set together before the state changes.
    h->flight_origin = h->normal;
    h->flight_target = target;
    h->flight_elapsed_s = 0.0;
    h->flight_duration_s = launch_duration_s(distance_km);
    h->state = HopperState::AutoFlight;
    sim_log().info("ХОППЕР {}: старт, дальность {} км, полёт {} с, топлива осталось {} кг", c.faction,
                   shortest(distance_km), shortest(h->flight_duration_s), shortest(h->fuel_kg));
}

void apply_arm(Simulation& sim, const cmd::HopperUnload& c) {
    Hopper* h = hopper_of(sim, c.faction);
    // Parked, off-pad and crashed ships may all unload, as may a manually flown ship standing at
    // zero altitude.
    if (h == nullptr || h->state == HopperState::AutoFlight || in_the_air(*h)) return;
    // Emptying the list at once means a repeated command finds nobody left to place.
    const std::vector<uint32_t> riders = std::exchange(h->passengers, {});
    const TangentBasis tb = tangent_basis(h->normal);
    UnitColumns& u = sim.units;
    for (size_t k = 0; k < riders.size(); k++) {
        const size_t id = riders[k];
        // A skipped index still uses up its place k, so the other riders keep theirs.
        if (id >= u.size()) continue;
        // Ten places 36° apart on a 9 m ring, the first to the east.
        const double a = 2.0 * std::numbers::pi * static_cast<double>(k) / 10.0;
        // Dividing by R turns metres into an angle on the sphere. Rider 5 gets 180°, so it stands
        // 9 m to the west; rider 10 would land on rider 0's place, which the limit of ten seats
        // prevents.
        const DVec3 p = offset_on_sphere(h->normal, tb.east, tb.north, UNLOAD_RING_M * std::cos(a) / R,
                                         UNLOAD_RING_M * std::sin(a) / R);
        u.aboard[id] = 0;
        u.normal[id] = p;
        // The previous position, unjam anchor and move target all take the new place, so none of
        // them still points to where the rider boarded.
        u.prev_normal[id] = p;
        u.unjam_anchor[id] = p;
        u.move_target[id] = p;
        u.contacts_built[id] = 0;
        u.home_colony[id] = 0;
    }
    sim_log().info("ХОППЕР {}: высадка {} тессарин", c.faction, riders.size());
}

void apply_arm(Simulation& sim, const cmd::HopperCockpit& c) {
    Hopper* h = hopper_of(sim, c.faction);
    if (h == nullptr || refuses_takeoff(*h, c.faction)) return;
    // Exactly 1 kg is refused, 1.5 kg is enough.
    if (h->fuel_kg <= 1.0f) {
        sim_log().info("ХОППЕР {}: бак пуст — ручной полёт невозможен", c.faction);
        return;
    }
    h->state = HopperState::ManualFlight;
    // The pilot starts with pitch at its upper limit, no thrust and no velocity, whatever an
    // earlier flight left behind. Autoland must be cleared too, or the control arm would ignore
    // all input. The heading is kept.
    h->pitch = COCKPIT_PITCH_LIMIT;
    h->throttle = 0.0f;
    h->rcs = 0.0f;
    h->autoland = 0;
    h->velocity = DVec3(0.0);
    h->roll = 0.0;
    h->nose = h->normal;
    sim_log().info("ХОППЕР {}: пилот в кабине (ручной полёт)", c.faction);
}

void apply_arm(Simulation& sim, const cmd::HopperCtl& c) {
    Hopper* h = hopper_of(sim, c.faction);
    if (h == nullptr || h->state != HopperState::ManualFlight || h->autoland != 0) return;
    const double turn = c.turn;
    if (std::abs(turn) > 1e-9) {
        // Rotates the heading about the local vertical: a turn of 90° yields the cross product
        // itself, which is counterclockwise seen from above. Normalising keeps rounding errors
        // from adding up over many small turns.
        h->heading = normalize(std::cos(turn) * h->heading + std::sin(turn) * glm::cross(h->normal, h->heading));
    }
    // Pitch and roll are increments added to the present attitude, while throttle and rcs below
    // replace the old value. A roll of 1.0 plus 0.2 stops at 1.047.
    h->pitch = std::clamp(h->pitch + static_cast<double>(c.pitch), -COCKPIT_PITCH_LIMIT, COCKPIT_PITCH_LIMIT);
    h->roll = std::clamp(h->roll + static_cast<double>(c.roll), -ROLL_LIMIT, ROLL_LIMIT);
    h->throttle = std::clamp(c.throttle, 0.0f, 1.0f);
    h->rcs = std::clamp(c.rcs, -1.0f, 1.0f);
}

void apply_arm(Simulation& sim, const cmd::HopperCockpitExit& c) {
    Hopper* h = hopper_of(sim, c.faction);
    if (h == nullptr || h->state != HopperState::ManualFlight) return;
    // The state remains ManualFlight; the flag alone shuts out further control input.
    h->autoland = 1;
    sim_log().info("ХОППЕР {}: пилот вышел — автопосадка", c.faction);
}

void apply_arm(Simulation& sim, const cmd::HopperAutoLand& c) {
    Hopper* h = hopper_of(sim, c.faction);
    // Unlike leaving the cockpit, this does nothing, not even a log line, once autoland is
    // running.
    if (h == nullptr || h->state != HopperState::ManualFlight || h->autoland != 0) return;
    h->autoland = 1;
    sim_log().info("ХОППЕР {}: АВТОПОСАДКА запущена (из кабины)", c.faction);
}

}  // namespace vesk::simulation
