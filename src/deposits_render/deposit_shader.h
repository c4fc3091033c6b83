/*
 * Supplies the GLSL source of the deposit patches as one string.
 */
#pragma once

#include <string_view>

namespace vesk::deposits_render {

std::string_view deposit_shader();

}  // namespace vesk::deposits_render
