#pragma once
// What the map pack holds at a direction: cube-map projection, the finest page present
// (falling back to coarser lods), and height, luminance, colour and mask reads from it.
// The pack and a tile cache are passed together as the sampling context.

#include <cstdint>

#include "core/result.h"
#include "geo/sphere.h"
#include "tile_cache/tile_cache.h"
#include "map_layers/masks.h"
#include "map_pack/pack_ref.h"

namespace vesk::map_layers {

struct FaceTexel {
    uint8_t face = 0;
    uint32_t x = 0;
    uint32_t y = 0;
    double s = 0.0;  // column inside the tile, texels
    double t = 0.0;  // row inside the tile, texels
};

struct TileLookup {
    SharedPage page;
    VeskTileKey key;
    double s = 0.0;
    double t = 0.0;
};

struct GroundSample {
    float height_m = 0.0f;
    float luma = 0.0f;
    float mask_r = 0.0f;
    float mask_g = 0.0f;
    float bare = 0.0f;  // bare-ground weight
    float mask_a = 0.0f;
    uint16_t class_id = 0;  // the mask's blue byte
};

struct SurfaceImage {
    std::vector<uint8_t> pixels;  // RGBA8, row 0 at the +y pole
    uint32_t width = 0;
    uint32_t height = 0;
};

inline constexpr uint64_t SEAM_CACHE_BUDGET = 32 * MIB;
inline constexpr uint64_t BAKE_CACHE_BUDGET = 384 * MIB;

// A worker's last page found at the requested lod itself: following samples on the same
// tile skip the shared cache and its lock. Private to one thread.
struct TileMemo {
    VeskTileKey key;
    SharedPage page;
};

// OpenGL cube-map convention; ties between major axes go to x, then y.
FaceTexel cube_face_texel(const DVec3& dir, uint8_t lod);

// Finest page of the layer at dir, at most lod; a read error ends the search as it is.
Result<TileLookup> tile_at(const VeskPack& pack, TileCache& cache, LayerKind layer, const DVec3& dir, uint8_t lod,
                           TileMemo* memo = nullptr);

// Bilinear height in metres within one page.
Result<float> sample_height(const VeskPack& pack, TileCache& cache, const DVec3& dir, uint8_t lod,
                            TileMemo* memo = nullptr);
Result<MaskSample> sample_masks(const VeskPack& pack, TileCache& cache, const DVec3& dir, uint8_t lod);
Result<GroundSample> sample_ground(const VeskPack& pack, TileCache& cache, const DVec3& dir, uint8_t lod);

// bare = clamp(1 − 1.5·r − 0.4·g, 0, 1).
float bare_weight(float mask_r, float mask_g);

// Largest height difference across the 12 cube edges, half a texel inside each face.
Result<float> seam_error(const VeskPack& pack);

// Equirectangular colour × luminance image; width clamped to [2048, 4·512·2^lod].
Result<SurfaceImage> bake_surface(const VeskPack& pack, uint32_t requested_width);
struct BakeLayout {
    uint32_t width = 2048;
    uint32_t height = 1024;
    uint8_t color_lod = 0;
    uint8_t luma_lod = 0;
};
// Image size and page lods the bake uses for a request.
BakeLayout bake_layout(const VeskPack& pack, uint32_t requested_width);

}  // namespace vesk::map_layers
