/*
 * Collects the objects that cast into the near shadow layer during one frame. Units and boxes sit
 * in separate lists because they are drawn with different meshes, but they share one cap. Once
 * that is reached, further pushes are only counted in dropped until clear starts the next frame.
 */
#include "shadow_map/casters.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include <glm/mat4x4.hpp>

#include <fmt/format.h>

#include "core/env.h"

namespace vesk::shadow_map {

uint64_t parse_instance_cap(const std::optional<std::string>& text) {
    if (!text) return INSTANCE_MAX;
    std::string_view s = *text;
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return INSTANCE_MAX;
    uint64_t v = 0;
    auto [end, err] = std::from_chars(s.data(), s.data() + s.size(), v);
    // A digit string too long for uint64_t fails here and gives 4096. Otherwise "+200" gives 200,
    // "10" rises to 64 and "9999" falls to 4096.
    if (err != std::errc{} || end != s.data() + s.size()) return INSTANCE_MAX;
    return std::clamp(v, INSTANCE_MIN, INSTANCE_MAX);
}

void Casters::clear() {
    units.clear();
    boxes.clear();
    dropped = 0;
}

void Casters::push_unit(const glm::vec3& base, const glm::vec3& normal, const glm::vec3& heading, float scale,
                        const glm::mat4& debug_near) {
    if (!has_room()) {
        ++dropped;
        return;
    }
    // The list is still empty only before the first unit accepted since clear, which limits the
    // print to one line a frame.
    if (units.empty() && env::get("VESK_SHADOWDBG")) {
        glm::vec4 clip = debug_near * glm::vec4(base, 1.0f);
        glm::vec3 ndc = glm::vec3(clip) / clip.w;
        std::fputs(fmt::format("ТЕНЬ-ЮНИТ: rel=({:.1f},{:.1f},{:.1f}) масштаб {:.2f} → карта ({:.3f},{:.3f},{:.3f})\n",
                               base.x, base.y, base.z, scale, ndc.x, ndc.y, ndc.z)
                       .c_str(),
                   stderr);
    }
    units.push_back({glm::vec4(base, scale), glm::vec4(normal, scale), glm::vec4(heading, 0.0f)});
}

void Casters::push_box(const glm::vec3& base, const glm::vec3& normal, const glm::vec3& heading, float height,
                       float radius) {
    if (!has_room()) {
        ++dropped;
        return;
    }
    // Height goes into pos.w and radius into up.w, where a unit carries the same scale in both;
    // the shader can then treat the two kinds alike.
    boxes.push_back({glm::vec4(base, height), glm::vec4(normal, radius), glm::vec4(heading, 0.0f)});
}

std::vector<ShadowInstance> Casters::packed() const {
    std::vector<ShadowInstance> out(units);
    out.insert(out.end(), boxes.begin(), boxes.end());
    return out;
}

}  // namespace vesk::shadow_map
