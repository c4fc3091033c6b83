#pragma once
// GLSL of the structure renderer: buildings, foundation pillars and progress rings. Each text
// is complete (the lit ones start with the lamp chunk).

#include <string>

namespace vesk::structures {

std::string structure_shader();
std::string pillars_shader();
std::string ring_shader();

}  // namespace vesk::structures
