// Sampling through the layer: comparison sampler on a 2-layer depth array, 3-D textures and
// 2-D array textures with mip levels written level by level.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "gpu/support.h"

namespace vesk::gpu::test {
namespace {

// Renders a W×1 strip with a full-screen triangle; the fragment shader picks its case by column.
struct StripFixture : ::testing::Test {
    Device& device = headless().device;
    Queue& queue = headless().queue;
    // Release actions in order of creation, filled by keep() and run by the destructor.
    std::vector<std::function<void()>> cleanup;

    // Runs back to front so that dependents go first, for example a pipeline before its layout. As
    // a destructor it also runs when an ASSERT has left the test early, so tests here need no
    // release calls of their own.
    ~StripFixture() override {
        for (auto it = cleanup.rbegin(); it != cleanup.rend(); ++it) (*it)();
    }

    // Unwraps a result and schedules the release of its handle. A failure marks the test as failed
    // but returns a default handle and schedules nothing. It uses EXPECT because gtest's fatal
    // ASSERT macros work only in functions returning void.
    template <class H>
    H keep(Result<H> r) {
        EXPECT_TRUE(r) << (r ? "" : r.error().to_string());
        if (!r) return H{};
        H h = *r;
        // The handle is captured by value because h is a local. Capturing this is fine, since the
        // action runs inside the fixture's own destructor, while the device reference still
        // exists.
        cleanup.push_back([this, h] { device.release(h); });
        return h;
    }

