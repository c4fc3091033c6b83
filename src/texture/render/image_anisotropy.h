#pragma once
// Anisotropic filtering of the globe's images. On a GPU the samplers filter as asked; on a
// processor (the software renderer) every extra tap is paid per pixel by the CPU, about a fifth
// of a frame at 1280×800, so there they filter with one tap.

#include <cstdint>

#include "gpu/layer.h"

namespace vesk::texture {

uint16_t image_anisotropy(gpu::DeviceType device, uint16_t wanted);
uint16_t image_anisotropy(const gpu::Device& device, uint16_t wanted);

}  // namespace vesk::texture
