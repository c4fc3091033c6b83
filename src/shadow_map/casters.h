#pragma once
// The casters of one frame: units (low-detail unit mesh) and boxes (the prism), under a
// per-frame cap; the instance buffer holds the units first, then the boxes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace vesk::shadow_map {

inline constexpr uint64_t INSTANCE_MAX = 4096;
inline constexpr uint64_t INSTANCE_MIN = 64;

// One caster: base point (camera-relative) with the vertical scale in w, the ground normal
// with the horizontal scale in w, the heading (w unused).
struct ShadowInstance {
    glm::vec4 pos{0.0f};
    glm::vec4 up{0.0f};
    glm::vec4 fwd{0.0f};
};
static_assert(sizeof(ShadowInstance) == 48);

// VESK_SHADOWCAP: "+"? digits, clamped to 64..4096; anything else (or unset) gives 4096.
uint64_t parse_instance_cap(const std::optional<std::string>& text);

struct Casters {
    uint64_t cap = INSTANCE_MAX;
    std::vector<ShadowInstance> units;
    std::vector<ShadowInstance> boxes;
    uint32_t dropped = 0;

    void clear();
    // Uniform scale for the unit mesh; `debug_near` (the near matrix) prints the first unit
    // of a frame when VESK_SHADOWDBG is set.
    void push_unit(const glm::vec3& base, const glm::vec3& normal, const glm::vec3& heading, float scale,
                   const glm::mat4& debug_near);
    void push_box(const glm::vec3& base, const glm::vec3& normal, const glm::vec3& heading, float height,
                  float radius);
    // Units then boxes, as the instance buffer holds them.
    std::vector<ShadowInstance> packed() const;

private:
    bool has_room() const { return units.size() + boxes.size() < cap; }
};

}  // namespace vesk::shadow_map
