#pragma once
// The screen's x and y axes in world space, for camera-facing quads.

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace vesk {

struct ScreenAxes {
    glm::vec3 right{1.0f, 0.0f, 0.0f};
    glm::vec3 up{0.0f, 1.0f, 0.0f};
};

// The first and second rows of the view-projection, normalised; (1, 0, 0) and (0, 1, 0) for a
// row that cannot be normalised.
ScreenAxes screen_axes(const glm::mat4& view_proj);

// A camera-relative point projected to NDC x, y, z; none when clip w is (almost) zero.
bool project_ndc(const glm::mat4& view_proj, const glm::vec3& p, glm::vec3& ndc);

}  // namespace vesk
