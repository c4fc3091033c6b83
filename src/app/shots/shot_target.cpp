/*
 * Builds the colour texture and its view as one pair and releases them as one pair, so a
 * ShotTarget holds either both handles or the default ones.
 */
#include "app/shots/shot_target.h"

namespace vesk::app {

Result<ShotTarget> ShotTarget::create(const gpu::Device& device, const std::string& label, uint32_t width,
                                      uint32_t height, gpu::TextureFormat format) {
    gpu::TextureDesc desc;
    desc.label = label;
    desc.size = {width, height, 1};
    desc.format = format;
    desc.usage = gpu::TextureUsage::CopySrc | gpu::TextureUsage::CopyDst | gpu::TextureUsage::RenderAttachment;
    auto texture = device.create_texture(desc);
    if (!texture) return std::unexpected(texture.error().context(label));
    auto view = device.create_view(*texture);
    if (!view) {
        // No ShotTarget owns the texture yet, so without this release a failed view would leak it.
        device.release(*texture);
        return std::unexpected(view.error().context(label));
    }
    return ShotTarget{*texture, *view};
}

void ShotTarget::release(const gpu::Device& device) {
    // The view goes first because it refers to the texture.
    device.release(view);
    device.release(texture);
    *this = ShotTarget{};
}

}  // namespace vesk::app
