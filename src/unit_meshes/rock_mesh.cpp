/*
 * Builds a rock by pushing the points of a latitude and longitude sphere in or out by a hashed
 * radius, then lifting and flattening the underside. Vertices first get the plain sphere direction
 * as their normal; once the triangles exist, summed face normals replace it.
 */
#include <cmath>
#include <algorithm>
#include <cstdint>
#include <vector>

#include <glm/geometric.hpp>

#include "unit_meshes/unit_meshes.h"

namespace vesk::mesh {
namespace {

constexpr uint32_t RINGS = 6;
constexpr uint32_t SEGMENTS = 8;
// One extra column repeats the first at a full turn, closing the ring.
constexpr uint32_t ROW = SEGMENTS + 1;

// 16-bit integer mix; wrapping 32-bit arithmetic keeps the rock identical on every build.
uint32_t mix(uint32_t x) {
    uint32_t y = x ^ (x >> 13);
    y = y * 1274126177u;
    return (y & 65535u) ^ (y >> 16);
}

}  // namespace

Mesh rock_mesh() {
    constexpr float PI = 3.14159265f;
    constexpr float TWO_PI = 6.2831855f;
    Mesh m;
    std::vector<glm::vec3> sphere_dirs;
    for (uint32_t a = 0; a < RINGS; a++) {
        // The divisor is RINGS - 1, so phi runs from 0 to π; change both together.
        float phi = static_cast<float>(a) * PI / 5.0f;
        uint32_t e = a * 73856093u;
        bool pole = a == 0 || a == RINGS - 1;
        for (uint32_t k = 0; k < ROW; k++) {
            float theta = static_cast<float>(k) * TWO_PI / static_cast<float>(SEGMENTS);
            // Column 8 hashes like column 0, so the seam stays shut, and a pole uses one hash for
            // the whole ring, so its vertices meet in one point.
            uint32_t q = pole ? 0u : (k % SEGMENTS) * 19349663u;
            // mix yields 0 to 65535, so the radius lies between 0.72 and 1.14.
            float v = static_cast<float>(mix(e ^ q)) / 65535.0f * 0.42f + 0.72f;
            float t = static_cast<float>(mix((q + 58048989u) ^ (e + 516992651u))) / 65535.0f * 0.2f + 0.82f;
            float sp = std::sin(phi), cp = std::cos(phi);
            float st = std::sin(theta), ct = std::cos(theta);
            glm::vec3 pos(st * sp * v, std::max(cp * v * 0.62f + 0.4f, 0.0f), ct * sp * v);
            // Clamped first, because pow of a negative base with a fractional exponent is NaN.
            float d = std::pow(std::max(cp, 0.0f), 0.7f);
            glm::vec3 color = glm::vec3(0.1f + 0.085f * d, 0.082f + 0.013f * d, 0.07f - 0.028f * d) * t;
            glm::vec3 dir(st * sp, cp, ct * sp);
            sphere_dirs.push_back(dir);
            m.vertices.push_back({pos, dir, color, {-1.0f, 0.0f, 0.0f, 0.0f}});
        }
    }
    for (uint32_t a = 0; a + 1 < RINGS; a++) {
        uint32_t s = a * ROW, n = (a + 1) * ROW;
        for (uint32_t i = 0; i < SEGMENTS; i++) {
            // Both triangles wind so that the cross product below points outward.
            const uint32_t tris[2][3] = {{s + i, n + i, s + i + 1}, {n + i, n + i + 1, s + i + 1}};
            for (auto& tr : tris) m.indices.insert(m.indices.end(), {tr[0], tr[1], tr[2]});
        }
    }
    // Smooth normals: summed face normals, with each ring's seam pair sharing one total.
    std::vector<glm::vec3> sums(m.vertices.size(), glm::vec3(0.0f));
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        uint32_t i0 = m.indices[i], i1 = m.indices[i + 1], i2 = m.indices[i + 2];
        glm::vec3 p0 = m.vertices[i0].pos, p1 = m.vertices[i1].pos, p2 = m.vertices[i2].pos;
        // Left unnormalised, so larger faces weigh more in the sum.
        glm::vec3 fn = glm::cross(p1 - p0, p2 - p0);
        sums[i0] += fn;
        sums[i1] += fn;
        sums[i2] += fn;
    }
    for (uint32_t a = 0; a < RINGS; a++) {
        uint32_t first = a * ROW, last = first + SEGMENTS;
        glm::vec3 total = sums[first] + sums[last];
        sums[first] = total;
        sums[last] = total;
    }
    for (size_t i = 0; i < m.vertices.size(); i++) {
        float len = glm::length(sums[i]);
        // Where the sum is almost zero, dividing would give a useless normal, so the sphere
        // direction stands in.
        m.vertices[i].normal = len > 0.000001f ? sums[i] / len : sphere_dirs[i];
    }
    return m;
}

}  // namespace vesk::mesh
