#pragma once
// GLSL text of the sky pass.

#include <string_view>

namespace vesk::sky {

std::string_view sky_shader();

}  // namespace vesk::sky
