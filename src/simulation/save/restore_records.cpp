#include "simulation/save/restore_records.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "core/log.h"
#include "core/numeric.h"

namespace vesk::simulation {

namespace {

// A wreck lies tipped about 80 degrees from upright: nose = normalise(TIP_ALONG·t + TIP_UP·up).
constexpr double WRECK_TIP_ALONG = 0.985;
constexpr double WRECK_TIP_UP = 0.174;
const DVec3 RESTORE_RECORDS_POLE{0.0, 1.0, 0.0};
// No flight gains more than a full tank's delta-v, 3,629.7 m/s × ln(10,100 kg / 2,500 kg) ≈
// 5,070 m/s, nor climbs a planet radius: saved values beyond these come from a damaged file,
// and one of them (a speed near 1e155 squares to infinity in the drag) poisons the position.
constexpr double MAX_FLIGHT_SPEED_M_S = 6'000.0;
constexpr double MAX_FLIGHT_ALTITUDE_M = R;

bool reachable_altitude(double alt_m) { return alt_m >= 0.0 && alt_m <= MAX_FLIGHT_ALTITUDE_M; }

bool reachable_velocity(const DVec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && glm::length(v) <= MAX_FLIGHT_SPEED_M_S;
}

// The tangent direction at `up` closest to v, or `fallback` when v has no tangent part.
DVec3 tangent_or(const DVec3& v, const DVec3& up, const DVec3& fallback) {
    return try_normalize(v - glm::dot(v, up) * up).value_or(fallback);
}

}  // namespace

DVec3 normalized_or(const DVec3& v, const DVec3& fallback) { return try_normalize(v).value_or(fallback); }

Building restored_building(const SavedBuilding& s) {
    Building b;
    b.kind = building_kind_from_index(s.kind).value_or(BuildingKind::MainBase);
    if (s.progress >= 1.0f) {
        b.state = BuildingState::operational();
    } else {
        // A progress that is not a number would keep the site from ever finishing.
        b.state = BuildingState::construction(std::isnan(s.progress) ? 0.0f : s.progress);
    }
    b.normal = normalized_or(s.normal, RESTORE_RECORDS_POLE);
    b.heading = normalized_or(s.heading, tangent_basis(b.normal).north);
    if (s.rally) {
        if (const auto r = try_normalize(*s.rally)) b.rally = *r;
    }
    b.health = s.health;
    b.carriers = s.carriers;
    b.store = s.store;
    b.store2 = s.store2;
    b.feed_a = s.feed_a;
    b.feed_b = s.feed_b;
    b.colony_id = s.colony_id;
    b.queue = s.queue;
    b.enabled = s.enabled;
    b.faction = s.faction;
    b.order_progress = 0.0f;
    b.powered = 1;
    return b;
}

Hopper restored_hopper(const SavedHopper& s, size_t index, const std::vector<size_t>& restored) {
    Hopper h;
    for (const uint32_t k : s.passengers) {
        if (k < restored.size()) h.passengers.push_back(static_cast<uint32_t>(restored[k]));
    }
    h.normal = normalized_or(s.normal, RESTORE_RECORDS_POLE);
    h.flight_origin = normalized_or(s.flight_origin, h.normal);
    h.flight_target = normalized_or(s.flight_target, h.normal);
    h.heading = normalized_or(s.heading, tangent_basis(h.normal).north);
    h.alt_m = reachable_altitude(s.alt_m) ? s.alt_m : 0.0;
    h.flight_elapsed_s = s.flight_elapsed_s;
    h.flight_duration_s = s.flight_duration_s;
    h.pitch = s.pitch;
    h.velocity = reachable_velocity(s.velocity) ? s.velocity : DVec3(0.0);
    if (!reachable_altitude(s.alt_m) || !reachable_velocity(s.velocity)) {
        log::target("vesk::simulation")
            .warn("ЗАГРУЗКА: хоппер {}: высота {} м или скорость ({}, {}, {}) м/с вне досягаемого полётом — "
                  "поставлены на грунт и в покой",
                  index, s.alt_m, s.velocity.x, s.velocity.y, s.velocity.z);
    }
    h.wreck_time_s = s.wreck_time_s;
    h.fuel_kg = s.fuel_kg;
    h.refuel_kg_s = s.refuel_kg_s;
    h.throttle = s.throttle;
    h.autoland = s.autoland;
    h.faction = s.faction;
    // A state byte past the known states would leave the hopper in no state the step handles.
    h.state = s.state <= static_cast<uint8_t>(HopperState::Crashed) ? static_cast<HopperState>(s.state)
                                                                     : HopperState::Parked;
    h.roll = 0.0;
    h.rcs = 0.0f;
    h.legs = h.state == HopperState::AutoFlight ? 0.0f : 1.0f;
    h.nose = h.normal;
    if (h.state == HopperState::Crashed) {
        const DVec3 t = tangent_or(h.heading, h.normal, h.normal);
        h.nose = normalized_or(WRECK_TIP_ALONG * t + WRECK_TIP_UP * h.normal, h.normal);
    }
    return h;
}

}  // namespace vesk::simulation
