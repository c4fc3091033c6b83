/*
 * Lays footprints where walking units near the focus cross a half gait cycle, and turns the stored
 * prints into draw instances. step compares each unit's new phase with the one kept in phases and
 * passes two prints per crossing to store; instances later filters the ring by age and distance.
 * Both must be given the same clock, because a print's age is the current time minus its birth
 * time.
 */
#include "tracks/track_ring.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "core/env.h"

namespace vesk::tracks {
namespace {

constexpr uint8_t TRACK_RING_UNIT_GONE = 3;
constexpr float PI_F = 3.14159265f;
constexpr double PRINT_LIFT_M = 0.06;

}  // namespace

bool tracks_disabled() { return env::get("VESK_NOTRACKS") == "1"; }

std::string tracks_debug_line(size_t prints, uint32_t drawn, float time) {
    if (env::get("VESK_TRACKSDBG") != "1") return {};
    if (static_cast<int64_t>(std::trunc(time)) % 2 != 0) return {};
    return fmt::format("TRACKSDBG: кольцо {} / {}, видимых {}\n", prints, RING_SIZE, drawn);
}

void TrackRing::store(const TrackPrint& p) {
    // While the ring grows, cursor moves in step with its size, so when the last slot is filled it
    // has wrapped to 0, the oldest print.
    if (prints.size() < RING_SIZE) prints.push_back(p);
    else prints[cursor] = p;
    cursor = (cursor + 1) % RING_SIZE;
}

void TrackRing::step(const WorldSnapshot& snap, std::span<const DVec3> positions, std::span<const DVec3> facings,
                     const Terrain& terrain, const DVec3& focus, float scale, float time) {
    const size_t n = std::min({snap.normal.size(), positions.size(), facings.size()});
    // A changed unit count zeroes the phases, and the old > 0 test below then keeps this frame
    // from stamping.
    if (n != phases.size()) phases.assign(n, 0.0f);
    for (size_t i = 0; i < n; ++i) {
        const float old = phases[i];
        const float offset = i < snap.anim_phase.size() ? snap.anim_phase[i] : 0.0f;
        const float now = offset + GAIT_RATE * time;
        // Saved before the skips, so a unit that comes into range is not compared with a stale
        // phase.
        phases[i] = now;
        const uint8_t life = i < snap.state.size() ? snap.state[i] : 0;
        const float walk = i < snap.anim_speed.size() ? snap.anim_speed[i] : 0.0f;
        const DVec3& pos = positions[i];
        // The negated comparisons also reject NaN.
        if (life == TRACK_RING_UNIT_GONE || !(walk >= MIN_WALK) || !(glm::dot(pos, focus) >= STEP_RANGE_COS)) continue;
        // From 3.0 to 3.3 the floor goes from 0 to 1, so pair 1 (feet 2 and 3) steps. A long frame
        // that spans several half cycles still leaves one pair.
        if (!(old > 0.0f) || !(std::floor(old / PI_F) < std::floor(now / PI_F))) continue;
        const uint32_t pair = static_cast<uint32_t>(static_cast<int64_t>(std::floor(now / PI_F)) & 1);
        const DVec3& facing = facings[i];
        const DVec3 forward =
            try_normalize(facing - glm::dot(facing, pos) * pos).value_or(tangent_basis(pos).north);
        const DVec3 right = normalize(glm::cross(forward, pos));
        for (uint32_t foot = 2 * pair; foot < 2 * pair + 2; ++foot) {
            const double a = FOOT_OFFSETS[foot][0] * scale / R;
            const double b = FOOT_OFFSETS[foot][1] * scale / R;
            const DVec3 dir = normalize(pos + right * a + forward * b);
            store({dir, terrain.height_at(dir), glm::vec3(forward), time});
        }
    }
}

void TrackRing::instances(std::vector<TrackInstance>& out, const DVec3& eye, const DVec3& focus, float time) const {
    out.clear();
    for (const TrackPrint& p : prints) {
        if (!(time - p.born <= PRINT_LIFE_S) || !(glm::dot(p.dir, focus) >= DRAW_RANGE_COS)) continue;
        // The eye is subtracted in double precision before narrowing to float, which would lose
        // centimetres at planet radius.
        out.push_back({glm::vec4(glm::vec3(p.dir * (R + p.ground + PRINT_LIFT_M) - eye), p.born),
                       glm::vec4(p.axis, 0.0f), glm::vec4(glm::vec3(p.dir), 0.0f)});
    }
}

}  // namespace vesk::tracks
