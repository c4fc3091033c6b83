// Texture-to-texture copies: colour texels land at the destination's origin, a depth
// attachment's values and a multisampled texture's samples arrive whole, and copies the
// textures cannot take fail at submit.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gpu/support.h"

namespace vesk::gpu::test {
namespace {

// Lets a texture be written, copied either way and read back. The failing cases further down leave
// out one of the two flags to provoke an error.
constexpr TextureUsage COPY_BOTH = TextureUsage::CopySrc | TextureUsage::CopyDst;

// Makes a texture with one layer and no sample count set. The caller owns the handle and has to
// release it; value() makes a failed creation end the test here instead of passing on a bad
// handle.
Texture copy_test_texture(const char* label, uint32_t w, uint32_t h, TextureFormat format, TextureUsage usage) {
    return headless().device.create_texture(
        {.label = label, .size = {w, h, 1}, .format = format, .usage = usage}).value();
}

// Records one copy in an encoder of its own and submits it. An error from finish() is returned
// just like one from submit(), so a test need not know which step refused the copy.
Result<void> submit_copy(const ImageCopyTexture& src, const ImageCopyTexture& dst, Extent3d size) {
    auto enc = headless().device.create_command_encoder("copy-test");
    enc.copy_texture_to_texture(src, dst, size);
    auto cmd = enc.finish();
    if (!cmd) return std::unexpected(cmd.error());
    return headless().queue.submit(*cmd);
}

TEST(TextureCopy, ColourTexelsLandAtTheDestinationOrigin) {
    Device& device = headless().device;
    // Source 4×4: texel (x, y) holds (x, y, 7, 255); destination 8×8 filled with 200.
    const Texture src = copy_test_texture("copy-src", 4, 4, TextureFormat::Rgba8Unorm, COPY_BOTH);
    const Texture dst = copy_test_texture("copy-dst", 8, 8, TextureFormat::Rgba8Unorm, COPY_BOTH);
    std::vector<uint8_t> texels;
    // Rows are filled one after the other with x running fastest, the layout write_texture reads:
    // 4 texels of 4 bytes make the 16 bytes per row given below.
    for (uint8_t y = 0; y < 4; ++y)
        for (uint8_t x = 0; x < 4; ++x) texels.insert(texels.end(), {x, y, 7, 255});
    // 200 appears nowhere in the source texels, so a destination texel that was overwritten by
    // mistake is bound to show.
    const std::vector<uint8_t> grey(8 * 8 * 4, 200);
    ASSERT_TRUE(headless().queue.write_texture({.texture = src}, std::as_bytes(std::span(texels)),
                                               {.bytes_per_row = 16}, {4, 4, 1}));
    ASSERT_TRUE(headless().queue.write_texture({.texture = dst}, std::as_bytes(std::span(grey)),
                                               {.bytes_per_row = 32}, {8, 8, 1}));
    // The source's lower-right 2×2 to (5, 3) of the destination.
    auto done = submit_copy({.texture = src, .origin = {2, 2, 0}}, {.texture = dst, .origin = {5, 3, 0}}, {2, 2, 1});
    ASSERT_TRUE(done) << done.error().to_string();
    const Image img = read_texture(device, headless().queue, dst).value();
    // Destination (5 + i, 3 + j) takes source (2 + i, 2 + j), so (6, 4) must hold the source's (3,
    // 3). Red and green name the texel's origin, which would expose swapped axes or an ignored
    // offset. The match is exact because a copy does no filtering.
    EXPECT_EQ(pixel(img, 5, 3), (Rgba{2, 2, 7, 255}));
    EXPECT_EQ(pixel(img, 6, 3), (Rgba{3, 2, 7, 255}));
    EXPECT_EQ(pixel(img, 5, 4), (Rgba{2, 3, 7, 255}));
    EXPECT_EQ(pixel(img, 6, 4), (Rgba{3, 3, 7, 255}));
    // The texels just left, right, above and below the copied block, then the corner at (0, 0),
    // which a copy that ignored the destination origin would have hit.
    for (auto [x, y] : {std::pair{4u, 3u}, {7u, 3u}, {5u, 2u}, {5u, 5u}, {0u, 0u}})
        EXPECT_EQ(pixel(img, x, y), (Rgba{200, 200, 200, 200})) << x << "," << y;
    device.release(src);
    device.release(dst);
}

TEST(TextureCopy, DepthAttachmentArrivesWhole) {
    Device& device = headless().device;
    // The source needs RenderAttachment as well, because its depth values come from a render pass
    // and not from an upload.
    const Texture src = copy_test_texture("copy-depth-src", 8, 4, TextureFormat::Depth32Float,
                                          COPY_BOTH | TextureUsage::RenderAttachment);
    const Texture dst = copy_test_texture("copy-depth-dst", 8, 4, TextureFormat::Depth32Float, COPY_BOTH);
    const TextureView view = device.create_view(src).value();
    auto enc = device.create_command_encoder("depth-clear");
    {
        // The pass draws nothing, so its clear is all that sets the depth. 0.375 is 3/8, which a
        // float holds exactly, and the values can be compared with no tolerance after the copy.
        auto pass = enc.begin_render_pass(
            {.label = "depth-clear", .depth_stencil_attachment = RenderPassDepthAttachment{.view = view,
                                                                                         .depth_clear_value = 0.375f}});
    }
    ASSERT_TRUE(headless().queue.submit(enc.finish().value()));
    auto done = submit_copy({.texture = src}, {.texture = dst}, {8, 4, 1});
    ASSERT_TRUE(done) << done.error().to_string();
    const Image img = read_texture(device, headless().queue, dst).value();
    // This has to stop the test on a mismatch: the memcpy below takes its length from the image,
    // and the vector has room for just 32 floats, or 128 bytes.
    ASSERT_EQ(img.bytes.size(), 8u * 4u * 4u);
    std::vector<float> depth(8 * 4);
    std::memcpy(depth.data(), img.bytes.data(), img.bytes.size());
    for (float d : depth) EXPECT_EQ(d, 0.375f);
    device.release(view);
    device.release(src);
    device.release(dst);
}

TEST(TextureCopy, MultisampledTextureKeepsItsSamples) {
    Device& device = headless().device;
    constexpr const char* HALF = HALF_TRIANGLE_SHADER;
    const TextureUsage ms_usage = COPY_BOTH | TextureUsage::RenderAttachment;
    // copy_test_texture() sets no sample count, so the 4-sample textures are made here. Using one
    // lambda for both keeps their size, format and sample count equal.
    auto make_ms = [&](const char* label) {
        return device.create_texture({.label = label, .size = {16, 16, 1}, .sample_count = 4,
                                      .format = TextureFormat::Rgba8Unorm, .usage = ms_usage}).value();
    };
    const Texture drawn = make_ms("copy-ms-drawn");
    const Texture copied = make_ms("copy-ms-copied");
    const Texture resolved = copy_test_texture("copy-ms-resolved", 16, 16, TextureFormat::Rgba8Unorm,
                                               TextureUsage::RenderAttachment | TextureUsage::CopySrc);
    const TextureView drawn_view = device.create_view(drawn).value();
    const TextureView copied_view = device.create_view(copied).value();
    const TextureView resolved_view = device.create_view(resolved).value();
    auto shader = device.create_shader_module({.label = "copy-ms-shader", .code = HALF}).value();
    auto pl = device.create_pipeline_layout({.label = "copy-ms-pl"}).value();
    auto pipeline = device.create_render_pipeline(
        {.label = "copy-ms-pipeline", .layout = pl, .vertex = {.module = shader}, .multisample = {.count = 4},
         .fragment = FragmentState{.module = shader, .targets = {{.format = TextureFormat::Rgba8Unorm}}}});
    ASSERT_TRUE(pipeline) << pipeline.error().to_string();
    // The half triangle into one texture, its samples copied to the other, which alone resolves.
    auto enc = device.create_command_encoder("copy-ms");
    {
        // No resolve target and no Discard in this pass: the copy that follows reads the samples
        // themselves, so they have to be stored.
        auto pass = enc.begin_render_pass(
            {.label = "copy-ms-draw", .color_attachments = {{.view = drawn_view, .clear_value = {0, 0, 0, 1}}}});
        pass.set_pipeline(*pipeline);
        pass.draw(3);
    }
    // Recorded between the two passes, after the drawing has ended and before the other texture is
    // loaded.
    enc.copy_texture_to_texture({.texture = drawn}, {.texture = copied}, {16, 16, 1});
    {
        // Load is what brings the copied samples into this pass; a clear would replace them with
        // one flat colour. Nothing is drawn, so the resolved image can only come from the copy.
        auto pass = enc.begin_render_pass({.label = "copy-ms-resolve",
                                           .color_attachments = {{.view = copied_view,
                                                                  .resolve_target = resolved_view,
                                                                  .load_op = LoadOp::Load}}});
    }
    auto done = headless().queue.submit(enc.finish().value());
    ASSERT_TRUE(done) << done.error().to_string();
    const Image img = read_texture(device, headless().queue, resolved).value();
    EXPECT_TRUE(near(pixel(img, 0, 15), {255, 255, 255, 255}));  // bottom-left: covered
    EXPECT_TRUE(near(pixel(img, 15, 0), {0, 0, 0, 255}));        // top-right: not covered
    int partial = 0;  // the diagonal's partly covered pixels: only samples give them a grey
    for (uint32_t i = 0; i < 16; ++i) {
        // Four black or white samples average to about 64, 128 or 191 where the edge cuts a pixel.
        // Had the copy kept one sample per pixel, each value would be 0 or 255 and none would
        // count.
        const int v = pixel(img, i, i)[0];
        partial += v > 20 && v < 235;
    }
    EXPECT_GT(partial, 8);
    device.release(*pipeline);
    device.release(pl);
    device.release(shader);
    for (auto v : {drawn_view, copied_view, resolved_view}) device.release(v);
    for (auto t : {drawn, copied, resolved}) device.release(t);
}

// Each case breaks a single rule and keeps the others, so the error text can be tied to that rule.
TEST(TextureCopy, CopiesTheTexturesCannotTakeFail) {
    struct Case {
        const char* what;
        TextureFormat src_format, dst_format;
        TextureUsage src_usage, dst_usage;
        Origin3d dst_origin;
        Extent3d size;
        // A part of the expected error text. It is searched for as a substring, so the wording
        // around it may change.
        const char* message;
    };
    constexpr TextureFormat RGBA = TextureFormat::Rgba8Unorm;
    constexpr TextureFormat DEPTH = TextureFormat::Depth32Float;
    // The textures are all 4×4 and the source origin stays at zero. In the fourth case a width of
    // 4 starting at x = 2 reaches 6, past the edge at 4; in the last, 2×4 is only half of the
    // depth texture.
    const Case cases[] = {
        {"formats differ", RGBA, TextureFormat::Bgra8Unorm, COPY_BOTH, COPY_BOTH, {}, {4, 4, 1}, "formats differ"},
        {"source without CopySrc", RGBA, RGBA, TextureUsage::CopyDst, COPY_BOTH, {}, {4, 4, 1}, "CopySrc"},
        {"destination without CopyDst", RGBA, RGBA, COPY_BOTH, TextureUsage::CopySrc, {}, {4, 4, 1}, "CopyDst"},
        {"region leaves the destination", RGBA, RGBA, COPY_BOTH, COPY_BOTH, {2, 0, 0}, {4, 4, 1}, "leaves"},
        {"part of a depth texture", DEPTH, DEPTH, COPY_BOTH, COPY_BOTH, {}, {2, 4, 1}, "whole"},
    };
    Device& device = headless().device;
    for (const Case& c : cases) {
        const Texture src = copy_test_texture("bad-src", 4, 4, c.src_format, c.src_usage);
        const Texture dst = copy_test_texture("bad-dst", 4, 4, c.dst_format, c.dst_usage);
        auto done = submit_copy({.texture = src}, {.texture = dst, .origin = c.dst_origin}, c.size);
        // Stops the test if the copy went through, since there would be no error to read on the
        // next line.
        ASSERT_FALSE(done) << c.what;
        EXPECT_NE(done.error().to_string().find(c.message), std::string::npos) << c.what << ": " << done.error().to_string();
        device.release(src);
        device.release(dst);
    }
}

}  // namespace
}  // namespace vesk::gpu::test
