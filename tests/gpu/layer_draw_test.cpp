// The layer draws known images: uniform block, instanced vertex buffer, depth test, alpha
// blending, read back through a texture-to-buffer copy.

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "gpu/support.h"

namespace vesk::gpu::test {
namespace {

// Side of the square target. With 64 pixels no pixel centre falls on an edge of the quads: NDC 0
// lies between pixels 31 and 32, and y = 0.5 between row 15 (centre 0.515625) and row 16 (centre
// 0.484375). expected() can therefore use plain comparisons.
constexpr uint32_t SIZE = 64;

// Instanced quads: per-vertex corner (0..1), per-instance rectangle in NDC, depth and colour;
// the uniform block tints every colour.
constexpr const char* QUAD_SHADER = R"(// Instanced quads for the layer's drawing test.
layout(std140, binding = 0) uniform Params {
    vec4 tint;
} params;

#ifdef VESK_VERTEX
layout(location = 0) in vec2 corner;
layout(location = 1) in vec4 rect;   // x0, y0, x1, y1 in NDC
layout(location = 2) in float depth;
layout(location = 3) in vec4 colour;
layout(location = 0) out vec4 v_colour;
void vs_main() {
    gl_Position = vec4(mix(rect.xy, rect.zw, corner), depth, 1.0);
    v_colour = colour * params.tint;
}
#endif

#ifdef VESK_FRAGMENT
layout(location = 0) in vec4 v_colour;
layout(location = 0) out vec4 out_colour;
void fs_main() {
    out_colour = v_colour;
}
#endif
)";

// One element of the second vertex buffer, read by the GPU byte for byte. Nine floats without
// padding put rect at 0, depth at 16 and colour at 20, with a stride of 36. The pipeline's
// attributes repeat these offsets, so a field moved here has to move there too.
struct Instance {
    float rect[4];
    float depth;
    float colour[4];
};

// Colour and depth targets of the same size, made afresh for each test, and the image the quad
// test expects, worked out on the CPU without the layer.
struct DrawFixture : ::testing::Test {
    Device& device = headless().device;
    Queue& queue = headless().queue;

    Texture colour_tex;
    TextureView colour_view;
    Texture depth_tex;
    TextureView depth_view;

    void SetUp() override {
        // CopySrc is there for the read back through read_texture(); the depth texture is not read
        // and does without it.
        colour_tex = device.create_texture({.label = "draw-colour",
                                            .size = {SIZE, SIZE, 1},
                                            .format = TextureFormat::Rgba8Unorm,
                                            .usage = TextureUsage::RenderAttachment | TextureUsage::CopySrc})
                         .value();
        colour_view = device.create_view(colour_tex).value();
        depth_tex = device.create_texture({.label = "draw-depth",
                                           .size = {SIZE, SIZE, 1},
                                           .format = TextureFormat::Depth32Float,
                                           .usage = TextureUsage::RenderAttachment})
                        .value();
        depth_view = device.create_view(depth_tex).value();
    }

    void TearDown() override {
        device.release(colour_view);
        device.release(colour_tex);
        device.release(depth_view);
        device.release(depth_tex);
    }

