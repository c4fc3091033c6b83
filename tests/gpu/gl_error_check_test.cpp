// GL errors raised inside a pass: looked at once per pass, or after every command with
// VESK_GPU_DEBUG set; either way the error names the command buffer, the pass, the command
// and the pipeline it ran with.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/env.h"
#include "support.h"

namespace vesk::gpu::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The smallest shader that can draw: gl_Position is a constant, so a pipeline with it needs no
// vertex buffer and no bind group. The fixture pairs it with an empty pipeline layout for the
// draws that must succeed.
constexpr const char* POINT = R"(
#ifdef VESK_VERTEX
void vs_main() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }
#endif
#ifdef VESK_FRAGMENT
layout(location = 0) out vec4 o;
void fs_main() { o = vec4(1.0); }
#endif
)";

// Two sampler uniforms of different types on one texture unit: the layer's pipeline checks
// let it through (each sits at a texture binding), the driver refuses every draw with it.
constexpr const char* SAMPLER_CLASH = R"(
layout(binding = 0) uniform sampler2D flat_image;
layout(binding = 0) uniform sampler3D volume_image;
#ifdef VESK_VERTEX
void vs_main() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }
#endif
#ifdef VESK_FRAGMENT
layout(location = 0) out vec4 o;
void fs_main() { o = texture(flat_image, vec2(0.5)) + texture(volume_image, vec3(0.5)); }
#endif
)";

// Holds two pipelines that write to the same kind of target and differ in label, layout and
// shader: plain draws, clash is refused by the driver at draw time. The views, sampler, layout and
// group exist so that clash gets everything its pipeline layout asks for, which leaves the sampler
// types as the cause of the error.
struct GlErrorFixture : ::testing::Test {
    Device& device = headless().device;
    Queue& queue = headless().queue;
    Texture target, image;
    TextureView target_view, image_view;
    Sampler sampler;
    BindGroupLayout layout;
    PipelineLayout plain_pl, clash_pl;
    ShaderModule plain_shader, clash_shader;
    RenderPipeline plain, clash;
    BindGroup group;

    // PointList makes one vertex a whole primitive, so draw(1) is enough. A failed creation is
    // recorded as a test failure and gives back a default handle, so SetUp runs on instead of
    // throwing.
    RenderPipeline pipeline(const char* label, PipelineLayout pl, ShaderModule shader) {
        auto p = device.create_render_pipeline(
            {.label = label,
             .layout = pl,
             .vertex = {.module = shader},
             .primitive = {.topology = PrimitiveTopology::PointList},
             .fragment = FragmentState{.module = shader, .targets = {{.format = TextureFormat::Rgba8Unorm}}}});
        EXPECT_TRUE(p) << p.error().to_string();
        return p.value_or(RenderPipeline{});
    }

    void SetUp() override {
        target = device.create_texture({.label = "gl-error-target",
                                        .size = {4, 4, 1},
                                        .format = TextureFormat::Rgba8Unorm,
                                        .usage = TextureUsage::RenderAttachment}).value();
        target_view = device.create_view(target).value();
        image = device.create_texture({.label = "gl-error-image",
                                       .size = {4, 4, 1},
                                       .format = TextureFormat::Rgba8Unorm,
                                       .usage = TextureUsage::TextureBinding}).value();
        image_view = device.create_view(image).value();
        sampler = device.create_sampler({.label = "gl-error-smp"}).value();
        layout = device.create_bind_group_layout(
            {.label = "gl-error-bl",
             .entries = {{.binding = 0, .visibility = ShaderStage::Fragment, .type = BindingType::Texture},
                         {.binding = 1, .visibility = ShaderStage::Fragment, .type = BindingType::NonFilteringSampler}}})
                     .value();
        // Made after the view and the sampler because its entries name their handles. The binding
        // numbers 0 and 1 have to match the layout's entries.
        group = device.create_bind_group(
            {.label = "gl-error-bg", .layout = layout, .entries = {{0, image_view}, {1, sampler}}}).value();
        plain_pl = device.create_pipeline_layout({.label = "plain-pl"}).value();
        clash_pl = device.create_pipeline_layout({.label = "clash-pl", .bind_group_layouts = {layout}}).value();
        plain_shader = device.create_shader_module({.label = "plain-shader", .code = POINT}).value();
        clash_shader = device.create_shader_module({.label = "clash-shader", .code = SAMPLER_CLASH}).value();
        plain = pipeline("plain-pipeline", plain_pl, plain_shader);
        clash = pipeline("clash-pipeline", clash_pl, clash_shader);
    }

    // Users go before what they use: pipelines before their shaders and layouts, the group before
    // its layout, sampler and view, and each view before its texture. The device is a reference
    // from headless(), so the objects are given back by hand.
    void TearDown() override {
        device.release(clash);
        device.release(plain);
        device.release(clash_shader);
        device.release(plain_shader);
        device.release(clash_pl);
        device.release(plain_pl);
        device.release(group);
        device.release(layout);
        device.release(sampler);
        device.release(image_view);
        device.release(image);
        device.release(target_view);
        device.release(target);
    }

    // Good draws, and between them (with_clash) one draw the driver refuses.
    Result<void> frame(bool with_clash) {
        auto enc = device.create_command_encoder("clash-frame");
        {
            // The inner block ends the pass object's life before enc.finish() is called below.
            auto pass = enc.begin_render_pass({.label = "clash-pass", .color_attachments = {{.view = target_view}}});
            pass.set_pipeline(plain);
            pass.draw(1);
            if (with_clash) {
                pass.set_pipeline(clash);
                pass.set_bind_group(0, group);
                pass.draw(1);
            }
            // Going back to plain makes it the last pipeline set in the pass. With one check per
            // pass, an error that named whichever pipeline is current at the end would name plain,
            // and the test would catch it.
            pass.set_pipeline(plain);
            pass.draw(1);
        }
        return queue.submit(enc.finish().value());
    }
};

TEST_F(GlErrorFixture, ADrawTheDriverRefusesIsNamedWithItsPassAndPipeline) {
    // The override lives for one turn of the loop, so the refused frame and the good frame after
    // it run under the same setting.
    for (bool each_command : {false, true}) {
        env::Override debug("VESK_GPU_DEBUG", each_command ? std::optional<std::string>("1") : std::nullopt);
        auto r = frame(true);
        ASSERT_FALSE(r) << "checked after each command: " << each_command;
        const std::string text = r.error().to_string();
        // One unbroken substring, so the order from command buffer down to GL error is tested too.
        // The labels come from frame() and SetUp(): a label changed there has to change here.
        EXPECT_THAT(text, HasSubstr("command buffer 'clash-frame': render pass 'clash-pass': RenderPass::draw "
                                    "(pipeline 'clash-pipeline'): GL_INVALID_OPERATION"))
            << text;
        // Plain draws stand before and after the refused one, so blame put on either neighbour
        // shows up here.
        EXPECT_THAT(text, Not(HasSubstr("plain-pipeline"))) << text;
        // The refused frame left nothing behind: the next one runs clean.
        EXPECT_TRUE(frame(false)) << "checked after each command: " << each_command;
    }
}

}  // namespace
}  // namespace vesk::gpu::test