    // Draws one column per case and reads the strip back. The code must contain both stages, and
    // the group is bound at index 0. If the read-back fails the caller gets a default Image, which
    // is why callers assert the width before they look at pixels.
    Image draw_strip(uint32_t width, const std::string& code, BindGroupLayout layout, BindGroup group) {
        auto target = keep(device.create_texture({.label = "strip",
                                                  .size = {width, 1, 1},
                                                  .format = TextureFormat::Rgba8Unorm,
                                                  .usage = TextureUsage::RenderAttachment | TextureUsage::CopySrc}));
        auto view = keep(device.create_view(target));
        auto shader = keep(device.create_shader_module({.label = "strip-shader", .code = code}));
        auto pl = keep(device.create_pipeline_layout({.label = "strip-pl", .bind_group_layouts = {layout}}));
        auto pipeline = keep(device.create_render_pipeline(
            {.label = "strip-pipeline",
             .layout = pl,
             .vertex = {.module = shader},
             .fragment = FragmentState{.module = shader, .targets = {{.format = TextureFormat::Rgba8Unorm}}}}));
        auto enc = device.create_command_encoder("strip");
        {
            auto pass = enc.begin_render_pass({.label = "strip-pass", .color_attachments = {{.view = view}}});
            pass.set_pipeline(pipeline);
            pass.set_bind_group(0, group);
            // Three vertices without a vertex buffer: FULL_SCREEN picks each corner by
            // gl_VertexID. Pixel centres lie at column + 0.5, so int(gl_FragCoord.x) in the
            // fragment code gives the column number.
            pass.draw(3);
        }
        auto done = queue.submit(enc.finish().value());
        // Not fatal, since this function returns a value; the read-back below is still attempted
        // after a failed submit.
        EXPECT_TRUE(done) << (done ? "" : done.error().to_string());
        return read_texture(device, queue, target).value_or(Image{});
    }
};

// Each test appends its fragment stage to this vertex stage. The corners (-1,-1), (3,-1) and
// (-1,3) make a triangle whose long edge passes through (1,1), so it covers the whole clip square
// and leaves no column unshaded.
constexpr const char* FULL_SCREEN = R"(
#ifdef VESK_VERTEX
void vs_main() {
    const vec2 p[3] = vec2[3](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
    gl_Position = vec4(p[gl_VertexID], 0.0, 1.0);
}
#endif
)";

TEST_F(StripFixture, ComparisonSamplerOnDepthArrayGivesLitAndShadowed) {
    // Layer 0 holds depth 0.25, layer 1 depth 0.75, each cleared through a one-layer view.
    auto shadow = keep(device.create_texture(
        {.label = "shadow-array",
         .size = {4, 4, 2},
         .format = TextureFormat::Depth32Float,
         .usage = TextureUsage::RenderAttachment | TextureUsage::TextureBinding}));
    auto enc = device.create_command_encoder("shadow-clear");
    // Each round records a pass with no draws, where the clear value alone fills the layer. The
    // view is handed to keep(), so it outlives the loop and is still there when the encoder is
    // submitted.
    for (uint32_t layer : {0u, 1u}) {
        auto v = keep(device.create_view(shadow, {.label = "shadow-layer",
                                                  .dimension = TextureViewDimension::D2,
                                                  .base_array_layer = layer,
                                                  .array_layer_count = 1}));
        auto pass = enc.begin_render_pass(
            {.label = "shadow-layer-pass",
             .depth_stencil_attachment = RenderPassDepthAttachment{.view = v,
                                                                   .depth_clear_value = layer == 0 ? 0.25f : 0.75f}});
    }
    // The clears go to the queue before draw_strip submits its own encoder, so the sampling pass
    // finds both depths in place.
    ASSERT_TRUE(queue.submit(enc.finish().value()));

    // Sampling needs both layers in one view, unlike the one-layer D2 views used for clearing.
    auto array_view = keep(device.create_view(shadow, {.dimension = TextureViewDimension::D2Array}));
    // LessEqual yields 1 when the reference is at most the stored depth. Linear filtering blends
    // comparison results, but every texel of a layer has the same depth, so the outcome stays
    // exactly 0 or 1.
    auto cmp = keep(device.create_sampler({.label = "shadow-cmp",
                                           .mag_filter = FilterMode::Linear,
                                           .min_filter = FilterMode::Linear,
                                           .compare = CompareFunction::LessEqual}));
    // The GLSL knows only a combined sampler2DArrayShadow at binding 0. The separate sampler at
    // binding 1 has no counterpart in the shader and has to be joined to the texture outside it.
    auto layout = keep(device.create_bind_group_layout(
        {.label = "shadow-bl",
         .entries = {{.binding = 0, .visibility = ShaderStage::Fragment, .type = BindingType::Texture,
                      .sample_type = TextureSampleType::Depth, .view_dimension = TextureViewDimension::D2Array},
                     {.binding = 1, .visibility = ShaderStage::Fragment, .type = BindingType::ComparisonSampler}}}));
    auto group = keep(device.create_bind_group(
        {.label = "shadow-bg", .layout = layout, .entries = {{0, array_view}, {1, cmp}}}));
    // For an array shadow sampler the coordinate is (u, v, layer, reference), so c.x picks the
    // layer and c.y is the depth compared.
    std::string code = std::string(FULL_SCREEN) + R"(
layout(binding = 0) uniform sampler2DArrayShadow shadow_map;
#ifdef VESK_FRAGMENT
layout(location = 0) out vec4 o;
void fs_main() {
    // (layer, reference depth) per column; lit when reference <= stored depth.
    const vec2 cases[4] = vec2[4](vec2(0.0, 0.2), vec2(0.0, 0.5), vec2(1.0, 0.5), vec2(1.0, 0.9));
    vec2 c = cases[int(gl_FragCoord.x)];
    float lit = texture(shadow_map, vec4(0.5, 0.5, c.x, c.y));
    o = vec4(lit, 0.0, 0.0, 1.0);
}
#endif
)";
    Image img = draw_strip(4, code, layout, group);
    ASSERT_EQ(img.width, 4u);
    // By column: 0.2 <= 0.25 lit, 0.5 > 0.25 dark, 0.5 <= 0.75 lit, 0.9 > 0.75 dark. Columns 1 and
    // 2 share the reference 0.5, so they differ only if the layer is really selected.
    const int want[4] = {255, 0, 255, 0};
    for (uint32_t x = 0; x < 4; ++x) EXPECT_NEAR(pixel(img, x, 0)[0], want[x], 1) << "column " << x;
}

// Distinct colours for up to 14 texels, every channel inside 0..255.
Rgba texel_colour(uint32_t i) { return {int(17 * i + 10), int(250 - 15 * i), int((i * 67) % 256), 255}; }

TEST_F(StripFixture, VolumeAndArrayTexturesSampleTheirWrittenTexels) {
    // 3-D: 2×2×2 texels, each its own colour, written as one level.
    auto volume = keep(device.create_texture({.label = "volume",
                                              .size = {2, 2, 2},
                                              .dimension = TextureDimension::D3,
                                              .format = TextureFormat::Rgba8Unorm,
                                              .usage = TextureUsage::TextureBinding | TextureUsage::CopyDst}));
    std::vector<uint8_t> vol_bytes;
    // Bytes go in with x running fastest, then y, then z, the order the shader undoes. Texel 5 is
    // x = 1, y = 0, z = 1 and is sampled at (0.75, 0.25, 0.75).
    for (uint32_t i = 0; i < 8; ++i)
        for (int c : texel_colour(i)) vol_bytes.push_back(uint8_t(c));
    // Both slices go in one write: for a 3-D texture the third extent is depth.
    ASSERT_TRUE(queue.write_texture({.texture = volume}, std::as_bytes(std::span(vol_bytes)), {}, {2, 2, 2}));

    // 2-D array: 4×4, three layers, two mip levels; every (layer, level) one colour.
    auto array = keep(device.create_texture({.label = "layers",
                                             .size = {4, 4, 3},
                                             .mip_level_count = 2,
                                             .format = TextureFormat::Rgba8Unorm,
                                             .usage = TextureUsage::TextureBinding | TextureUsage::CopyDst}));
    for (uint32_t level = 0; level < 2; ++level) {
        // Level 0 is 4 texels wide and level 1 is 2; the write extent has to be that of the level,
        // not of the base texture.
        uint32_t side = 4 >> level;
        for (uint32_t layer = 0; layer < 3; ++layer) {
            // Colours 0 to 7 belong to the volume, so the array takes 8 to 13. The formula mirrors
            // the shader: column 11 gives k = 3, hence layer 1 and level 1, and 8 + 1 × 2 + 1 is
            // 11 again.
            Rgba c = texel_colour(8 + layer * 2 + level);
            std::vector<uint8_t> bytes;
            for (uint32_t t = 0; t < side * side; ++t)
                for (int ch : c) bytes.push_back(uint8_t(ch));
            // For an array texture the z of the origin chooses the layer, and an extent of 1 keeps
            // the write to that layer.
            auto ok = queue.write_texture({.texture = array, .mip_level = level, .origin = {0, 0, layer}},
                                          std::as_bytes(std::span(bytes)), {}, {side, side, 1});
            // The streamed text is evaluated only when the assertion fails, so error() is not
            // called on a good result.
            ASSERT_TRUE(ok) << ok.error().to_string();
        }
    }
    // The expected colours do not hang on the filter mode: volume samples hit texel centres, and
    // each array level is a single colour read at a whole level number.
    auto nearest = keep(device.create_sampler({.label = "nearest"}));
    auto layout = keep(device.create_bind_group_layout(
        {.label = "tex-bl",
         .entries = {{.binding = 0, .visibility = ShaderStage::Fragment, .type = BindingType::Texture,
                      .view_dimension = TextureViewDimension::D3},
                     {.binding = 1, .visibility = ShaderStage::Fragment, .type = BindingType::Texture,
                      .view_dimension = TextureViewDimension::D2Array},
                     {.binding = 2, .visibility = ShaderStage::Fragment, .type = BindingType::FilteringSampler}}}));
    // One sampler entry serves both textures. The inner keep() calls run before the outer one, so
    // the views are registered ahead of the group and released after it.
    auto group = keep(device.create_bind_group({.label = "tex-bg",
                                                .layout = layout,
                                                .entries = {{0, keep(device.create_view(volume))},
                                                            {1, keep(device.create_view(array))},
                                                            {2, nearest}}}));
    std::string code = std::string(FULL_SCREEN) + R"(
layout(binding = 0) uniform sampler3D volume;
layout(binding = 1) uniform sampler2DArray layers;
#ifdef VESK_FRAGMENT
layout(location = 0) out vec4 o;
void fs_main() {
    int i = int(gl_FragCoord.x);
    if (i < 8) {
        // Texel i sits at x = i % 2, y = (i / 2) % 2, z = i / 4.
        vec3 at = (vec3(i % 2, (i / 2) % 2, i / 4) + 0.5) / 2.0;
        o = texture(volume, at);
    } else {
        int k = i - 8;
        o = textureLod(layers, vec3(0.5, 0.5, float(k / 2)), float(k % 2));
    }
}
#endif
)";
    // Eight volume texels plus three layers of two levels make 14 columns, and the column number
    // is also the index of the expected colour.
    Image img = draw_strip(14, code, layout, group);
    ASSERT_EQ(img.width, 14u);
    for (uint32_t i = 0; i < 14; ++i)
        EXPECT_TRUE(near(pixel(img, i, 0), texel_colour(i)))
            << "case " << i << ": " << ::testing::PrintToString(pixel(img, i, 0)) << " want "
            << ::testing::PrintToString(texel_colour(i));
}

