/*
 * Lowers the wanted anisotropy to 1 on a CPU adapter; the device overload only looks up the
 * adapter type.
 */
#include "texture/render/image_anisotropy.h"

namespace vesk::texture {

uint16_t image_anisotropy(gpu::DeviceType device, uint16_t wanted) {
    return device == gpu::DeviceType::Cpu ? uint16_t{1} : wanted;
}

uint16_t image_anisotropy(const gpu::Device& device, uint16_t wanted) {
    return image_anisotropy(device.adapter_info().device_type, wanted);
}

}  // namespace vesk::texture
