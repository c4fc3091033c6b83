#pragma once
// The lamp chunk: GLSL declarations every lit shader starts with (group 1 holds the lamp
// block and nothing else), and the same light computed on the CPU for checks.

#include <string_view>

#include <glm/vec3.hpp>

#include "lights/lamp_list.h"

namespace vesk::lights {

// Prepended to each lit shader's text; declares Lamp, LAMP_MAX, Lamps / LAMPS, LAMP_CORE_M
// and lamp_light(rel_pos, normal).
std::string_view lamp_chunk();

// lamp_light of the chunk in single precision, for comparing against the GPU.
glm::vec3 lamp_light_reference(const LampBlock& block, const glm::vec3& rel_pos, const glm::vec3& normal);

}  // namespace vesk::lights
