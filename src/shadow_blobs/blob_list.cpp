/*
 * Collects the shadow blobs of casters under the sun and under lamps as instances relative to the
 * eye. The cap is fixed when a list is created; once the list is full, further blobs are only
 * counted in dropped until clear().
 */
#include "shadow_blobs/blob_list.h"

#include <algorithm>
#include <charconv>

#include <glm/geometric.hpp>

#include "core/numeric.h"

namespace vesk::shadow_blobs {
namespace {

constexpr double LOWEST_CASTER_M = 0.05;
constexpr double WEAKEST_LAMP = 0.02;
constexpr double UNDER_LAMP_M = 0.4;
constexpr double LAMP_ABOVE_TOP_M = 0.5;
constexpr double LONGEST_IN_HEIGHTS = 6.0;

}  // namespace

// Missing or malformed text gives the maximum, as does a number too large for 64 bits, while "0"
// is valid and is raised to the minimum.
uint64_t parse_blob_cap(const std::optional<std::string>& text) {
    if (!text) return BLOB_CAP_MAX;
    std::string_view s = *text;
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return BLOB_CAP_MAX;
    uint64_t v = 0;
    auto [end, err] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (err == std::errc::result_out_of_range) return BLOB_CAP_MAX;
    if (err != std::errc{} || end != s.data() + s.size()) return BLOB_CAP_MAX;
    return std::clamp(v, BLOB_CAP_MIN, BLOB_CAP_MAX);
}

BlobList BlobList::with_cap(uint64_t cap) {
    BlobList list;
    list.instance_cap = std::clamp(cap, BLOB_CAP_MIN, BLOB_CAP_MAX);
    list.instances.reserve(BLOB_CAP_MAX);
    return list;
}

// Clearing a vector keeps its memory, so the room reserved in with_cap() is used again.
void BlobList::clear() {
    instances.clear();
    dropped = 0;
}

void BlobList::push_sun_shadow(const Camera& camera, const DVec3& dir, double ground, float radius, float height) {
    if (full()) {
        ++dropped;
        return;
    }
    const DVec3 n = normalize(dir);
    const DVec3 base = (R + ground) * n;
    // The zero vector at the end sets a sun blob apart from a lamp blob, which holds a direction
    // and a positive length there.
    instances.push_back({glm::vec4(glm::vec3(base - camera.eye()), radius), glm::vec4(glm::vec3(n), height),
                         glm::vec4(0.0f)});
}

void BlobList::push_lamp_shadow(const Camera& camera, const DVec3& dir, double ground, float radius, float height,
                                const lights::LampSource& lamp) {
    const double h = height;
    // Tested before the cap, so casters too low and lamps too weak do not count as dropped.
    if (h <= LOWEST_CASTER_M || static_cast<double>(lamp.strength) <= WEAKEST_LAMP) return;
    if (full()) {
        ++dropped;
        return;
    }
    const DVec3 n = normalize(dir);
    const DVec3 p = (R + ground) * n;
    const DVec3 l = (R + lamp.height) * normalize(lamp.direction);
    const DVec3 d = p - l;
    // Removing the part along the normal leaves the direction over the ground, pointing away from
    // the lamp.
    const DVec3 t = d - n * glm::dot(d, n);
    const double dist = glm::length(t);
    // Almost under the lamp there is no usable direction, and at zero the division by dist below
    // would fail.
    if (dist < UNDER_LAMP_M) return;
    // Holding the lamp at least 0.5 m above the caster's top keeps the divisor below positive.
    const double lamp_above = nmax(glm::length(l) - (R + ground), h + LAMP_ABOVE_TOP_M);
    // By similar triangles, a 1 m caster 6 m from a lamp 4 m up throws 6 · 1 / (4 - 1) = 2 m. At
    // 30 m it would be 10 m, cut to 6.
    const double len = nmin(dist * h / (lamp_above - h), LONGEST_IN_HEIGHTS * h);
    instances.push_back({glm::vec4(glm::vec3(p - camera.eye()), radius), glm::vec4(glm::vec3(n), height),
                         glm::vec4(glm::vec3(t / dist), static_cast<float>(len))});
}

}  // namespace vesk::shadow_blobs
