/*
 * Gives the renderer the obstacle GLSL, a literal with static lifetime.
 */
#pragma once

#include <string_view>

namespace vesk::obstacles {

std::string_view obstacle_shader();

}  // namespace vesk::obstacles
