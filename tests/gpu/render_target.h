#pragma once
// A small sRGB colour target with a 32-bit float depth buffer for the object renderers' image
// checks, and the stored value of a linear colour in it.

#include <algorithm>
#include <cmath>
#include <functional>

#include "gpu/support.h"

namespace vesk::gpu::test {

inline int srgb_code(double linear) {
    const double c = std::clamp(linear, 0.0, 1.0);
    const double s = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
    return static_cast<int>(std::lround(s * 255.0));
}

// RGBA8 as stored by an sRGB target for a linear colour (alpha linear).
inline Rgba srgb(double r, double g, double b, double a = 1.0) {
    return {srgb_code(r), srgb_code(g), srgb_code(b), static_cast<int>(std::lround(std::clamp(a, 0.0, 1.0) * 255.0))};
}

struct SmallTarget {
    static constexpr TextureFormat FORMAT = TextureFormat::Rgba8UnormSrgb;
    uint32_t size = 64;
    Texture colour{};
    TextureView colour_view{};
    Texture depth{};
    TextureView depth_view{};

    explicit SmallTarget(uint32_t s = 64) : size(s) {
        Device& device = headless().device;
        colour = device.create_texture({.label = "object-test-colour", .size = {size, size, 1}, .format = FORMAT,
                                        .usage = TextureUsage::RenderAttachment | TextureUsage::CopySrc})
                     .value();
        colour_view = device.create_view(colour).value();
        depth = device.create_texture({.label = "object-test-depth", .size = {size, size, 1},
                                       .format = TextureFormat::Depth32Float, .usage = TextureUsage::RenderAttachment})
                    .value();
        depth_view = device.create_view(depth).value();
    }
    ~SmallTarget() {
        Device& device = headless().device;
        device.release(depth_view);
        device.release(depth);
        device.release(colour_view);
        device.release(colour);
    }

    // Clears to `clear`, records `draw` and reads the image back.
    Image render(const std::function<void(RenderPass&)>& draw, Color clear = {0.0, 0.0, 0.0, 1.0}) const {
        Device& device = headless().device;
        Queue& queue = headless().queue;
        auto enc = device.create_command_encoder("object-test");
        {
            auto pass = enc.begin_render_pass({.label = "object-test-pass",
                                               .color_attachments = {{.view = colour_view, .clear_value = clear}},
                                               .depth_stencil_attachment = RenderPassDepthAttachment{.view = depth_view}});
            draw(pass);
            pass.end();
        }
        auto done = queue.submit(enc.finish().value());
        EXPECT_TRUE(done) << (done ? "" : done.error().to_string());
        return read_texture(device, queue, colour).value();
    }
};

}  // namespace vesk::gpu::test
