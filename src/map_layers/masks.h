#pragma once
// The terrain-mask sample the world reads: the nearest texel of the map pack's masks layer.

#include <cstdint>

#include "core/result.h"
#include "core/smart_ptr.h"
#include "geo/sphere.h"

namespace vesk {
struct VeskPack;
}

namespace vesk::map_layers {

struct MaskSample {
    float r = 0.0f;  // 0..1
    float g = 0.0f;  // 0..1
    uint8_t b = 0;   // class value
    float a = 0.0f;  // 0..1
};

// Where mask samples come from (an open map pack with its tile cache); defined by the layer reader.
struct MaskSource;
using MaskSourceRef = std::shared_ptr<const MaskSource>;

// A source over an open pack with its own cache of budget_bytes (the simulation uses 64 MiB);
// none for no pack.
MaskSourceRef make_mask_source(std::shared_ptr<const VeskPack> pack, uint64_t budget_bytes = 64ull << 20);

// The nearest masks texel under dir at the given level; a failure when there is no source
// or no page. Callers drop a failure and use their default.
Result<MaskSample> sample_masks(const MaskSource* source, const DVec3& dir, uint8_t level);

}  // namespace vesk::map_layers
