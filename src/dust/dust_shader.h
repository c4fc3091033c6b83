/*
 * Hands out the dust billboards' GLSL source, both stages in one string.
 */
#pragma once

#include <string_view>

namespace vesk::dust {

std::string_view dust_shader();

}  // namespace vesk::dust
