#pragma once

#include <string>

namespace vesk::scatter {

// The lamp chunk followed by the rock shader.
std::string rock_shader();

}  // namespace vesk::scatter
