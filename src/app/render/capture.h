#pragma once
// Reading a rendered texture back into an image file: the GPU copy's row pitch and the
// conversion of the copied rows into tightly packed RGBA.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "gpu/types.h"

namespace vesk::app {

// Bytes per copied row: 4 · width rounded up to the GPU's copy alignment of 256.
uint32_t capture_row_pitch(uint32_t width);

// Tightly packed RGBA8 rows from rows of `pitch` bytes; BGRA formats swap red and blue.
std::vector<uint8_t> pack_rgba_rows(std::span<const std::byte> rows, uint32_t pitch, uint32_t width,
                                    uint32_t height, gpu::TextureFormat format);

}  // namespace vesk::app
