#pragma once
// The globe's own colour map: the asset "vesk_color.jpg" on the GPU as the texture "vesk".

#include <optional>

#include "core/result.h"
#include "gpu/layer.h"
#include "texture/render/equirect.h"

namespace vesk::app {

inline constexpr const char* BASE_COLOUR_ASSET = "vesk_color.jpg";
inline constexpr const char* BASE_COLOUR_LABEL = "vesk";

// None when no such file is found (the globe then refuses to start and names the file); a
// file that is there but cannot be read or decoded fails with "vesk texture" and the cause.
Result<std::optional<texture::EquirectTexture>> load_base_colour(const gpu::Device& device, const gpu::Queue& queue);

}  // namespace vesk::app
