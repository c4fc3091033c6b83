// Multisampled rendering resolves into its single-sample target at the end of the pass.

#include <gtest/gtest.h>

#include "gpu/support.h"

namespace vesk::gpu::test {
namespace {

TEST(Multisample, PassResolvesIntoItsTarget) {
    Device& device = headless().device;
    Queue& queue = headless().queue;
    constexpr const char* HALF = HALF_TRIANGLE_SHADER;
    // The texture and the pipeline below both ask for 4 samples, since a pipeline has to match the
    // sample count of the attachments it draws into. With no CopySrc here, the picture can only be
    // checked through the resolved texture.
    auto msaa = device.create_texture({.label = "ms-colour", .size = {16, 16, 1}, .sample_count = 4,
                                       .format = TextureFormat::Rgba8Unorm, .usage = TextureUsage::RenderAttachment}).value();
    auto resolved = device.create_texture({.label = "ms-resolved", .size = {16, 16, 1}, .format = TextureFormat::Rgba8Unorm,
                                           .usage = TextureUsage::RenderAttachment | TextureUsage::CopySrc}).value();
    auto msaa_view = device.create_view(msaa).value();
    auto resolved_view = device.create_view(resolved).value();
    auto shader = device.create_shader_module({.label = "ms-shader", .code = HALF}).value();
    auto pl = device.create_pipeline_layout({.label = "ms-pl"}).value();
    auto pipeline = device.create_render_pipeline(
        {.label = "ms-pipeline", .layout = pl, .vertex = {.module = shader}, .multisample = {.count = 4},
         .fragment = FragmentState{.module = shader, .targets = {{.format = TextureFormat::Rgba8Unorm}}}});
    ASSERT_TRUE(pipeline) << pipeline.error().to_string();
    auto enc = device.create_command_encoder("ms");
    {
        // Only the multisampled view is drawn to. Discard drops its samples once the pass is over,
        // so the picture survives only in the resolve target.
        auto pass = enc.begin_render_pass({.label = "ms-pass",
                                           .color_attachments = {{.view = msaa_view,
                                                                  .resolve_target = resolved_view,
                                                                  .store_op = StoreOp::Discard,
                                                                  .clear_value = {0, 0, 0, 1}}}});
        pass.set_pipeline(*pipeline);
        // No vertex buffer is bound: the shader picks its three corners by gl_VertexID.
        pass.draw(3);
    }
    auto done = queue.submit(enc.finish().value());
    ASSERT_TRUE(done) << done.error().to_string();
    Image img = read_texture(device, queue, resolved).value();
    EXPECT_TRUE(near(pixel(img, 0, 15), {255, 255, 255, 255}));  // bottom-left: covered
    EXPECT_TRUE(near(pixel(img, 15, 0), {0, 0, 0, 255}));        // top-right: not covered
    // Pixels on the diagonal are partly covered: their samples average to a grey.
    int partial = 0;
    // The triangle's long edge runs from top-left to bottom-right, through each pixel (i, i). Four
    // samples that are black or white average to about 0, 64, 128, 191 or 255, and the bounds 20
    // and 235 let only the middle three count. With one sample per pixel each value would be 0 or
    // 255 and the count would stay 0.
    for (uint32_t i = 0; i < 16; ++i) {
        int v = pixel(img, i, i)[0];
        partial += v > 20 && v < 235;
    }
    EXPECT_GT(partial, 8);

    device.release(*pipeline);
    device.release(pl);
    device.release(shader);
    for (auto v : {msaa_view, resolved_view}) device.release(v);
    for (auto t : {msaa, resolved}) device.release(t);
}

}  // namespace
}  // namespace vesk::gpu::test
