#pragma once
// GLSL of the unit renderer: legs, arms, cargo variants, sway and slope response posed in the
// vertex shader from the instance record; the text starts with the lamp chunk.

#include <string>

namespace vesk::units {

std::string unit_shader();

}  // namespace vesk::units
