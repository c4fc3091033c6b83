#pragma once
// Production progress bars built on the CPU: one camera-facing bar over every producing
// building near the camera, sized to keep about the same screen size and faded at both ends
// of its distance range. No GPU here.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "geo/sphere.h"
#include "simulation/snapshot.h"
#include "terrain/terrain.h"
#include "world/records.h"

namespace vesk::bars {

// One bar, the 28-byte instance: misc = (fill, alpha, width m, colour scheme).
struct BarInstance {
    glm::vec3 pos{0.0f};
    glm::vec4 misc{0.0f};
};
static_assert(sizeof(BarInstance) == 28);

// How a kind's bar looks: colour scheme 0..7, lowest anchor height and widest bar.
struct BarStyle {
    uint8_t scheme = 0;
    float min_height_m = 0.0f;
    float max_width_m = 0.0f;
};

inline constexpr size_t MAX_BARS = 256;
inline constexpr double MAX_CAMERA_DISTANCE_M = 2000.0;

// None for kinds that never show a bar (main base, reactor, warehouse).
std::optional<BarStyle> bar_style(BuildingKind kind);

// Replaces `out` with the bars of the snapshot's buildings seen from the eye; none when the
// camera is farther than 2,000 m from its focus.
void build_bars(std::vector<BarInstance>& out, std::span<const SnapshotBuilding> buildings, const Terrain& terrain,
                const DVec3& eye, double camera_distance);

}  // namespace vesk::bars