    // Expected colour at the centre of pixel (x, y): NDC y grows upward, row 0 is the top.
    static Rgba expected(uint32_t x, uint32_t y) {
        float nx = (float(x) + 0.5f) / (SIZE / 2.0f) - 1.0f;
        float ny = 1.0f - (float(y) + 0.5f) / (SIZE / 2.0f);
        // Starts as the clear colour, which is what the bottom-left stays outside the blue band.
        // The steps follow the order of the instances, with blue last because it blends over what
        // is there. Pixel (10, 20) has nx = -0.671875 and ny = 0.359375: red, then half blue over
        // it gives (0.5, 0, 0.5, 1), so (128, 0, 128, 255). Pixel (40, 32) is tinted green under
        // blue: (0, 0.25, 0.5, 1), so (0, 64, 128, 255).
        float c[4] = {0, 0, 0, 1};
        if (nx < 0 && ny > 0) c[0] = 1;                  // red, top-left
        if (nx > 0) c[0] = 0, c[1] = 0.5f, c[2] = 0;      // green tinted to half, right half
        if (ny > -0.5f && ny < 0.5f) {                    // blue at alpha 0.5 over the rest
            for (int i = 0; i < 3; ++i) c[i] = c[i] * 0.5f + (i == 2 ? 0.5f : 0.0f);
            c[3] = 0.5f + c[3] * 0.5f;
        }
        // Adding 0.5 before the cut to int rounds to the nearest step: 0.5 * 255 + 0.5 is 128.
        return {int(c[0] * 255 + 0.5f), int(c[1] * 255 + 0.5f), int(c[2] * 255 + 0.5f), int(c[3] * 255 + 0.5f)};
    }
};

// Puts the parts together in one picture: a broken tint, instance step, depth test or blend each
// changes pixels that expected() works out separately. The whole target is compared, once for a
// single draw and once for the same instances split over two.
TEST_F(DrawFixture, InstancedDepthTestedBlendedQuadsGiveTheKnownImage) {
    auto shader = device.create_shader_module({.label = "quad-shader", .code = QUAD_SHADER});
    ASSERT_TRUE(shader) << shader.error().to_string();
    // Visible to the vertex stage alone, since vs_main applies the tint and the fragment stage
    // just passes the colour on.
    auto bgl = device.create_bind_group_layout(
        {.label = "quad-bl",
         .entries = {{.binding = 0, .visibility = ShaderStage::Vertex, .type = BindingType::UniformBuffer}}});
    ASSERT_TRUE(bgl);
    auto pl = device.create_pipeline_layout({.label = "quad-pl", .bind_group_layouts = {*bgl}});
    ASSERT_TRUE(pl);
    // Buffer 0 advances per vertex (two floats, 8 bytes), buffer 1 per instance. The last number
    // of each attribute is the shader location: 0 for corner, then 1, 2 and 3 for rect, depth and
    // colour.
    auto pipeline = device.create_render_pipeline({
        .label = "quad-pipeline",
        .layout = *pl,
        .vertex = {.module = *shader,
                   .entry_point = "vs_main",
                   .buffers = {{.array_stride = 8,
                                .step_mode = VertexStepMode::Vertex,
                                .attributes = {{VertexFormat::Float32x2, 0, 0}}},
                               {.array_stride = sizeof(Instance),
                                .step_mode = VertexStepMode::Instance,
                                .attributes = {{VertexFormat::Float32x4, 0, 1},
                                               {VertexFormat::Float32, 16, 2},
                                               {VertexFormat::Float32x4, 20, 3}}}}},
        .depth_stencil = DepthStencilState{.format = TextureFormat::Depth32Float,
                                           .depth_write_enabled = true,
                                           .depth_compare = CompareFunction::Less},
        .fragment = FragmentState{.module = *shader,
                                  .entry_point = "fs_main",
                                  .targets = {{.format = TextureFormat::Rgba8Unorm,
                                               .blend = BlendState::alpha_blending()}}},
    });
    ASSERT_TRUE(pipeline) << pipeline.error().to_string();

    // Two triangles that make up the unit square. The vertex shader stretches it over each
    // rectangle: corner (1, 0) with rect (0, -1, 1, 1) becomes (1, -1).
    const std::array<float, 12> corners = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
    // The order matters: blue comes after red and green so that they are there to blend with, and
    // white comes after red so that its depth of 0.75 fails the Less test against 0.5.
    const std::array<Instance, 4> instances = {{
        {{-1, 0, 0, 1}, 0.5f, {1, 0, 0, 1}},         // red, top-left quadrant
        {{0, -1, 1, 1}, 0.5f, {0, 1, 0, 1}},         // green, right half
        {{-1, -0.5f, 1, 0.5f}, 0.25f, {0, 0, 1, 0.5f}},  // blue, half transparent, in front
        {{-1, 0.5f, 0, 1}, 0.75f, {1, 1, 1, 1}},     // white, behind the red: hidden
    }};
    // Halves green and leaves the rest, so the green quad comes out at 0.5 while red and blue stay
    // as given. A tint that did not arrive would show across the right half.
    const std::array<float, 4> tint = {1.0f, 0.5f, 1.0f, 1.0f};
    auto vb = device.create_buffer_init({.label = "quad-v", .usage = BufferUsage::Vertex}, bytes_of(corners));
    auto ib = device.create_buffer_init({.label = "quad-inst", .usage = BufferUsage::Vertex}, bytes_of(instances));
    auto ub = device.create_buffer({.label = "quad-u", .size = 16, .usage = BufferUsage::Uniform | BufferUsage::CopyDst});
    ASSERT_TRUE(vb && ib && ub);
    ASSERT_TRUE(queue.write_buffer(*ub, 0, bytes_of(tint)));
    auto group = device.create_bind_group(
        {.label = "quad-bg", .layout = *bgl, .entries = {{.binding = 0, .resource = BufferBinding{*ub}}}});
    ASSERT_TRUE(group) << group.error().to_string();

    // In one draw, and in two with the pass handed to the device in between: the same image.
    for (const bool flushed : {false, true}) {
        SCOPED_TRACE(flushed ? "flushed between two draws" : "one draw");
        auto enc = device.create_command_encoder("quad-encoder");
        {
            // Both attachments are cleared in each turn. Without the depth clear to 1, the second
            // turn would meet the depths of the first, and equal values fail a Less test.
            auto pass = enc.begin_render_pass(
                {.label = "quad-pass",
                 .color_attachments = {{.view = colour_view, .load_op = LoadOp::Clear, .clear_value = {0, 0, 0, 1}}},
                 .depth_stencil_attachment = RenderPassDepthAttachment{.view = depth_view, .depth_clear_value = 1.0f}});
            pass.set_pipeline(*pipeline);
            pass.set_bind_group(0, *group);
            pass.set_vertex_buffer(0, *vb);
            pass.set_vertex_buffer(1, *ib);
            if (flushed) {
                // Instances 0 and 1, then 2 and 3: the last argument of the second draw is the
                // first instance. Pipeline, group and vertex buffers are not set again after
                // flush(), so they have to carry over, and so does the depth that hides the white
                // quad.
                pass.draw(6, 2);
                pass.flush();
                pass.draw(6, 2, 0, 2);
            } else {
                pass.draw(6, 4);
            }
        }
        auto cmd = enc.finish();
        ASSERT_TRUE(cmd);
        auto submitted = queue.submit(*cmd);
        ASSERT_TRUE(submitted) << submitted.error().to_string();

        auto img = read_texture(device, queue, colour_tex);
        ASSERT_TRUE(img) << img.error().to_string();
        int wrong = 0;
        for (uint32_t y = 0; y < SIZE; ++y)
            for (uint32_t x = 0; x < SIZE; ++x)
                if (!near(pixel(*img, x, y), expected(x, y))) {
                    // Names the first four wrong pixels and just counts the others, so a broken
                    // image does not print thousands of lines.
                    if (++wrong < 5) ADD_FAILURE() << "pixel " << x << "," << y;
                }
        EXPECT_EQ(wrong, 0);
    }

    for (auto b : {*vb, *ib, *ub}) device.release(b);
    device.release(*group);
    device.release(*pipeline);
    device.release(*pl);
    device.release(*bgl);
    device.release(*shader);
}

// A pass must not inherit the colour mask, scissor or depth mask another pass's pipeline set.
TEST_F(DrawFixture, StateOfOnePassDoesNotReachTheNext) {
    // One triangle, built from gl_VertexID without a vertex buffer, that reaches past the target
    // on two sides and so covers it whole. The shader writes white; it is the pipeline's write
    // mask that lets red alone through.
    constexpr const char* RED_ONLY = R"(
#ifdef VESK_VERTEX
void vs_main() {
    const vec2 p[3] = vec2[3](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
    gl_Position = vec4(p[gl_VertexID], 0.9, 1.0);
}
#endif
#ifdef VESK_FRAGMENT
layout(location = 0) out vec4 o;
void fs_main() { o = vec4(1.0, 1.0, 1.0, 1.0); }
#endif
)";
    auto shader = device.create_shader_module({.label = "leak-shader", .code = RED_ONLY}).value();
    auto pl = device.create_pipeline_layout({.label = "leak-pl"}).value();
    // Sets the state that could leak: a red-only colour mask and depth writes turned off. Depth
    // compare Always lets the draw through whatever the depth texture holds.
    auto pipeline = device.create_render_pipeline({
        .label = "leak-pipeline",
        .layout = pl,
        .vertex = {.module = shader},
        .primitive = {.cull_mode = CullMode::Back},
        .depth_stencil = DepthStencilState{.format = TextureFormat::Depth32Float,
                                           .depth_write_enabled = false,
                                           .depth_compare = CompareFunction::Always},
        .fragment = FragmentState{.module = shader,
                                  .targets = {{.format = TextureFormat::Rgba8Unorm,
                                               .blend = BlendState::alpha_blending(),
                                               .write_mask = ColorWrite::Red}}},
    });
    ASSERT_TRUE(pipeline) << pipeline.error().to_string();

    auto enc = device.create_command_encoder("leak");
    {
        auto pass = enc.begin_render_pass(
            {.label = "first",
             .color_attachments = {{.view = colour_view, .clear_value = {0, 0, 0, 0}}},
             .depth_stencil_attachment = RenderPassDepthAttachment{.view = depth_view}});
        // Set after the pass has begun, so the first clear covers the whole target and this draw
        // touches a 4 by 4 corner. The second pass sets no scissor and has to get the full target.
        pass.set_scissor_rect(0, 0, 4, 4);
        pass.set_pipeline(*pipeline);
        pass.draw(3);
    }
    {
        // Clears honour the colour mask, the scissor and the depth mask in GL: all must be reset.
        auto pass = enc.begin_render_pass(
            {.label = "second",
             .color_attachments = {{.view = colour_view, .clear_value = {0, 1, 0, 1}}},
             .depth_stencil_attachment = RenderPassDepthAttachment{.view = depth_view, .depth_clear_value = 0.5f}});
        // Clear to (0, 1, 0, 1), then white at alpha 1 through the red mask gives (255, 255, 0,
        // 255). With the old colour mask still on during the clear, green would stay at the 0 of
        // the first pass; with the old scissor, pixels outside the corner would keep the first
        // clear.
        pass.set_pipeline(*pipeline);
        pass.draw(3);
    }
    ASSERT_TRUE(queue.submit(enc.finish().value()));
    // Read after both passes went through one submit, so the image shows how the second followed
    // the first within a single command buffer. Two of the points below, at x = 63 and x = 10, lie
    // outside the first pass's scissor, which ends at x = 4.
    auto img = read_texture(device, queue, colour_tex).value();
    // Second pass: cleared to green, then the red channel written inside the whole target.
    for (auto [x, y] : {std::pair{0u, 0u}, {63u, 63u}, {10u, 50u}})
        EXPECT_TRUE(near(pixel(img, x, y), {255, 255, 0, 255})) << x << "," << y;
    device.release(*pipeline);
    device.release(pl);
    device.release(shader);
}

}  // namespace
}  // namespace vesk::gpu::test
