/*
 * Turns snapshot ships into the per-instance records the hopper shader reads. hopper_records
 * filters and caps the list, and hopper_instance works out position, orientation references, tint
 * and leg value for one ship. The debug line is then formatted from the finished records.
 */
#include "hoppers/render/hopper_instances.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <glm/geometric.hpp>

namespace vesk::hoppers {

HopperInstance hopper_instance(const SnapshotHopper& h, const Terrain& terrain, const DVec3& eye) {
    const DVec3& d = h.normal;
    const double ground = terrain.height_at(d);
    HopperInstance out{};
    // The eye is subtracted in double before narrowing: planet-scale coordinates held in float
    // would lose the fine steps and make the ship jitter.
    out.ipos = glm::vec3(d * (R + ground + h.alt_m) - eye);
    out.up = glm::vec3(h.nose);
    // The shader removes the part of fwd that lies along the ship's axis, so the reference must
    // not be parallel to it. Near vertical, nose up or nose down, the radial direction would be,
    // hence heading.
    out.fwd = std::abs(glm::dot(d, h.nose)) >= UPRIGHT_COS ? glm::vec3(h.heading) : glm::vec3(d);
    out.gnorm = glm::vec3(d);
    if (h.state == HopperState::Crashed) {
        // After 45 s f is 0.5 and the tint (0.5, 0.46, 0.43); from about 70 s on the floor of 0.22
        // holds.
        const float f = std::clamp(1.0f - static_cast<float>(h.wreck_time_s) / WRECK_FADE_S, WRECK_TINT_FLOOR, 1.0f);
        out.tint = {f, 0.92f * f, 0.86f * f};
        out.leg = -1.0f;
    } else {
        out.tint = h.faction == 0 ? glm::vec3(1.0f) : glm::vec3(1.0f, 0.55f, 0.5f);
        out.leg = std::clamp(h.legs, 0.0f, 1.0f);
    }
    return out;
}

HopperRecords hopper_records(std::span<const SnapshotHopper> hoppers, const Terrain& terrain, const DVec3& eye,
                             bool hide, uint8_t hidden_side) {
    HopperRecords out;
    for (const SnapshotHopper& h : hoppers) {
        // Hidden ships take no slot, since count grows only when a record is stored.
        if (out.count == HOPPER_INSTANCE_CAPACITY) break;
        if (hide && h.faction == hidden_side) continue;
        out.items[out.count++] = hopper_instance(h, terrain, eye);
    }
    return out;
}

std::string hopper_debug_line(const HopperRecords& records, std::span<const SnapshotHopper> hoppers, const DVec3&) {
    // The snapshot size tells an empty snapshot from one whose ships were all hidden.
    if (records.count == 0) return fmt::format("HOPDBG: count=0 (snap.hoppers={})\n", hoppers.size());
    const HopperInstance& first = records.items[0];
    return fmt::format("HOPDBG: count={} pos=({:.1f},{:.1f},{:.1f}) len={:.1f} state={} leg={:.2f}\n", records.count,
                       first.ipos.x, first.ipos.y, first.ipos.z, glm::length(first.ipos),
                       static_cast<int>(hoppers.front().state), first.leg);
}

}  // namespace vesk::hoppers
