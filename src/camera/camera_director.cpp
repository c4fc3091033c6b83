/*
 * Steers a spectator view by choosing a place to show and easing a focus and altitude towards it.
 * Each step advances the shot timer and circling angle, then either cuts to the subject or, once
 * the shot has ended, picks the next from the input lists. The target circles the resulting anchor
 * and the smoothed focus chases the target. All state lives in the CameraDirector, so the same
 * object must come back every frame.
 */
#include "camera/camera_director.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/geometric.hpp>

namespace vesk {
namespace {

// Indexed by the numeric value of ShotKind, so the rows must keep the enum's order.
constexpr std::array<ShotSpec, 5> SHOTS{{
    {0.11, 0.08, 200.0, 70.0, 16.0f, "СМОТРИМ: СТРОЙКА"},
    {0.08, 0.1, 200.0, 110.0, 20.0f, "СМОТРИМ: БОЙ"},
    {0.2, 0.18, 200.0, 120.0, 18.0f, "СМОТРИМ: КОЛОНИЯ"},
    {0.11, 0.12, 90.0, 50.0, 14.0f, "СМОТРИМ: РАБОТА ТЕССАРИН"},
    {0.05, 0.15, 520.0, 320.0, 10.0f, "СМОТРИМ: ОБЩИЙ ПЛАН"},
}};

constexpr double RETARGET_MOVE_M = 300.0;
constexpr double RETARGET_NEAR_M = 400.0;
constexpr float RETARGET_MIN_SHOT_S = 4.0f;
constexpr float EMPTY_LIST_GRACE_S = 3.0f;
constexpr float IDLE_RETRY_S = 6.0f;

// The list a kind takes its points from; none for Establish (it ends by time alone).
const std::vector<DVec3>* kind_list(ShotKind kind, const DirectorInputs& in) {
    switch (kind) {
        case ShotKind::PushIn: return &in.sites;
        case ShotKind::Battle: return &in.battles;
        case ShotKind::Orbit: return &in.colonies;
        case ShotKind::Follow: return &in.workers;
        case ShotKind::Establish: return nullptr;
    }
    return nullptr;
}

// Returns the first match, not the nearest. Points are unit directions, so their difference times
// R is a straight-line distance in metres.
const DVec3* first_near(const std::vector<DVec3>& list, const DVec3& subject) {
    for (const DVec3& p : list)
        if (glm::length(p - subject) * R < RETARGET_NEAR_M) return &p;
    return nullptr;
}

// Resetting shot_timer is left to the caller; orbit_angle is kept, so the circling carries on
// across a cut.
void begin_shot(CameraDirector& d, ShotKind kind, const DVec3& anchor) {
    d.kind = kind;
    d.anchor = anchor;
    d.shot_duration = shot_spec(kind).length_s;
}

// Rules 1 to 8 of choosing the next shot, n being the new shot count.
void choose_next_shot(CameraDirector& d, uint32_t n, const DirectorInputs& in) {
    // Takes entries in rotation: n = 7 with 3 colonies gives index 1. An empty list would mean a
    // modulo by zero, so each use sits behind a size check.
    auto at = [n](const std::vector<DVec3>& list) { return list[n % list.size()]; };
    if (n % 4 == 0 && in.colonies.size() >= 2) return begin_shot(d, ShotKind::Establish, at(in.colonies));
    if (!in.battles.empty()) return begin_shot(d, ShotKind::Battle, at(in.battles));
    if (!in.sites.empty()) return begin_shot(d, ShotKind::PushIn, at(in.sites));
    // True for even n, so without battles or sites, colonies and workers take turns.
    if ((n - 1) % 2 == 1 && !in.colonies.empty()) return begin_shot(d, ShotKind::Orbit, at(in.colonies));
    if (!in.workers.empty()) return begin_shot(d, ShotKind::Follow, at(in.workers));
    if (!in.colonies.empty()) return begin_shot(d, ShotKind::Orbit, at(in.colonies));
    if (in.subject) return begin_shot(d, ShotKind::Establish, *in.subject);
    // Kind and anchor stay as they were; only the wait before the next try is set.
    d.shot_duration = IDLE_RETRY_S;
}

}  // namespace

const ShotSpec& shot_spec(ShotKind kind) {
    const auto i = static_cast<size_t>(kind);
    return SHOTS[i < SHOTS.size() ? i : 0];
}

std::string_view shot_name(ShotKind kind) {
    static constexpr std::array<std::string_view, 5> NAMES{"PushIn", "Battle", "Orbit", "Follow", "Establish"};
    const auto i = static_cast<size_t>(kind);
    return i < NAMES.size() ? NAMES[i] : NAMES[0];
}

std::optional<DirectorShot> camera_director_step(CameraDirector& d, float dt, const DirectorInputs& in) {
    if (!d.initialised) {
        std::optional<DVec3> start;
        if (!in.colonies.empty()) start = in.colonies.front();
        else if (!in.workers.empty()) start = in.workers.front();
        else start = in.subject;
        if (!start) return std::nullopt;
        d.anchor = d.focus = *start;
        d.initialised = true;
    }

    d.shot_timer += dt;
    d.orbit_angle += shot_spec(d.kind).orbit_speed * static_cast<double>(dt);

    bool retargeted = false;
    if (in.subject) {
        const DVec3& subject = *in.subject;
        // last_subject changes only on a cut or at first sight, so slow drift adds up: three steps
        // of 110 m in one direction pass the limit.
        const bool moved = !d.last_subject || glm::length(*d.last_subject - subject) * R > RETARGET_MOVE_M;
        const DVec3* near = first_near(in.sites, subject);
        if (!near) near = first_near(in.battles, subject);
        if (!near) near = first_near(in.colonies, subject);
        if (!near) near = first_near(in.workers, subject);
        // The nearby point only permits the cut; the anchor becomes the subject itself.
        if (near && d.shot_timer > RETARGET_MIN_SHOT_S && moved) {
            d.last_subject = subject;
            d.anchor = subject;
            d.kind = ShotKind::PushIn;
            d.shot_timer = 0.0f;
            d.shot_duration = shot_spec(ShotKind::PushIn).length_s;
            d.shot_count += 1;
            retargeted = true;
        } else if (!d.last_subject) {
            d.last_subject = subject;
        }
    }

    if (!retargeted) {
        const std::vector<DVec3>* list = kind_list(d.kind, in);
        const bool ended = d.shot_timer >= d.shot_duration ||
                           (list && d.shot_timer > EMPTY_LIST_GRACE_S && list->empty());
        if (ended) {
            const uint32_t n = d.shot_count + 1;
            d.shot_count = n;
            d.shot_timer = 0.0f;
            choose_next_shot(d, n, in);
        }
    }

    if (d.kind == ShotKind::Battle || d.kind == ShotKind::Follow) {
        const std::vector<DVec3>& list = *kind_list(d.kind, in);
        if (!list.empty()) {
            // Entries carry no identity, so the one closest to the last anchor is taken to be the
            // same moving unit or fight.
            const DVec3* best = &list.front();
            double best_d = glm::length(*best - d.anchor);
            for (const DVec3& p : list) {
                const double dist = glm::length(p - d.anchor);
                if (dist < best_d) {
                    best_d = dist;
                    best = &p;
                }
            }
            d.anchor = *best;
        }
    }

    const ShotSpec& spec = shot_spec(d.kind);
    // Dividing by R turns metres into unit-sphere length: an Orbit shot at 200 m circles 0.18 *
    // 200 = 36 m from its anchor.
    const double rho = spec.radius_factor * d.altitude / R;
    const TangentBasis basis = tangent_basis(d.anchor);
    const DVec3 target = normalize(
        d.anchor + rho * (std::cos(d.orbit_angle) * basis.east + std::sin(d.orbit_angle) * basis.north));
    const double ddt = static_cast<double>(dt);
    // The exponential keeps the easing nearly independent of frame rate; about 89% of the gap to a
    // still target closes in one second.
    d.focus = normalize(d.focus + (target - d.focus) * (1.0 - std::exp(-2.2 * ddt)));
    const double s = std::clamp(static_cast<double>(d.shot_timer) / std::max(static_cast<double>(d.shot_duration), 0.01),
                                0.0, 1.0);
    // Smoothstep: a PushIn shot 4 s into its 16 has s = 0.25 and w = 0.156, so the goal is about
    // 180 m.
    const double w = s * s * (3.0 - 2.0 * s);
    const double goal = spec.start_alt_m + (spec.end_alt_m - spec.start_alt_m) * w;
    d.altitude += (goal - d.altitude) * (1.0 - std::exp(-1.6 * ddt));
    // Only the output is clamped: Follow eases towards 50 m, but the caller never gets less than
    // 60.
    return DirectorShot{d.focus, std::clamp(d.altitude, DIRECTOR_MIN_ALT_M, DIRECTOR_MAX_ALT_M)};
}

}  // namespace vesk