// Group g, binding b is GL binding point g × 16 + b; groups beyond the first must land there.
TEST_F(StripFixture, BindingPointsFollowTheGroupRule) {
    auto uniform_layout = [&](uint32_t binding) {
        return keep(device.create_bind_group_layout(
            {.label = "rule-bl",
             .entries = {{.binding = binding, .visibility = ShaderStage::Fragment, .type = BindingType::UniformBuffer}}}));
    };
    // Binding 2 in group 0 stays at point 2, while binding 0 in group 1 must move to point 16.
    // Ignoring the group would leave the second block at point 0.
    auto l0 = uniform_layout(2);
    auto l1 = uniform_layout(0);
    // The entries are listed as 4 then 3, while the group below gives 3 then 4, so they must be
    // matched by binding number and not by position. The texture lands at 2 × 16 + 3 = 35.
    auto l2 = keep(device.create_bind_group_layout(
        {.label = "rule-tex-bl",
         .entries = {{.binding = 4, .visibility = ShaderStage::Fragment, .type = BindingType::FilteringSampler},
                     {.binding = 3, .visibility = ShaderStage::Fragment, .type = BindingType::Texture}}}));
    // Only one of the two values is read by the shader; the other is a decoy that shows up if the
    // wrong buffer is bound.
    auto make_uniform = [&](float x, float y) {
        const std::array<float, 4> v = {x, y, 0, 0};
        auto b = keep(device.create_buffer({.label = "rule-u", .size = 16, .usage = BufferUsage::Uniform | BufferUsage::CopyDst}));
        EXPECT_TRUE(queue.write_buffer(b, 0, bytes_of(v)));
        return b;
    };
    auto tex = keep(device.create_texture({.label = "rule-tex", .size = {1, 1, 1}, .format = TextureFormat::Rgba8Unorm,
                                           .usage = TextureUsage::TextureBinding | TextureUsage::CopyDst}));
    const std::array<uint8_t, 4> texel = {0, 0, 204, 255};
    ASSERT_TRUE(queue.write_texture({.texture = tex}, bytes_of(texel), {}, {1, 1, 1}));
    // The shader reads x = 0.2 from this buffer and y = 0.6 from the next. If the two were
    // swapped, both channels would read 0.9 instead, about 230 of 255.
    auto g0 = keep(device.create_bind_group({.label = "rule-g0", .layout = l0, .entries = {{2, BufferBinding{make_uniform(0.2f, 0.9f)}}}}));
    auto g1 = keep(device.create_bind_group({.label = "rule-g1", .layout = l1, .entries = {{0, BufferBinding{make_uniform(0.9f, 0.6f)}}}}));
    auto g2 = keep(device.create_bind_group({.label = "rule-g2", .layout = l2,
                                             .entries = {{3, keep(device.create_view(tex))},
                                                         {4, keep(device.create_sampler({.label = "rule-smp"}))}}}));
    // The shader states final GL points, so it agrees with the layouts only if the layer applies
    // the same arithmetic.
    std::string code = std::string(FULL_SCREEN) + R"(
layout(std140, binding = 2) uniform First { vec4 v; } first;     // group 0, binding 2
layout(std140, binding = 16) uniform Second { vec4 v; } second;  // group 1, binding 0
layout(binding = 35) uniform sampler2D third;                    // group 2, binding 3
#ifdef VESK_FRAGMENT
layout(location = 0) out vec4 o;
void fs_main() { o = vec4(first.v.x, second.v.y, texture(third, vec2(0.5)).b, 1.0); }
#endif
)";
    // The draw is written out here because draw_strip binds a single group and this test needs
    // three.
    auto target = keep(device.create_texture({.label = "rule-target", .size = {1, 1, 1}, .format = TextureFormat::Rgba8Unorm,
                                              .usage = TextureUsage::RenderAttachment | TextureUsage::CopySrc}));
    auto shader = keep(device.create_shader_module({.label = "rule-shader", .code = code}));
    // Position in this list is the group number, so l0, l1 and l2 become groups 0, 1 and 2.
    auto pl = keep(device.create_pipeline_layout({.label = "rule-pl", .bind_group_layouts = {l0, l1, l2}}));
    auto pipeline = keep(device.create_render_pipeline(
        {.label = "rule-pipeline", .layout = pl, .vertex = {.module = shader},
         .fragment = FragmentState{.module = shader, .targets = {{.format = TextureFormat::Rgba8Unorm}}}}));
    auto enc = device.create_command_encoder("rule");
    {
        auto pass = enc.begin_render_pass({.label = "rule-pass", .color_attachments = {{.view = keep(device.create_view(target))}}});
        pass.set_pipeline(pipeline);
        // The groups are set as 2, 0, 1 on purpose of the check: the index has to decide where a
        // group lands, not the order of the calls.
        pass.set_bind_group(2, g2);
        pass.set_bind_group(0, g0);
        pass.set_bind_group(1, g1);
        pass.draw(3);
    }
    auto done = queue.submit(enc.finish().value());
    ASSERT_TRUE(done) << done.error().to_string();
    Image img = read_texture(device, queue, target).value();
    // The stored values scale to 0.2 × 255 = 51 and 0.6 × 255 = 153, and the blue byte 204 comes
    // through from the texel, so each channel vouches for one group.
    EXPECT_TRUE(near(pixel(img, 0, 0), {51, 153, 204, 255})) << ::testing::PrintToString(pixel(img, 0, 0));
}

}  // namespace
}  // namespace vesk::gpu::test
