/*
 * Creates a side's commander from a seed, converts it to and from its saved form, and draws random
 * places for it. Creation and the random points advance one generator state, which is saved, so a
 * restored commander continues the same sequence. Only part of the record is saved: restoring
 * derives the mission from the colonies and the schedule from the restored tick, and leaves the
 * other fields at their defaults.
 */
#include "ai_commander/ai_commander.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "world/rng.h"

namespace vesk {

std::string_view debug_name(AiMission::Kind k) {
    // Indexed by the enum's value, so names must stand in its declaration order, and a new kind
    // needs one here.
    static constexpr std::string_view names[] = {"Start",  "Colony",        "Expansion",
                                                 "Survey", "StrikeCollect", "StrikeTarget"};
    return names[static_cast<size_t>(k)];
}

std::string debug_text(const AiMission& m) {
    std::string out(debug_name(m.kind));
    if (m.kind == AiMission::Kind::Colony) out += fmt::format("({})", m.colony);
    return out;
}

std::string_view debug_name(FlightStage s) {
    static constexpr std::string_view names[] = {"ToPad", "Board", "Launch", "Unload"};
    return names[static_cast<size_t>(s)];
}

std::string_view debug_name(OlympusState s) {
    static constexpr std::string_view names[] = {"Idle", "InFlight", "Done"};
    return names[static_cast<size_t>(s)];
}

AiCommander AiCommander::create(uint64_t seed, const DVec3& start_point, bool verbose) {
    AiCommander c;
    uint64_t s = seed;
    const uint32_t first = rng::next_u32(s);
    const uint32_t second = rng::next_u32(s);
    // Stored after both draws, so later draws do not repeat them.
    c.rng = s;
    c.war_factor = 1.15f + 0.5f * rng::unit_float(first);
    c.coin = (second & 1u) == 0;
    const DVec3 p = normalize(start_point);
    c.home_site = p;
    c.reference_point = p;
    c.anchor_point = p;
    c.verbose = verbose;
    c.next_survey_tick = 600;
    c.next_war_check_tick = 900;
    return c;
}

AiCommander AiCommander::from_saved(const SavedAiCommander& saved, uint64_t tick, bool verbose) {
    AiCommander c;
    c.first_colony_tick = saved.head;
    c.rng = saved.rng_state;
    c.war_factor = saved.temper;
    c.coin = saved.flag != 0;
    c.home_site = normalize(saved.home_points[0]);
    c.reference_point = normalize(saved.home_points[1]);
    c.anchor_point = normalize(saved.home_points[2]);
    c.colonies.reserve(saved.colonies.size());
    // Refusals, inspection tick and built kinds are not saved and restart at 0.
    for (const SavedAiColony& sc : saved.colonies) {
        AiColony colony;
        colony.site = normalize(sc.points[0]);
        colony.deposit = normalize(sc.points[1]);
        colony.founded_tick = sc.data;
        colony.skipped_kinds = sc.marker;
        c.colonies.push_back(colony);
    }
    if (c.colonies.empty()) {
        c.colony_index = 0;
        c.mission = AiMission{AiMission::Kind::Start, 0};
    } else {
        // A cursor past the end falls back to the last colony: 5 with 3 colonies gives 2. The
        // subtraction relies on the empty case being handled above.
        c.colony_index = std::min<size_t>(saved.colony_cursor, c.colonies.size() - 1);
        c.mission = AiMission{AiMission::Kind::Colony, c.colony_index};
    }
    c.verbose = verbose;
    c.next_think_tick = tick + 60;
    c.next_camera_tick = tick;
    c.next_survey_tick = tick + 900;
    c.next_war_check_tick = tick + 1200;
    c.next_founder_recall_tick = tick + 600;
    return c;
}

SavedAiCommander AiCommander::to_saved() const {
    SavedAiCommander s;
    s.head = first_colony_tick;
    s.colonies.reserve(colonies.size());
    for (const AiColony& colony : colonies) {
        // The order of the two points must match the indices from_saved reads.
        s.colonies.push_back(SavedAiColony{{colony.site, colony.deposit}, colony.founded_tick, colony.skipped_kinds});
    }
    s.rng_state = rng;
    s.home_points = {home_site, reference_point, anchor_point};
    s.temper = war_factor;
    // Clamped before narrowing, since a larger index would otherwise wrap.
    s.colony_cursor = static_cast<uint32_t>(std::min<size_t>(colony_index, UINT32_MAX));
    s.flag = coin ? 1 : 0;
    return s;
}

DVec3 AiCommander::random_point_near(const DVec3& q) {
    // The angle is drawn before the distance; swapping them would change the places a given seed
    // produces.
    const double angle = static_cast<double>(rng::next_f32(rng)) * (2.0 * std::numbers::pi);
    const double m = static_cast<double>(rng::next_f32(rng)) * 2000.0 + 1500.0;
    const TangentBasis b = tangent_basis(q);
    // Steps along the tangent plane, then normalises back onto the sphere.
    const DVec3 result = normalize(q + (m / R) * std::cos(angle) * b.east + (m / R) * std::sin(angle) * b.north);
    home_site = result;
    reference_point = q;
    anchor_point = result;
    return result;
}

}  // namespace vesk
