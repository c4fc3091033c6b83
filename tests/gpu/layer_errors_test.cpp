// Errors come back as values that name the object: shader compile errors, bindings that do not
// fit the layout, copies and draws that would read or write outside their resources.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>

#include "gpu/support.h"

namespace vesk::gpu::test {
namespace {

using ::testing::HasSubstr;

// Holds references only: nothing here creates or destroys the device, so handles made by one test
// stay on it until that test releases them.
struct ErrorFixture : ::testing::Test {
    Device& device = headless().device;
    Queue& queue = headless().queue;
};

// One source serves both stages, split by the VESK_VERTEX and VESK_FRAGMENT guards. The block sits
// outside the guards, at binding 1 rather than 0, so a layout that declares binding 0 alone cannot
// match it. The position is a constant, so a draw needs no vertex buffer, and the pipelines built
// from it use PointList so that a single vertex is a whole primitive.
constexpr const char* UNIFORM_SHADER = R"(
layout(std140, binding = 1) uniform Params { vec4 colour; } params;
#ifdef VESK_VERTEX
void vs_main() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }
#endif
#ifdef VESK_FRAGMENT
layout(location = 0) out vec4 o;
void fs_main() { o = params.colour; }
#endif
)";

TEST_F(ErrorFixture, ShaderCompileErrorNamesTheModule) {
    // The undeclared identifier breaks the vertex stage only, and the source has no fragment
    // block, so the stage named in the message has to be the vertex one.
    auto m = device.create_shader_module(
        {.label = "broken-shader", .code = "#ifdef VESK_VERTEX\nvoid vs_main() { gl_Position = nothing_here; }\n#endif\n"});
    ASSERT_FALSE(m);
    std::string text = m.error().to_string();
    EXPECT_THAT(text, HasSubstr("'broken-shader'"));
    EXPECT_THAT(text, HasSubstr("vertex stage"));
    // The identifier can only come from the compiler's own log, so this checks that the log is
    // carried into the error and not replaced by a general message.
    EXPECT_THAT(text, HasSubstr("nothing_here"));
}

TEST_F(ErrorFixture, UniformBlockAtAnUndeclaredBindingNamesPipelineAndBlock) {
    // The shader and both layouts are valid taken alone, hence value() on each. The mismatch can
    // show only when create_render_pipeline brings module and layout together.
    auto shader = device.create_shader_module({.label = "uniform-shader", .code = UNIFORM_SHADER}).value();
    // The shader reads group 0, binding 1; the layout declares binding 0 only.
    auto bgl = device.create_bind_group_layout(
        {.label = "wrong-bl",
         .entries = {{.binding = 0, .visibility = ShaderStage::Fragment, .type = BindingType::UniformBuffer}}}).value();
    auto pl = device.create_pipeline_layout({.label = "wrong-pl", .bind_group_layouts = {bgl}}).value();
    auto p = device.create_render_pipeline(
        {.label = "wrong-binding-pipeline",
         .layout = pl,
         .vertex = {.module = shader},
         .primitive = {.topology = PrimitiveTopology::PointList},
         .fragment = FragmentState{.module = shader, .targets = {{.format = TextureFormat::Rgba8Unorm}}}});
    ASSERT_FALSE(p);
    std::string text = p.error().to_string();
    EXPECT_THAT(text, HasSubstr("'wrong-binding-pipeline'"));
    // The message uses the GLSL block name, Params, not the instance name params that the shader
    // body reads through.
    EXPECT_THAT(text, HasSubstr("'Params'"));
    EXPECT_THAT(text, HasSubstr("group 0, binding 1"));
    // No pipeline came into being, so only its ingredients are released, the pipeline layout
    // before the bind group layout it was built from.
    device.release(pl);
    device.release(bgl);
    device.release(shader);
}

