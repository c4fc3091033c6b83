// Hopper flights (walk to the pad, board, launch, unload), the arrivals camera, and the
// Olympus mission: a grown side flies a crew of ten to the slopes of the mountain.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

#include <fmt/format.h>

#include "ai_commander/ai_commander.h"
#include "ai_commander/view_checks.h"
#include "core/env.h"
#include "geo/sphere.h"

namespace vesk {

namespace {

constexpr uint64_t STAGE_TIMEOUT_TICKS = 7200;
constexpr double PAD_ALTITUDE_M = 1300.0;
constexpr double SCAN_ALTITUDE_M = 14000.0;
constexpr double TRANSIT_ALTITUDE_M = 250000.0;
// These are compared with the raw state byte of a hopper and must agree with the values of
// HopperState.
constexpr uint8_t HOPPER_PARKED = 0;
constexpr uint8_t HOPPER_AUTO_FLIGHT = 1;
constexpr size_t OLYMPUS_CREW = 10;

// Mission lines go to standard error whatever the verbose flag says: scripts read them.
void mission_line(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

// Both thresholds are read from the environment on every call, with 10 colonies and 1000 units as
// defaults. A unit count too large for 32 bits also falls back to 1000 instead of being cut short.
uint64_t olympus_colonies_needed() { return env::get_u64("VESK_OLYMPUS_AT").value_or(10); }

uint32_t olympus_units_needed() {
    const auto v = env::get_u64("VESK_OLYMPUS_UNITS");
    if (!v || *v > std::numeric_limits<uint32_t>::max()) return 1000;
    return static_cast<uint32_t>(*v);
}

}  // namespace

// The two directions are perpendicular unit vectors, so s acts as a small angle: faction 0 gets a
// point about 0.003 radians to one side of the centre, and every other faction the mirrored point.
// Normalizing puts the result back on the sphere.
DVec3 olympus_target(uint8_t faction) {
    const DVec3 c(-0.6557985313895298, 0.31978627170745155, -0.6838603853527295);
    const DVec3 e(-0.7217602280983619, 0.0, 0.692143173870407);
    const double s = faction == 0 ? 0.002950287653046172 : -0.002950287653046172;
    return normalize(c + s * e);
}

// Advances the current flight by at most one stage per call, in the order ToPad, Board, Launch,
// Unload. hopper_flight must hold a value on entry, because it is dereferenced at once.
std::optional<Command> AiCommander::flight_step(const AiWorldView& view) {
    const uint64_t t = view.tick;
    const uint8_t f = view.faction;
    AiHopperFlight& fl = *hopper_flight;
    // The limit applies to each stage separately, since every transition restarts stage_since. The
    // saturating subtraction gives 0 instead of a huge age if the tick lies before the start of
    // the stage.
    if (sat_sub(t, fl.stage_since) > STAGE_TIMEOUT_TICKS) {
        if (verbose) ai::logger().info("ИИ: рейс хоппера отменён по таймауту стадии {}", debug_name(fl.stage));
        // An Olympus flight sets the mission back to Idle so that it can be tried again. In either
        // case the flight is dropped without a new order to its passengers and without recording
        // an expedition.
        if (fl.olympus) {
            olympus = OlympusState::Idle;
            mission_line(fmt::format("OLYMPUS_MISSION сторона {}: рейс сорван на стадии {} (тик {}) — попытка будет повторена",
                                     f, debug_name(fl.stage), t));
        }
        hopper_flight.reset();
        return std::nullopt;
    }
    const AiVisibleHopper* h = nullptr;
    for (const AiVisibleHopper& candidate : view.hoppers) {
        if (candidate.faction == f) {
            h = &candidate;
            break;
        }
    }
    switch (fl.stage) {
        case FlightStage::ToPad: {
            // The pad has to be on camera first, because the passengers are looked up among the
            // units in view.
            if (!ai::in_view(view.camera, fl.pad, 60.0)) return look_at(view, fl.pad, PAD_ALTITUDE_M);
            std::vector<uint32_t> ids;
            for (const AiVisibleUnit& u : view.units) {
                if (u.faction == f && std::find(fl.passengers.begin(), fl.passengers.end(), u.id) != fl.passengers.end() &&
                    ground_distance_m(u.normal, fl.pad) < 45.0) {
                    ids.push_back(u.id);
                }
            }
            // Boarding starts as soon as one passenger is within 45 m. The list is then cut to
            // those present, so anyone further away is no longer part of this flight or of the
            // expedition recorded at its end.
            if (ids.empty()) return std::nullopt;
            fl.passengers = ids;
            fl.stage = FlightStage::Board;
            fl.stage_since = t;
            if (verbose) ai::logger().info("ИИ: погрузка {} основателей в хоппер", ids.size());
            return cmd::HopperBoard{f, fl.pad_idx, ids};
        }
        case FlightStage::Board: {
            // A nonzero passenger count shows that the boarding order took effect; launching
            // sooner could send the hopper off empty.
            if (h == nullptr || h->passengers == 0) return std::nullopt;
            fl.stage = FlightStage::Launch;
            fl.stage_since = t;
            if (verbose) {
                ai::logger().info("ИИ: старт хоппера с {} на борту, дальность {:.0f} м", h->passengers,
                                  ground_distance_m(fl.site, fl.pad));
            }
            return cmd::HopperLaunch{f, fl.site};
        }
        case FlightStage::Launch: {
            if (h == nullptr) return std::nullopt;
            // Both conditions are needed: just after the launch order the hopper may still stand
            // at the pad outside automatic flight, and the distance test keeps that from passing
            // for a landing.
            if (h->state != HOPPER_AUTO_FLIGHT && ground_distance_m(h->normal, fl.site) <= 120.0) {
                fl.stage = FlightStage::Unload;
                fl.stage_since = t;
                return cmd::HopperUnload{f};
            }
            if (ai::in_view(view.camera, fl.site, 60.0)) return std::nullopt;
            return look_at(view, fl.site, PAD_ALTITUDE_M);
        }
        case FlightStage::Unload: {
            // The flight is moved out before the reset because fl refers to the contents of
            // hopper_flight and must not be used afterwards.
            const AiHopperFlight done = std::move(fl);
            hopper_flight.reset();
            // From here on the landed crew is an ordinary expedition. Its clock starts at the
            // current tick, so arrivals_step counts its waiting time from the landing and not from
            // the departure.
            expeditions.push_back(AiExpedition{done.passengers, done.site, done.deposit, t});
            if (done.olympus) {
                olympus = OlympusState::Done;
                mission_line(fmt::format(
                    "OLYMPUS_RESULT сторона {}: тик {} — {} тессарин высажены на склоне Олимпа, основание колонии начато",
                    f, t, done.passengers.size()));
            }
            if (verbose) ai::logger().info("ИИ: экипаж высажен, колония будет основана на месте посадки");
            return look_at(view, done.site, PAD_ALTITUDE_M);
        }
    }
    return std::nullopt;
}

// Takes up to ten units within 900 m of x, nearest first. Unlike free_units_near, it ranks Free
// and Gathering units alike; equal distances keep the order of the view. The result may be shorter
// than ten, so the size has to be checked.
std::vector<uint32_t> AiCommander::olympus_crew(const AiWorldView& view, const DVec3& x) const {
    std::vector<std::pair<double, uint32_t>> near;
    for (const AiVisibleUnit& u : view.units) {
        if (u.faction != view.faction) continue;
        if (u.role != UnitActivity::Free && u.role != UnitActivity::Gathering) continue;
        const double d = ground_distance_m(u.normal, x);
        if (d <= 900.0) near.emplace_back(d, u.id);
    }
    std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<uint32_t> ids;
    for (size_t i = 0; i < near.size() && i < OLYMPUS_CREW; i++) ids.push_back(near[i].second);
    return ids;
}

// Runs through its conditions afresh on each call: side large enough, no colony near the target,
// deposit known, hopper parked and fuelled, crew complete. The first one unmet ends the call, with
// a camera order where looking can help. Only when all hold is a flight created for flight_step.
std::optional<Command> AiCommander::olympus_step(const AiWorldView& view) {
    const uint64_t t = view.tick;
    const uint8_t f = view.faction;
    if (colonies.size() < olympus_colonies_needed() || view.tessarin_alive < olympus_units_needed()) return std::nullopt;

    // Progress lines share one pacing: one every 150 ticks at most.
    const auto progress_due = [&] {
        if (!verbose || t < olympus_log_tick) return false;
        olympus_log_tick = t + 150;
        return true;
    };

    const DVec3 o = olympus_target(f);
    for (const AiColony& c : colonies) {
        // A colony within 40 km of the target already fulfils the mission, so it is closed without
        // a flight.
        if (ground_distance_m(c.site, o) < 40000.0) {
            olympus = OlympusState::Done;
            return std::nullopt;
        }
    }

    const SeenDeposit* deposit = nullptr;
    double deposit_distance = 0.0;
    size_t near_count = 0;
    size_t good_count = 0;
    // Considers deposits within 25 km of the target and takes the nearest that is buildable and
    // holds more than 400. The two counters serve only the progress line.
    for (const auto& [cell, e] : seen_deposits) {
        const double d = ground_distance_m(e.deposit.normal, o);
        if (d >= 25000.0) continue;
        near_count++;
        if (!e.deposit.buildable || e.deposit.amount <= 400.0f) continue;
        good_count++;
        if (deposit == nullptr || d < deposit_distance) {
            deposit = &e;
            deposit_distance = d;
        }
    }

    if (deposit == nullptr) {
        // The camera searches for 1200 ticks out of every 5400.
        if (t >= olympus_wait_tick) {
            if (t < olympus_retry_tick) return std::nullopt;
            olympus_wait_tick = t + 1200;
            olympus_retry_tick = t + 5400;
        }
        if (t < next_camera_tick) return std::nullopt;
        const double dist = ground_distance_m(view.camera.focus, o);
        if (dist > 60000.0) {
            // The aim point moves an eighth of a turn every 15 ticks on a circle of 300 m: at tick
            // 45 the step is 3 and the angle 135 degrees.
            const double angle = static_cast<double>((t / 15) % 8) * (std::numbers::pi / 4.0);
            const DVec3 p = ai::tangent_offset(o, 300.0 * std::cos(angle), 300.0 * std::sin(angle));
            if (progress_due()) ai::logger().info("ИИ-{}: Олимп — перелёт камеры, до горы {:.1f} км, высота {:.1f} км", f, dist / 1000.0,
                     view.camera.altitude_m / 1000.0);
            return look_at(view, p, TRANSIT_ALTITUDE_M);
        }
        const uint32_t i = olympus_scan_index;
        if (progress_due()) ai::logger().info("ИИ-{}: Олимп — кольцевой скан {} (высота {:.1f} км), память: залежей рядом {}, пригодных {}", f, i,
                 view.camera.altitude_m / 1000.0, near_count, good_count);
        const double a = static_cast<double>(i) * GOLDEN_ANGLE;
        // The distance cycles through ten rings from 800 m to 22400 m, all inside the 25 km limit
        // for deposits above. Index 13 gives 800 + 2400 * 3 = 8000 m.
        const double r = 800.0 + 2400.0 * static_cast<double>(i % 10);
        std::optional<Command> look = look_at(view, ai::tangent_offset(o, r * std::cos(a), r * std::sin(a)), SCAN_ALTITUDE_M);
        // A scan point is used up only if the camera order was produced; otherwise the same index
        // is tried again.
        if (look) olympus_scan_index++;
        return look;
    }

    const AiVisibleHopper* h = nullptr;
    for (const AiVisibleHopper& candidate : view.hoppers) {
        if (candidate.faction == f && candidate.state == HOPPER_PARKED) {
            h = &candidate;
            break;
        }
    }
    if (h == nullptr) {
        if (progress_due()) ai::logger().info("ИИ-{}: Олимп — залежь у горы выбрана, но готовой ракеты в кадре нет", f);
        if (t < olympus_pad_tick) return std::nullopt;
        // The camera goes to a pad at most once in 750 ticks. The pause is set before the search,
        // so it also applies when no working pad is remembered.
        olympus_pad_tick = t + 750;
        for (const auto& [index, e] : seen_buildings) {
            if (e.building.faction == f && e.building.kind == BuildingKind::LandingPad &&
                e.building.state.is_operational()) {
                return look_at(view, e.building.normal, PAD_ALTITUDE_M);
            }
        }
        return std::nullopt;
    }
    // Boarding addresses the hopper through its pad index, so a hopper without one cannot be used
    // for the flight.
    if (!h->pad_idx) return std::nullopt;
    const double dist = ground_distance_m(h->normal, deposit->deposit.normal);
    // The same square-root rule as in expand, here in kilograms with 7600 as the ceiling: 106 km
    // needs 0.1 * 7600 = 760 kg.
    const float need = static_cast<float>(std::min(std::sqrt(dist / 1000.0 / 10600.0), 1.0) * 7600.0);
    if (need > h->fuel_kg) {
        if (progress_due()) ai::logger().info("ИИ-{}: Олимп — ракета на паде, но топлива {:.0f}/{:.0f} кг, жду заправку", f, h->fuel_kg, need);
        return std::nullopt;
    }
    const std::vector<uint32_t> crew = olympus_crew(view, h->normal);
    // The crew must be complete before anyone is ordered to move; a partial crew gets no order and
    // is counted again on the next call.
    if (crew.size() < OLYMPUS_CREW) {
        if (progress_due()) ai::logger().info("ИИ-{}: Олимп — ракета заправлена, экипаж {}/{} у пада, жду свободных", f, crew.size(), OLYMPUS_CREW);
        return std::nullopt;
    }
    const DVec3 site = landing_point_near(deposit->deposit.normal);
    // The true flag marks this as the Olympus flight, which makes flight_step set the mission
    // state and write the result line at the end or on a timeout.
    hopper_flight = AiHopperFlight{crew, site, deposit->deposit.normal, h->normal, *h->pad_idx, t, true, FlightStage::ToPad};
    olympus = OlympusState::InFlight;
    mission_line(fmt::format(
        "OLYMPUS_MISSION сторона {}: тик {} — экипаж {} собирается к ракете, до Олимпа {:.0f} км (топливо {:.0f}/{:.0f} кг)",
        f, t, crew.size(), dist / 1000.0, h->fuel_kg, need));
    return cmd::MatchOrder{f, crew, h->normal};
}

// Points the camera at the site of the oldest expedition once it has been under way for at least
// 1350 ticks. Age alone decides: the position of the members is not looked at.
std::optional<Command> AiCommander::arrivals_step(const AiWorldView& view) {
    const uint64_t t = view.tick;
    const AiExpedition* oldest = nullptr;
    for (const AiExpedition& e : expeditions) {
        if (oldest == nullptr || e.started_tick < oldest->started_tick) oldest = &e;
    }
    if (oldest == nullptr || sat_sub(t, oldest->started_tick) < 1350) return std::nullopt;
    // The next check is set 600 ticks ahead even when the camera already shows the site and no
    // order follows.
    arrival_check_tick = t + 600;
    // One metre of tolerance over the 1300 m requested keeps a rounded altitude from causing the
    // same order again.
    if (ai::in_view(view.camera, oldest->site, 40.0) && view.camera.target_altitude_m <= 1301.0) return std::nullopt;
    return look_at(view, oldest->site, PAD_ALTITUDE_M);
}

}  // namespace vesk
