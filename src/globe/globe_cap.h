#pragma once
// The view-centred cap the globe is drawn on: 97 rings × 161 columns around the point under
// the focus, fine near the centre and coarse out to a little beyond the horizon, each ring
// sampling the terrain at the level of detail of its spacing.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "geo/sphere.h"
#include "terrain/terrain.h"

namespace vesk::globe {

inline constexpr uint32_t CAP_RINGS = 97;
inline constexpr uint32_t CAP_COLUMNS = 161;  // column 160 repeats column 0
inline constexpr uint32_t CAP_VERTEX_COUNT = CAP_RINGS * CAP_COLUMNS;  // 15,617
inline constexpr uint32_t CAP_INDEX_COUNT = (CAP_RINGS - 1) * (CAP_COLUMNS - 1) * 6;  // 92,160

// One cap vertex as the GPU reads it.
struct CapVertex {
    glm::vec3 pos{0.0f};     // metres from the cap origin
    glm::vec3 normal{0.0f};  // unit, world axes
    glm::vec2 uv{0.0f};      // longitude and colatitude fractions (not shaded with)
};
static_assert(sizeof(CapVertex) == 32);

// Cap angle for altitude l: 5 % beyond the horizon plus 0.003 rad, at most 1.52.
double cap_angle(double altitude_m);

// The grid's triangles: two per cell, ring-major.
std::vector<uint32_t> cap_indices();

// VESK_CAP_STALE: a finite number replaces the build altitude; anything else is ignored.
std::optional<double> parse_cap_stale(const std::optional<std::string>& text);

struct GlobeCap {
    std::vector<CapVertex> vertices;  // vertex (ring w, column c) at 161·w + c
    DVec3 origin{0.0};                // R · focus
    DVec3 focus{0.0, 0.0, 1.0};
    double inner_angle = 0.0;  // rings 0..67 lie within it
    double cap_angle = 0.0;    // the outermost ring

    // Reads the terrain only; safe on any thread.
    static GlobeCap build(const Terrain& terrain, const DVec3& focus, double altitude_m, float aspect, float fov_y);
};

// Height above R of the cap surface along a direction, none outside the cap or without a hit.
std::optional<double> cap_height_at(const GlobeCap& cap, const DVec3& direction);

}  // namespace vesk::globe