TEST_F(ErrorFixture, BindGroupEntriesMustFitTheLayout) {
    auto bgl = device.create_bind_group_layout(
        {.label = "fit-bl",
         .entries = {{.binding = 0, .visibility = ShaderStage::Fragment, .type = BindingType::UniformBuffer}}}).value();
    auto sampler = device.create_sampler({.label = "fit-smp"}).value();
    // A real buffer whose only defect is its usage flag: 256 bytes is ample for a uniform binding,
    // so size cannot be the reason for a refusal.
    auto vertex_only = device.create_buffer({.label = "not-uniform", .size = 256, .usage = BufferUsage::Vertex}).value();
    struct Case {
        const char* name;
        std::vector<BindGroupEntry> entries;
        const char* needle;
    };
    // The third case has two faults, a buffer without Uniform usage at binding 0 and an unknown
    // binding 3. Its needle requires the unknown binding to be reported, so a check that stopped
    // at the usage of entry 0 would fail the test.
    const Case cases[] = {
        {"sampler for a buffer", {{0, sampler}}, "expects a buffer, got a sampler"},
        {"buffer without Uniform usage", {{0, BufferBinding{vertex_only}}}, "lacks Uniform usage"},
        {"binding not in the layout", {{0, BufferBinding{vertex_only}}, {3, sampler}}, "binding 3 is not in layout"},
        {"missing binding", {}, "binding 0 is missing"},
    };
    for (const auto& c : cases) {
        auto g = device.create_bind_group({.label = "fit-bg", .layout = bgl, .entries = c.entries});
        // ASSERT leaves the whole test, not just this case, because the lines below read
        // g.error(), which needs a failed result.
        ASSERT_FALSE(g) << c.name;
        EXPECT_THAT(g.error().to_string(), HasSubstr("bind group 'fit-bg'")) << c.name;
        EXPECT_THAT(g.error().to_string(), HasSubstr(c.needle)) << c.name;
    }
    // Binding b of group g maps to GL point g × 16 + b, so a group has room for bindings 0 to 15.
    // Binding 16 of group 0 would land on point 16, which belongs to group 1, binding 0.
    EXPECT_FALSE(device.create_bind_group_layout(
        {.label = "too-far", .entries = {{.binding = 16, .type = BindingType::UniformBuffer}}}));
    device.release(vertex_only);
    device.release(sampler);
    device.release(bgl);
}

// Adds a complete set of objects that draws without error, so each test can spoil one thing and
// know that the resulting error comes from it.
struct PassFixture : ErrorFixture {
    Texture target;
    TextureView view;
    ShaderModule shader;
    BindGroupLayout bgl;
    PipelineLayout pl;
    RenderPipeline pipeline;
    Buffer uniform;
    BindGroup group;

    // Creation follows dependency: the view needs the texture, the pipeline layout needs the bind
    // group layout, the pipeline needs the shader and its layout, and the group needs the layout
    // and the buffer.
    void SetUp() override {
        target = device.create_texture({.label = "err-target",
                                        .size = {8, 8, 1},
                                        .format = TextureFormat::Rgba8Unorm,
                                        .usage = TextureUsage::RenderAttachment | TextureUsage::CopySrc}).value();
        view = device.create_view(target).value();
        shader = device.create_shader_module({.label = "uniform-shader", .code = UNIFORM_SHADER}).value();
        // Binding 1 matches the block in UNIFORM_SHADER, which is what lets the pipeline below be
        // created.
        bgl = device.create_bind_group_layout(
            {.label = "err-bl",
             .entries = {{.binding = 1, .visibility = ShaderStage::Fragment, .type = BindingType::UniformBuffer}}}).value();
        pl = device.create_pipeline_layout({.label = "err-pl", .bind_group_layouts = {bgl}}).value();
        pipeline = device.create_render_pipeline(
            {.label = "err-pipeline",
             .layout = pl,
             .vertex = {.module = shader},
             .primitive = {.topology = PrimitiveTopology::PointList},
             .fragment = FragmentState{.module = shader, .targets = {{.format = TextureFormat::Rgba8Unorm}}}}).value();
        // Sixteen bytes is exactly the one std140 vec4 in Params. The contents are never written,
        // and no test looks at the colour drawn.
        uniform = device.create_buffer({.label = "err-u", .size = 16, .usage = BufferUsage::Uniform}).value();
        group = device.create_bind_group({.label = "err-bg", .layout = bgl, .entries = {{1, BufferBinding{uniform}}}}).value();
    }
    // Runs in the reverse order of SetUp, so an object goes before the ones it was made from.
    void TearDown() override {
        device.release(group);
        device.release(uniform);
        device.release(pipeline);
        device.release(pl);
        device.release(bgl);
        device.release(shader);
        device.release(view);
        device.release(target);
    }
};

