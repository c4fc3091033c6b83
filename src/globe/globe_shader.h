#pragma once
// GLSL text of the globe surface (the lamp chunk is prepended when the module is made).

#include <string>
#include <string_view>

namespace vesk::globe {

std::string_view globe_surface_shader();
// The lamp chunk followed by the surface shader, after the variant's #define lines (none: the
// general shader).
std::string globe_shader_text(std::string_view defines = {});

}  // namespace vesk::globe
