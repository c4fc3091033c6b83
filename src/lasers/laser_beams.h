#pragma once
// Combat beams built on the CPU: one camera-facing ribbon 0.6 m wide per firing pair, 1.35 m
// above the ground at both ends, four vertices each. No GPU here.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "geo/sphere.h"

namespace vesk::lasers {

// The 32-byte vertex: extra = (across −1/+1, beam length, phase, 0).
struct LaserVertex {
    glm::vec3 pos{0.0f};
    float along = 0.0f;
    glm::vec4 extra{0.0f};
};
static_assert(sizeof(LaserVertex) == 32);

inline constexpr size_t MAX_BEAMS = 1500;
inline constexpr double MAX_CAMERA_DISTANCE_M = 6000.0;
inline constexpr double BEAM_LIFT_M = 1.35;
inline constexpr double BEAM_HALF_WIDTH_M = 0.3;

// What the beams are built from: the snapshot's pairs and ground heights, the frame's unit
// positions (their number is the unit count) and the camera.
struct BeamInput {
    std::span<const std::pair<uint32_t, uint32_t>> fire_pairs;
    std::span<const double> ground_height;
    std::span<const DVec3> positions;
    DVec3 eye{0.0};
    double camera_distance = 0.0;
};

// Replaces `out` with the beams of the first 1,500 pairs; none above 6,000 m.
void build_beams(std::vector<LaserVertex>& out, const BeamInput& in);
// The static index list for all 1,500 beams: (4b, 4b+1, 4b+2), (4b+2, 4b+1, 4b+3).
std::vector<uint32_t> beam_indices();

}  // namespace vesk::lasers
