#pragma once
// The map pack's light names: layer kinds, page sizes, tile keys and the shared handle. Headers
// that only pass a pack around include this; the pack itself is map_pack/pack.h.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/smart_ptr.h"

namespace vesk {

enum class LayerKind : uint8_t { Color = 0, Luma = 1, Height = 2, Masks = 3, Micro = 4 };

inline constexpr size_t LAYER_COUNT = 5;
inline constexpr uint32_t PAGE_SIZE = 512;
inline constexpr uint8_t MAX_ADDRESSABLE_LOD = 22;

std::string_view debug_name(LayerKind layer);
// "color", "luma", ...: the layer's part of its file name.
std::string_view file_name_part(LayerKind layer);
// Bytes of one decoded page of the layer (512 × 512 texels).
uint32_t page_length(LayerKind layer);

struct VeskTileKey {
    uint8_t face = 0;
    uint8_t layer = 0;
    uint8_t lod = 0;
    uint32_t x = 0;
    uint32_t y = 0;

    bool operator==(const VeskTileKey&) const = default;
};

// "VeskTileKey { face: 0, layer: 2, lod: 0, x: 0, y: 0 }", the form messages use.
std::string to_string(const VeskTileKey& key);

struct VeskTileKeyHash {
    size_t operator()(const VeskTileKey& k) const noexcept;
};

struct VeskPack;
using VeskPackRef = std::shared_ptr<VeskPack>;

}  // namespace vesk