TEST_F(PassFixture, DrawWithoutItsBindGroupNamesThePass) {
    auto enc = device.create_command_encoder("no-group");
    {
        // There is no explicit call to end the pass. The block destroys the pass object before
        // finish() is called on its encoder, and the other tests scope their passes for the same
        // reason.
        auto pass = enc.begin_render_pass({.label = "missing-group-pass", .color_attachments = {{.view = view}}});
        pass.set_pipeline(pipeline);
        pass.draw(1);
    }
    // Recording reports nothing: finish() is expected to succeed even with a faulty draw inside,
    // and the error arrives as the result of submit().
    auto r = queue.submit(enc.finish().value());
    ASSERT_FALSE(r);
    EXPECT_THAT(r.error().to_string(), HasSubstr("render pass 'missing-group-pass'"));
    EXPECT_THAT(r.error().to_string(), HasSubstr("bind group 0 is not set"));
    // The next pass still works: the failed one left no state behind.
    auto enc2 = device.create_command_encoder("after");
    {
        // Same pipeline and same view as the refused pass. The added set_bind_group is the only
        // difference that matters, so success here also shows that the missing group caused the
        // failure above.
        auto pass = enc2.begin_render_pass({.label = "after-pass", .color_attachments = {{.view = view}}});
        pass.set_pipeline(pipeline);
        pass.set_bind_group(0, group);
        pass.draw(1);
    }
    EXPECT_TRUE(queue.submit(enc2.finish().value()));
}

TEST_F(PassFixture, PipelineTargetFormatMustMatchTheAttachment) {
    auto other = device.create_texture({.label = "float-target",
                                        .size = {8, 8, 1},
                                        .format = TextureFormat::Rgba16Float,
                                        .usage = TextureUsage::RenderAttachment}).value();
    auto other_view = device.create_view(other).value();
    auto enc = device.create_command_encoder("format");
    {
        // The pipeline was built for an Rgba8Unorm target and this attachment is Rgba16Float. The
        // pass contains no draw, so set_pipeline alone has to trigger the error.
        auto pass = enc.begin_render_pass({.label = "float-pass", .color_attachments = {{.view = other_view}}});
        pass.set_pipeline(pipeline);
    }
    auto r = queue.submit(enc.finish().value());
    ASSERT_FALSE(r);
    EXPECT_THAT(r.error().to_string(), HasSubstr("RenderPass::set_pipeline (pipeline 'err-pipeline')"));
    EXPECT_THAT(r.error().to_string(), HasSubstr("rgba16float"));
    device.release(other_view);
    device.release(other);
}

TEST_F(ErrorFixture, DrawReadingPastItsVertexBufferIsRefused) {
    // Unlike UNIFORM_SHADER, the position comes from an attribute, so the draw really depends on
    // the size of the vertex buffer.
    constexpr const char* POINTS = R"(
#ifdef VESK_VERTEX
layout(location = 0) in vec4 pos;
void vs_main() { gl_Position = pos; }
#endif
#ifdef VESK_FRAGMENT
layout(location = 0) out vec4 o;
void fs_main() { o = vec4(1.0); }
#endif
)";
    auto target = device.create_texture({.label = "pt-target", .size = {4, 4, 1}, .format = TextureFormat::Rgba8Unorm,
                                         .usage = TextureUsage::RenderAttachment}).value();
    auto view = device.create_view(target).value();
    auto shader = device.create_shader_module({.label = "pt-shader", .code = POINTS}).value();
    auto pl = device.create_pipeline_layout({.label = "pt-pl"}).value();
    auto pipeline = device.create_render_pipeline(
        {.label = "pt-pipeline",
         .layout = pl,
         .vertex = {.module = shader,
                    .buffers = {{.array_stride = 16, .attributes = {{VertexFormat::Float32x4, 0, 0}}}}},
         .primitive = {.topology = PrimitiveTopology::PointList},
         .fragment = FragmentState{.module = shader, .targets = {{.format = TextureFormat::Rgba8Unorm}}}}).value();
    // 64 bytes at a stride of 16 hold exactly four vertices. The first draw ends on the last byte,
    // while the second would need 5 × 16 = 80.
    auto vb = device.create_buffer({.label = "pt-v", .size = 64, .usage = BufferUsage::Vertex}).value();
    auto enc = device.create_command_encoder("points");
    {
        auto pass = enc.begin_render_pass({.label = "pt-pass", .color_attachments = {{.view = view}}});
        pass.set_pipeline(pipeline);
        pass.set_vertex_buffer(0, vb);
        pass.draw(4);  // fits: 4 × 16 bytes
        pass.draw(5);  // one vertex too many
    }
    auto r = queue.submit(enc.finish().value());
    ASSERT_FALSE(r);
    EXPECT_THAT(r.error().to_string(), HasSubstr("RenderPass::draw (pipeline 'pt-pipeline')"));
    EXPECT_THAT(r.error().to_string(), HasSubstr("'pt-v'"));
    for (auto h : {vb}) device.release(h);
    device.release(pipeline);
    device.release(pl);
    device.release(shader);
    device.release(view);
    device.release(target);
}

