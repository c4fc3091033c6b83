/*
 * Turns firing pairs into flat quads that face the camera, plus the index list that joins each
 * quad's four corners into two triangles. Vertices come out relative to the eye, in pair order and
 * without gaps, so the beam at position b owns vertices 4b to 4b+3 even when earlier pairs were
 * skipped.
 */
#include "lasers/laser_beams.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace vesk::lasers {

void build_beams(std::vector<LaserVertex>& out, const BeamInput& in) {
    out.clear();
    if (in.fire_pairs.empty() || in.camera_distance > MAX_CAMERA_DISTANCE_M) return;
    const size_t units = std::min(in.positions.size(), in.ground_height.size());
    const size_t pairs = std::min(in.fire_pairs.size(), MAX_BEAMS);
    for (size_t i = 0; i < pairs; ++i) {
        const auto [a, t] = in.fire_pairs[i];
        if (a >= in.positions.size() || t >= in.positions.size() || a >= units || t >= units) continue;
        // The eye is subtracted in double precision before narrowing to float, which could not
        // hold planet-sized coordinates finely enough.
        const glm::vec3 A(in.positions[a] * (R + in.ground_height[a] + BEAM_LIFT_M) - in.eye);
        const glm::vec3 T(in.positions[t] * (R + in.ground_height[t] + BEAM_LIFT_M) - in.eye);
        const float length = glm::length(T - A);
        // Drops near-coincident ends, which also keeps the division below away from zero.
        if (length < 0.5f) continue;
        const glm::vec3 d = (T - A) / length;
        const glm::vec3 view = glm::normalize((A + T) * 0.5f);
        glm::vec3 side = glm::cross(d, view);
        if (glm::dot(side, side) < 1e-8f) side = glm::cross(d, glm::vec3(0.0f, 1.0f, 0.0f));
        // Along the y axis and at the eye at once: any direction across the beam serves.
        if (glm::dot(side, side) < 1e-12f) side = glm::cross(d, glm::vec3(1.0f, 0.0f, 0.0f));
        side = glm::normalize(side) * float(BEAM_HALF_WIDTH_M);
        // Derived from the shooter's index, so it stays the same from frame to frame: 100 gives
        // 0.102.
        const float phase = float(a % 977) / 977.0f;
        out.push_back({A - side, 0.0f, {-1.0f, length, phase, 0.0f}});
        out.push_back({A + side, 0.0f, {1.0f, length, phase, 0.0f}});
        out.push_back({T - side, length, {-1.0f, length, phase, 0.0f}});
        out.push_back({T + side, length, {1.0f, length, phase, 0.0f}});
    }
}

std::vector<uint32_t> beam_indices() {
    std::vector<uint32_t> idx;
    idx.reserve(MAX_BEAMS * 6);
    for (uint32_t b = 0; b < MAX_BEAMS; ++b)
        for (uint32_t k : {0u, 1u, 2u, 2u, 1u, 3u}) idx.push_back(4 * b + k);
    return idx;
}

}  // namespace vesk::lasers
