#pragma once
// Deposit patches as vertex and index lists: near deposits get a relief-following disc and a
// stock ring, far ones (and those past the first 256 near ones) a flat fan. The geometry of
// each list position is cached in world space and rebuilt only when the deposit at that
// position, its radius or its mode changes; every update re-emits it camera-relative with the
// amounts of the moment. The cache stands on one world's ground: the application drops it when
// that game ends (`forget_ground`), and the next world's ground builds every position anew.

#include <cstdint>
#include <span>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "geo/sphere.h"
#include "terrain/terrain.h"
#include "world/records.h"

namespace vesk::deposits_render {

inline constexpr size_t DEPOSITS_MAX = 8'192;
inline constexpr size_t DETAILED_MAX = 256;
inline constexpr double DETAIL_RANGE_M = 2'600.0;
inline constexpr double DEPOSITS_MAX_DISTANCE_M = 80'000.0;
inline constexpr uint32_t DETAILED_VERTICES = 231;
inline constexpr uint32_t DETAILED_INDICES = 924;
inline constexpr uint32_t SIMPLE_VERTICES = 11;
inline constexpr uint32_t SIMPLE_INDICES = 30;
inline constexpr uint64_t VERTEX_CAPACITY =
    DETAILED_MAX * DETAILED_VERTICES + (DEPOSITS_MAX - DETAILED_MAX) * SIMPLE_VERTICES;
inline constexpr uint64_t INDEX_CAPACITY =
    DETAILED_MAX * DETAILED_INDICES + (DEPOSITS_MAX - DETAILED_MAX) * SIMPLE_INDICES;

// Camera-relative position and kind (0 patch, 1 ring); normal and fraction; colour and the
// remaining share of the deposit.
struct DepositVertex {
    glm::vec4 pos_kind{0.0f};
    glm::vec4 normal_frac{0.0f};
    glm::vec4 color_left{0.0f};
};
static_assert(sizeof(DepositVertex) == 48);

struct PatchVertex {
    DVec3 pos{0.0};  // metres from the planet centre
    glm::vec3 normal{0.0f};
    float frac = 0.0f;
};

struct DepositMesh {
    std::vector<PatchVertex> disc;
    std::vector<PatchVertex> ring;
    DVec3 dir{0.0};
    double radius = 0.0;
    uint8_t simple = 0;
};

glm::vec3 deposit_colour(DepositKind kind);
// amount / max clamped to 0..1; 0 when max is not positive.
float remaining_share(const Deposit& d);

struct DepositGeometry {
    std::vector<DepositMesh> meshes;
    std::vector<DepositVertex> vertices;
    std::vector<uint32_t> indices;
    uint32_t detailed = 0;  // deposits drawn detailed by the last update
    uint32_t simple = 0;
    uint32_t rebuilt = 0;  // meshes built by the last update (each samples the ground)

    // False when nothing is to be drawn (no deposits, or the camera above 80 km).
    bool update(std::span<const Deposit> deposits, const Terrain& terrain, const DVec3& focus, double distance_m,
                const DVec3& eye);
    // Drops the cached meshes and the lists: the next update builds every position anew.
    void forget_ground() {
        meshes.clear();
        vertices.clear();
        indices.clear();
    }
};

}  // namespace vesk::deposits_render
