#pragma once
// The spots of one frame for the objects the sun shadow map does not take: a soft dark quad
// under each object for the sun, and one more pointing away from each night lamp near it.
// Filled by the frame's shadow step, copied to the GPU by `BlobShadows::upload`.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "camera/camera.h"
#include "geo/sphere.h"
#include "lights/lamp_list.h"

namespace vesk::shadow_blobs {

inline constexpr uint64_t BLOB_CAP_MIN = 64;
inline constexpr uint64_t BLOB_CAP_MAX = 16'384;

// One spot: base point (camera-relative) and radius; sphere normal and object height; for a
// lamp spot the direction away from the lamp and the length (0 marks a sun spot).
struct BlobInstance {
    glm::vec4 base{0.0f};
    glm::vec4 up{0.0f};
    glm::vec4 lamp{0.0f};
};
static_assert(sizeof(BlobInstance) == 48);

// VESK_SHADOWCAP: "+"? digits clamped to 64..16,384; anything else (or unset) gives 16,384.
uint64_t parse_blob_cap(const std::optional<std::string>& text);

struct BlobList {
    std::vector<BlobInstance> instances;
    uint64_t instance_cap = BLOB_CAP_MAX;
    uint32_t dropped = 0;

    static BlobList with_cap(uint64_t cap);
    void clear();
    bool full() const { return instances.size() >= instance_cap; }
    // A sun spot; the shader shifts and stretches it away from the sun itself.
    void push_sun_shadow(const Camera& camera, const DVec3& dir, double ground, float radius, float height);
    // A spot pointing away from `lamp`, its length by similar triangles, at most 6 heights.
    void push_lamp_shadow(const Camera& camera, const DVec3& dir, double ground, float radius, float height,
                          const lights::LampSource& lamp);
};

}  // namespace vesk::shadow_blobs
