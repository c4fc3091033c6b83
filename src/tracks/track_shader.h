/*
 * Declares the function that returns the footprint shader's GLSL source.
 */
#pragma once

#include <string_view>

namespace vesk::tracks {

std::string_view track_shader();

}  // namespace vesk::tracks
