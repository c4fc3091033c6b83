#pragma once
// The size a buffer was made with, read from the device's table.

#include <cstdint>

#include "gpu/layer.h"
#include "gpu/state.h"

namespace vesk::gpu::test {

inline uint64_t buffer_bytes(const Device& device, Buffer buffer) {
    const auto* b = device.state()->buffers.get(buffer.id);
    return b ? b->size : 0;
}

}  // namespace vesk::gpu::test
