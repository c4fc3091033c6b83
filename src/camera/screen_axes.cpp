/*
 * Reads the screen's right and up directions out of a view-projection matrix and projects single
 * points with it.
 */
#include "camera/screen_axes.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

namespace vesk {
namespace {

glm::vec3 row_or(const glm::mat4& m, int row, const glm::vec3& fallback) {
    // glm indexes by column first, so this walks along one row.
    const glm::vec3 r{m[0][row], m[1][row], m[2][row]};
    const float len = glm::length(r);
    // The negated comparison also sends a NaN length to the fallback.
    if (!(len > 1e-12f) || !std::isfinite(len)) return fallback;
    return r / len;
}

}  // namespace

ScreenAxes screen_axes(const glm::mat4& view_proj) {
    return {row_or(view_proj, 0, {1.0f, 0.0f, 0.0f}), row_or(view_proj, 1, {0.0f, 1.0f, 0.0f})};
}

bool project_ndc(const glm::mat4& view_proj, const glm::vec3& p, glm::vec3& ndc) {
    const glm::vec4 clip = view_proj * glm::vec4(p, 1.0f);
    if (std::abs(clip.w) < 1e-5f) return false;
    ndc = glm::vec3(clip) / clip.w;
    return true;
}

}  // namespace vesk
