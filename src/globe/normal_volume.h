#pragma once
// Bump volumes: the gradient of periodic 3-D value noise at two fine octaves, baked once
// into a 128³ RGBA8 texture with a full mip chain so the globe shader samples it instead
// of hashing per fragment.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "core/result.h"
#include "gpu/layer.h"

namespace vesk::globe {

inline constexpr uint32_t VOLUME_SIDE = 128;
inline constexpr uint32_t VOLUME_LEVELS = 8;
inline constexpr float VOLUME_SCALE = 3.4f;  // largest packed gradient component

struct NoiseOctave {
    int32_t period;    // lattice cells per tile
    float frequency;   // tile / cell
    float z_offset;
};

// The shader's hash of a lattice point, in [0, 1).
float hash13(const glm::vec3& p);

// Octaves for two cell sizes on a tile: z offsets 0 and 57.
std::array<NoiseOctave, 2> volume_octaves(double cell_a_m, double cell_b_m, double tile_m);

// Sum of both octaves' gradients at p in the unit tile, in lattice units.
glm::vec3 volume_gradient(const glm::vec3& p, const std::array<NoiseOctave, 2>& octaves);

// One gradient component packed to a byte: 0 → 128, ±3.4 → 255 / 0.
uint8_t pack_component(float g);

struct BakedVolume {
    std::vector<std::vector<uint8_t>> levels;  // RGBA8, x fastest, then y, then z
    float max_component = 0.0f;
};

BakedVolume bake_volume_texels(const std::array<NoiseOctave, 2>& octaves);

// Level k+1 from level k: each 2×2×2 block averaged per channel, truncating.
std::vector<uint8_t> downsample_volume(const std::vector<uint8_t>& level, uint32_t side);

// The warning when a gradient was clipped by the packing scale, else none.
std::optional<std::string> clip_warning(float max_component);

// "нормал-объёмы бампа запечены: ..." with the time of both bakes.
std::string bake_log_line(double elapsed_ms);

// Creates the labelled volume texture and uploads every level.
Result<gpu::Texture> bake_normal_volume(const gpu::Device& device, const gpu::Queue& queue, const std::string& label,
                                        double cell_a_m, double cell_b_m, double tile_m);

}  // namespace vesk::globe