TEST_F(ErrorFixture, TextureToBufferCopyReturnsTheRegionAndChecksItsLayout) {
    auto tex = device.create_texture({.label = "copy-src", .size = {4, 3, 1}, .format = TextureFormat::Rgba8Unorm,
                                      .usage = TextureUsage::CopySrc | TextureUsage::CopyDst}).value();
    std::vector<uint8_t> texels;
    // The 48 bytes run from 0 to 47 × 5 = 235, so none wraps and every byte is distinct. A copy
    // shifted by even one byte would therefore show.
    for (uint32_t i = 0; i < 4 * 3 * 4; ++i) texels.push_back(uint8_t(i * 5));
    ASSERT_TRUE(queue.write_texture({.texture = tex}, std::as_bytes(std::span(texels)), {}, {4, 3, 1}));
    // The good copy ends at 256 + 256 + 8 = 520, well inside 1024, so the later refusals are not
    // caused by a small buffer.
    auto buf = device.create_buffer({.label = "copy-dst", .size = 1024, .usage = BufferUsage::CopyDst | BufferUsage::MapRead}).value();

    // Rows 1..2, columns 1..2, into rows of 256 bytes at offset 256.
    auto enc = device.create_command_encoder("copy");
    enc.copy_texture_to_buffer({.texture = tex, .origin = {1, 1, 0}},
                               {.buffer = buf, .layout = {.offset = 256, .bytes_per_row = 256}}, {2, 2, 1});
    ASSERT_TRUE(queue.submit(enc.finish().value()));
    auto bytes = device.map_read(buf);
    ASSERT_TRUE(bytes);
    for (uint32_t row = 0; row < 2; ++row)
        for (uint32_t b = 0; b < 8; ++b) {
            // Index of the source byte in the tightly packed 4-texel rows: skip row + 1 rows and
            // one texel, four bytes each. For row 0, b 0 this is (4 + 1) × 4 = 20, value 100; for
            // row 1, b 7 it is 43, value 215.
            uint32_t src = ((row + 1) * 4 + 1) * 4 + b;
            EXPECT_EQ(uint8_t((*bytes)[256 + row * 256 + b]), uint8_t(src * 5)) << row << "," << b;
        }
    // The mapping ends before the same buffer is named as a copy destination again, so the next
    // error is about the row pitch and not about a mapped buffer.
    device.unmap(buf);

    auto bad = device.create_command_encoder("bad-copy");
    // 16 bytes is the true size of a row of four RGBA8 texels, yet it is refused: with several
    // rows, bytes_per_row has to be a multiple of 256.
    bad.copy_texture_to_buffer({.texture = tex}, {.buffer = buf, .layout = {.bytes_per_row = 16}}, {4, 3, 1});
    auto r = queue.submit(bad.finish().value());
    ASSERT_FALSE(r);
    EXPECT_THAT(r.error().to_string(), HasSubstr("texture 'copy-src' to buffer 'copy-dst'"));
    EXPECT_THAT(r.error().to_string(), HasSubstr("multiple of 256"));

    auto past = device.create_command_encoder("past-copy");
    // Starting at x = 3 with width 2 reaches column 5 of a texture 4 wide. It is a single row, so
    // no row pitch is given.
    past.copy_texture_to_buffer({.texture = tex, .origin = {3, 0, 0}}, {.buffer = buf}, {2, 1, 1});
    EXPECT_FALSE(queue.submit(past.finish().value()));
    device.release(buf);
    device.release(tex);
}

TEST_F(ErrorFixture, ReleasedHandlesAreReportedNotReused) {
    auto buf = device.create_buffer({.label = "gone", .size = 16, .usage = BufferUsage::CopyDst}).value();
    device.release(buf);
    std::array<float, 4> data{};
    // The local handle still holds its old id after release. The data is 16 bytes, the size the
    // buffer had, so only the dead handle can be at fault.
    auto r = queue.write_buffer(buf, 0, bytes_of(data));
    ASSERT_FALSE(r);
    EXPECT_THAT(r.error().to_string(), HasSubstr("not live"));
    auto other = device.create_buffer({.label = "next", .size = 16, .usage = BufferUsage::CopyDst}).value();
    // Had the id been handed out again, the stale handle would silently address the new buffer.
    EXPECT_NE(other.id, buf.id);
    device.release(other);
}

}  // namespace
}  // namespace vesk::gpu::test
