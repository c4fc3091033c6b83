#pragma once
// The hopper renderer's CPU step: one 64-byte record per drawn ship, built from the snapshot
// without a GPU, and the 80-byte uniform block.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "geo/sphere.h"
#include "simulation/snapshot.h"
#include "terrain/terrain.h"

namespace vesk::hoppers {

// "hopper-inst" holds four: a side has at most one hopper, so more come only from a crafted save.
inline constexpr size_t HOPPER_INSTANCE_CAPACITY = 4;
inline constexpr float WRECK_FADE_S = 90.0f;
inline constexpr float WRECK_TINT_FLOOR = 0.22f;
// Beyond about 18° off the local vertical the ship's forward reference is the radial direction.
inline constexpr double UPRIGHT_COS = 0.95;

// Locations 8..13 of the hopper shader.
struct HopperInstance {
    glm::vec3 ipos;   // ship origin relative to the eye, m
    glm::vec3 up;     // ship axis
    glm::vec3 fwd;    // nose reference
    glm::vec3 tint;
    float leg = 0.0f;  // 0..1; −1 for a wreck
    glm::vec3 gnorm;  // ground normal under the ship
};
static_assert(sizeof(HopperInstance) == 64);

struct HopperUnif {
    glm::mat4 view_proj;
    glm::vec4 sun_dir;
};
static_assert(sizeof(HopperUnif) == 80);

struct HopperRecords {
    std::array<HopperInstance, HOPPER_INSTANCE_CAPACITY> items{};
    uint32_t count = 0;
};

// The record of one snapshot hopper seen from `eye`.
HopperInstance hopper_instance(const SnapshotHopper& h, const Terrain& terrain, const DVec3& eye);

// The first four ships in snapshot order, those of `hidden_side` left out while `hide` is set.
HopperRecords hopper_records(std::span<const SnapshotHopper> hoppers, const Terrain& terrain, const DVec3& eye,
                             bool hide, uint8_t hidden_side);

// The VESK_HOPDBG line for this frame's records.
std::string hopper_debug_line(const HopperRecords& records, std::span<const SnapshotHopper> hoppers, const DVec3& eye);

}  // namespace vesk::hoppers
