// Camera moves, landing points, the deposit choice and the survey of the enemy's last place.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

#include "ai_commander/ai_commander.h"
#include "ai_commander/view_checks.h"
#include "world/rng.h"

namespace vesk {

namespace {
// Turns points of interest into camera commands and picks the places the commander goes to. Camera
// moves pass through look_at, which holds one cooldown shared by colony, expedition and survey
// moves. A survey is kept in survey_target: survey_start sets it near the enemy's last known
// place, and survey_step steers there over several thinks, then clears it and hands over to
// assess_war. Random offsets come from the commander's own generator, so adding, dropping or
// reordering a draw changes later choices.
constexpr uint64_t CAMERA_COOLDOWN_TICKS = 15;
constexpr double SURVEY_ALTITUDE_M = 2800.0;
constexpr double EXPEDITION_ALTITUDE_M = 1300.0;
}  // namespace

// Gives nothing both during the cooldown and when the camera is already heading there, so an empty
// result does not tell the caller that the camera has arrived. The cooldown restarts only when a
// command is issued.
std::optional<Command> AiCommander::look_at(const AiWorldView& view, const DVec3& point, double altitude_m) {
    if (view.tick < next_camera_tick) return std::nullopt;
    const DVec3 p = normalize(point);
    if (ai::heading_to(view.camera, p, altitude_m)) return std::nullopt;
    next_camera_tick = view.tick + CAMERA_COOLDOWN_TICKS;
    return cmd::AiCameraLook{view.faction, p, altitude_m};
}

// For draws between 0 and 1 the point lies 48 to 62 m from x. The angle is drawn before the
// distance.
DVec3 AiCommander::landing_point_near(const DVec3& x) {
    const double angle = static_cast<double>(rng::next_f32(rng)) * (2.0 * std::numbers::pi);
    const double distance = 48.0 + 14.0 * static_cast<double>(rng::next_f32(rng));
    return ai::tangent_offset(x, std::cos(angle) * distance, std::sin(angle) * distance);
}

std::optional<Command> AiCommander::look_at_nearest_expedition(const AiWorldView& view) {
    if (expeditions.empty() || colonies.empty()) return std::nullopt;
    // The index is clamped because colony_index may lie past the end after colonies were removed.
    const AiColony& c = colonies[std::min(colony_index, colonies.size() - 1)];
    const AiExpedition* nearest = nullptr;
    double best = 0.0;
    for (const AiExpedition& e : expeditions) {
        const double d = ground_distance_m(e.site, c.site);
        if (nearest == nullptr || d < best) {
            nearest = &e;
            best = d;
        }
    }
    // The list is not empty here, so nearest is set. The altitude limit leaves one metre of slack
    // above EXPEDITION_ALTITUDE_M.
    if (ai::in_view(view.camera, nearest->site, 40.0) && view.camera.target_altitude_m <= 1301.0) return std::nullopt;
    return look_at(view, nearest->site, EXPEDITION_ALTITUDE_M);
}

std::optional<AiVisibleDeposit> AiCommander::choose_deposit(const std::vector<AiVisibleDeposit>& deposits,
                                                            const DVec3& x, double min_m, double max_m) {
    struct Candidate {
        bool not_regolith;
        double distance;
        std::pair<int32_t, int32_t> cell;
        const AiVisibleDeposit* deposit;
    };
    std::vector<Candidate> candidates;
    for (const AiVisibleDeposit& d : deposits) {
        const double dist = ground_distance_m(d.normal, x);
        if (dist >= min_m && dist <= max_m && d.amount > 80.0f && d.buildable && d.kind != DepositKind::Ice) {
            candidates.push_back({d.kind != DepositKind::Regolith, dist, d.cell, &d});
        }
    }
    // Leaves before the draw below, so a search without a candidate does not advance the
    // generator.
    if (candidates.empty()) return std::nullopt;
    // False sorts before true, so Regolith at 900 m beats another kind at 200 m; distance decides
    // within each group and the cell settles equal distances.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return std::tie(a.not_regolith, a.distance, a.cell) < std::tie(b.not_regolith, b.distance, b.cell);
    });
    rng::next_u32(rng);  // the choice keeps its draw, though the value is not used
    return *candidates.front().deposit;
}

std::optional<Command> AiCommander::survey_start(const AiWorldView& view) {
    if (view.war_mode || survey_target.has_value() || view.tick < next_survey_tick) return std::nullopt;
    const std::optional<DVec3> enemy = last_seen_enemy(view.faction);
    if (!enemy) return std::nullopt;
    const double angle = static_cast<double>(rng::next_f32(rng)) * (2.0 * std::numbers::pi);
    const double distance = 120.0 + 420.0 * static_cast<double>(rng::next_f32(rng));
    const DVec3 p = ai::tangent_offset(*enemy, std::cos(angle) * distance, std::sin(angle) * distance);
    // The target is stored before the camera is asked to move, so if look_at is still cooling down
    // survey_step can issue the move later.
    survey_target = p;
    mission = AiMission{AiMission::Kind::Survey, 0};
    return look_at(view, p, SURVEY_ALTITUDE_M);
}

std::optional<Command> AiCommander::survey_step(const AiWorldView& view) {
    if (!survey_target) return std::nullopt;
    const DVec3 p = *survey_target;
    mission = AiMission{AiMission::Kind::Survey, 0};
    if (ai::in_view(view.camera, p, 80.0) && std::abs(view.camera.target_altitude_m - SURVEY_ALTITUDE_M) <= 1.0) {
        // The survey counts as done only once the camera has come to rest over the point.
        if (!ai::settled(view.camera, view.tick)) return std::nullopt;
        surveys_done = sat_add(surveys_done, 1u);
        survey_target.reset();
        const uint32_t r = rng::next_u32(rng);
        // The remainder runs from 0 to 24, so the next survey starts 750 to 1470 ticks later at
        // the earliest.
        next_survey_tick = view.tick + 750 + 30 * static_cast<uint64_t>(r % 25);
        return assess_war(view);
    }
    return look_at(view, p, SURVEY_ALTITUDE_M);
}

}  // namespace vesk
