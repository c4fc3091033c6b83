// GPU layer overhead against the same raw GL calls, two cases at 1280×720 (colour and depth,
// no depth pre-pass):
// - Boxes: 10,000 instanced lit boxes in one draw; bound by filling pixels.
// - SmallDraws: 10,000 small boxes, one draw each, with a pipeline and bind group change every
//   100 draws; bound by the cost of a draw call, which is where the layer's own work shows.
// Both wait for the frame to finish, so each figure is a whole frame on the software driver.
// On a shared machine the load moves between runs more than the layer's cost; the Paired
// benchmarks draw a layer frame and a raw GL frame in turn and report both and their ratio,
// so a load change falls on both alike.

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include <epoxy/gl.h>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "gpu/headless.h"

namespace {

using namespace vesk::gpu;
using vesk::Result;

// Draws fields of lit boxes through the gpu layer and again with plain GL calls, and times whole
// frames of both. Each scene class builds its resources in the constructor, draws and waits in
// frame(), and reads its colour target back in covered(), so the run templates can take a scene as
// a type. Both sides use the same mesh, instance, uniform and shader helpers; a change to the
// state or uploads of one side has to be matched on the other, or the ratio compares different
// work. The two sides share one GL context, made by device() on first use.
constexpr uint32_t WIDTH = 1280, kHeight = 720, kBoxes = 10000;

// One source serves both stages and both sides. The raw side adds a version line, a stage define
// and a main() in compile(), while the layer gets the text as it stands. Boxes are scaled evenly
// and not rotated, so the mesh normals can be used without a normal matrix. light_dir points the
// way the light travels, which is why the shader negates it.
constexpr const char* BOX_SHADER = R"(// Lit instanced boxes for the layer benchmark.
layout(std140, binding = 0) uniform Frame {
    mat4 view_proj;
    vec4 light_dir;
} frame;

#ifdef VESK_VERTEX
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec4 place;   // xyz centre, w size
layout(location = 3) in vec4 colour;
layout(location = 0) out vec3 v_normal;
layout(location = 1) out vec4 v_colour;
void vs_main() {
    gl_Position = frame.view_proj * vec4(place.xyz + position * place.w, 1.0);
    v_normal = normal;
    v_colour = colour;
}
#endif

#ifdef VESK_FRAGMENT
layout(location = 0) in vec3 v_normal;
layout(location = 1) in vec4 v_colour;
layout(location = 0) out vec4 out_colour;
void fs_main() {
    float diffuse = max(dot(normalize(v_normal), -frame.light_dir.xyz), 0.0);
    out_colour = vec4(v_colour.rgb * (0.2 + 0.8 * diffuse), 1.0);
}
#endif
)";

// Tightly packed, 24 bytes: the normal starts at byte 12. box_pipeline() and box_vao() both write
// that offset as a number, so a new or reordered field means changing them too.
struct Vertex {
    float pos[3];
    float normal[3];
};

// The 16-bit indices fix the index type in both draw paths, and the raw uploads size the index
// buffer as count times 2.
struct Mesh {
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
};

// A unit box: four vertices per face so each face has its own normal.
Mesh box() {
    // Ends with 6 × 4 = 24 vertices and 6 × 6 = 36 indices.
    Mesh m;
    const float n[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int f = 0; f < 6; ++f) {
        glm::vec3 nv(n[f][0], n[f][1], n[f][2]);
        // Picks an axis that is not parallel to the normal: X for the top and bottom faces, Y for
        // the other four. A parallel axis would make the cross product zero and flatten the face.
        glm::vec3 u = std::abs(nv.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
        // With v = n × u, u × v points back along n, so corners listed counter-clockwise in (u, v)
        // are counter-clockwise seen from outside. Back-face culling depends on this winding.
        glm::vec3 v = glm::cross(nv, u);
        // Taken before the face's vertices are added, so it is the index of its first corner: 0,
        // 4, 8 and so on up to 20.
        auto base = uint16_t(m.vertices.size());
        for (auto [a, b] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
            // Half a step along the normal and half along each side axis gives a box from -0.5 to
            // 0.5. For the +X face, u is +Y and v is +Z, so the corner (-1, -1) lands at (0.5,
            // -0.5, -0.5).
            glm::vec3 p = 0.5f * (nv + float(a) * u + float(b) * v);
            m.vertices.push_back({{p.x, p.y, p.z}, {nv.x, nv.y, nv.z}});
        }
        // Two triangles that share the diagonal from corner 0 to corner 2. The second face has
        // base 4 and adds 4, 5, 6, 4, 6, 7.
        for (int i : {0, 1, 2, 0, 2, 3}) m.indices.push_back(uint16_t(base + i));
    }
    return m;
}

// 32 bytes, with the colour at byte 16. The shader reads place as centre in xyz and edge length in
// w.
struct Instance {
    float place[4];
    float colour[4];
};

// A 100 × 100 field of boxes of the given size, 1.5 m apart.
std::vector<Instance> boxes(float size = 1.0f) {
    std::vector<Instance> out;
    for (uint32_t i = 0; i < kBoxes; ++i) {
        // Column from the remainder, row from the integer division; taking off 49.5 centres the
        // field on the origin. Box 0 sits at x = z = -49.5 × 1.5 = -74.25 and box 9,999 at +74.25.
        float x = float(i % 100) - 49.5f, z = float(i / 100) - 49.5f;
        // Red and green run from 0.3 to 1.0 in cycles of 7 and 11 boxes. The floor of 0.3 matters
        // to covered_share(), which has to tell an unlit face from the background.
        out.push_back({{x * 1.5f, 0.0f, z * 1.5f, size},
                       {0.3f + 0.7f * float(i % 7) / 6.0f, 0.3f + 0.7f * float(i % 11) / 10.0f, 0.5f, 1.0f}});
    }
    return out;
}

// Copied byte for byte into the std140 block Frame: the matrix takes 64 bytes and the vec4 follows
// at byte 64, 80 in all. Fields added here need the same std140 placing in the shader.
struct FrameUniform {
    glm::mat4 view_proj;
    glm::vec4 light_dir;
};

// The default light is the one the Boxes case uses; the SmallDraws case passes its own two.
FrameUniform frame_uniform(glm::vec3 light = {-0.4f, -1.0f, -0.3f}) {
    // Depth 0..1 projection (the layer's convention), camera above and behind the field.
    glm::mat4 proj = glm::perspectiveRH_ZO(glm::radians(60.0f), float(WIDTH) / float(kHeight), 0.5f, 500.0f);
    glm::mat4 view = glm::lookAt(glm::vec3(0, 60, 110), glm::vec3(0, 0, 0), glm::vec3(0, 1, 0));
    // The shader does not normalise the light, so it has to be unit length here. The w of 0 marks
    // a direction and is not read.
    return {proj * view, glm::vec4(glm::normalize(light), 0.0f)};
}

// Share of an RGBA8 image the boxes cover, so a figure for an empty frame cannot pass unnoticed.
double covered_share(std::span<const std::byte> rgba) {
    // The darkest box channel is 0.2 × 0.3 = 0.06 linear, about 69 of 255 in sRGB, while the
    // background's 0.02 comes to about 39, so a limit of 60 separates them. Blue is left out
    // because the background's 0.05 encodes to about 63 and would count as covered.
    size_t covered = 0;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        covered += std::to_integer<int>(rgba[i]) > 60 || std::to_integer<int>(rgba[i + 1]) > 60;
    return double(covered) / double(rgba.size() / 4);
}

// A view, not a copy: the vector has to outlive the use of the span. A temporary passed inside a
// call lives until that full expression ends, which is long enough for an upload made there.
template <class T>
std::span<const std::byte> bytes(const std::vector<T>& v) {
    return std::as_bytes(std::span(v));
}

// The static is set by the first call and shared by the scenes from then on. It is held by a
// pointer that is not deleted, so no device teardown runs among the static destructors at exit.
HeadlessDevice& device() {
    static HeadlessDevice* d = [] {
        auto made = make_headless_device();
        if (!made) {
            std::fprintf(stderr, "gpu bench: %s\n", made.error().to_string().c_str());
            // Callers get a plain reference and have no way to handle a missing device, so the
            // process ends here after printing the reason.
            std::abort();
        }
        return new HeadlessDevice(std::move(*made));
    }();
    return *d;
}

// Targets and commands that both cases share through the layer: colour (sRGB) and depth.
struct LayerTargets {
    Device& dev = device().device;
    Texture colour, depth;
    TextureView colour_view, depth_view;

    // The label prefix keeps the textures of the two layer cases apart. Formats and size match
    // RawTargets, so both sides fill the same number of pixels at the same cost per pixel.
    explicit LayerTargets(const char* name) {
        // CopySrc is there for covered(), which reads this texture back; the depth texture is not
        // read and goes without it.
        colour = dev.create_texture({.label = std::string(name) + "-colour", .size = {WIDTH, kHeight, 1},
                                     .format = TextureFormat::Rgba8UnormSrgb,
                                     .usage = TextureUsage::RenderAttachment | TextureUsage::CopySrc}).value();
        depth = dev.create_texture({.label = std::string(name) + "-depth", .size = {WIDTH, kHeight, 1},
                                    .format = TextureFormat::Depth32Float,
                                    .usage = TextureUsage::RenderAttachment}).value();
        colour_view = dev.create_view(colour).value();
        depth_view = dev.create_view(depth).value();
    }
    // The destructor releases the handles, so a copy would release them a second time.
    LayerTargets(const LayerTargets&) = delete;
    LayerTargets& operator=(const LayerTargets&) = delete;
    ~LayerTargets() {
        // Views go before the textures they were made from.
        dev.release(colour_view);
        dev.release(depth_view);
        dev.release(colour);
        dev.release(depth);
    }

    // The clear colour has to equal the one in RawTargets::begin_frame(). The depth clear value is
    // left at the descriptor's default.
    RenderPassDesc pass(const char* label) const {
        return {.label = label,
                .color_attachments = {{.view = colour_view, .clear_value = {0.02, 0.02, 0.05, 1}}},
                .depth_stencil_attachment = RenderPassDepthAttachment{.view = depth_view}};
    }

    // A failed readback gives 0, which shows in the counters just as an empty frame would.
    double covered() const {
        auto img = read_texture(dev, device().queue, colour);
        return img ? covered_share(img->bytes) : 0.0;
    }
};

// Shared by the layer cases, which vary only label, culling and depth test. Slot 0 steps per
// vertex and slot 1 per instance; the offsets 0, 12 and 0, 16 and the locations 0 to 3 follow
// Vertex, Instance and the shader inputs, and box_vao() repeats them for raw GL.
RenderPipelineDesc box_pipeline(const char* label, PipelineLayout layout, ShaderModule shader, CullMode cull,
                                CompareFunction depth_compare) {
    return {
        .label = label,
        .layout = layout,
        .vertex = {.module = shader,
                   .buffers = {{.array_stride = sizeof(Vertex),
                                .attributes = {{VertexFormat::Float32x3, 0, 0}, {VertexFormat::Float32x3, 12, 1}}},
                               {.array_stride = sizeof(Instance),
                                .step_mode = VertexStepMode::Instance,
                                .attributes = {{VertexFormat::Float32x4, 0, 2}, {VertexFormat::Float32x4, 16, 3}}}}},
        .primitive = {.cull_mode = cull},
        .depth_stencil = DepthStencilState{.format = TextureFormat::Depth32Float,
                                           .depth_write_enabled = true,
                                           .depth_compare = depth_compare},
        .fragment = FragmentState{.module = shader, .targets = {{.format = TextureFormat::Rgba8UnormSrgb}}},
    };
}

// Boxes through the layer: instance and frame data written each frame, one instanced draw.
class LayerBoxes {
public:
    // Resources are made in the order they depend on each other: bind group layout, pipeline
    // layout, pipeline, then the buffers and the group that refers to the uniform buffer.
    LayerBoxes() : targets_("boxes") {
        shader_ = dev_.create_shader_module({.label = "boxes-shader", .code = BOX_SHADER}).value();
        bgl_ = dev_.create_bind_group_layout(
            {.label = "boxes-bl",
             .entries = {{.binding = 0, .visibility = ShaderStage::VertexFragment,
                          .type = BindingType::UniformBuffer}}}).value();
        pl_ = dev_.create_pipeline_layout({.label = "boxes-pl", .bind_group_layouts = {bgl_}}).value();
        pipeline_ = dev_.create_render_pipeline(
            box_pipeline("boxes-pipeline", pl_, shader_, CullMode::Back, CompareFunction::Less)).value();
        vb_ = dev_.create_buffer_init({.label = "boxes-v", .usage = BufferUsage::Vertex}, bytes(mesh_.vertices)).value();
        ib_ = dev_.create_buffer_init({.label = "boxes-i", .usage = BufferUsage::Index}, bytes(mesh_.indices)).value();
        // Created without data, since frame() fills it before each draw; that write is what
        // CopyDst is for. The mesh buffers above are filled once and not written again.
        instances_ = dev_.create_buffer({.label = "boxes-inst", .size = inst_.size() * sizeof(Instance),
                                         .usage = BufferUsage::Vertex | BufferUsage::CopyDst}).value();
        ub_ = dev_.create_buffer({.label = "boxes-u", .size = sizeof(FrameUniform),
                                  .usage = BufferUsage::Uniform | BufferUsage::CopyDst}).value();
        group_ = dev_.create_bind_group({.label = "boxes-bg", .layout = bgl_, .entries = {{0, BufferBinding{ub_}}}})
                     .value();
    }
    LayerBoxes(const LayerBoxes&) = delete;
    LayerBoxes& operator=(const LayerBoxes&) = delete;
    ~LayerBoxes() {
        for (auto b : {vb_, ib_, instances_, ub_}) dev_.release(b);
        dev_.release(group_);
        dev_.release(pipeline_);
        dev_.release(pl_);
        dev_.release(bgl_);
        dev_.release(shader_);
    }

    Result<void> frame() {
        // Uploads 10,000 × 32 = 320,000 bytes a frame although the data does not change, so the
        // figure includes the layer's upload path. RawBoxes::frame() sends the same bytes.
        VESK_TRY(queue_.write_buffer(instances_, 0, bytes(inst_)));
        VESK_TRY(queue_.write_buffer(ub_, 0, bytes(uniform_)));
        auto enc = dev_.create_command_encoder("boxes");
        {
            // The enclosing block destroys the pass object before enc.finish() is called.
            auto pass = enc.begin_render_pass(targets_.pass("boxes-pass"));
            pass.set_pipeline(pipeline_);
            pass.set_bind_group(0, group_);
            pass.set_vertex_buffer(0, vb_);
            pass.set_vertex_buffer(1, instances_);
            pass.set_index_buffer(ib_, IndexFormat::Uint16);
            pass.draw_indexed(uint32_t(mesh_.indices.size()), kBoxes);
        }
        auto commands = enc.finish();
        // With no command buffer there is nothing to submit, so the error goes straight back to
        // the run template.
        if (!commands) return std::unexpected(commands.error());
        auto done = queue_.submit(*commands);
        // Blocks until the submitted work is done, which makes the timed span a whole frame. The
        // submit result is kept aside and returned after the wait.
        dev_.poll_wait();
        return done;
    }

    double covered() const { return targets_.covered(); }

private:
    Device& dev_ = device().device;
    Queue& queue_ = device().queue;
    const Mesh mesh_ = box();
    const std::vector<Instance> inst_ = boxes();
    // Held as a one-element vector because bytes() takes vectors.
    const std::vector<FrameUniform> uniform_{frame_uniform()};
    LayerTargets targets_;
    ShaderModule shader_;
    BindGroupLayout bgl_;
    PipelineLayout pl_;
    RenderPipeline pipeline_;
    Buffer vb_, ib_, instances_, ub_;
    BindGroup group_;
};

GLuint compile(GLenum stage, const char* define) {
    std::string src = std::string("#version 450 core\n") + define + "\n#line 1\n" + BOX_SHADER +
                      (stage == GL_VERTEX_SHADER ? "\nvoid main() { vs_main(); }\n" : "\nvoid main() { fs_main(); }\n");
    // Points into src; glShaderSource copies the text, so src may go when the function returns.
    const char* text = src.c_str();
    GLuint sh = glCreateShader(stage);
    glShaderSource(sh, 1, &text, nullptr);
    glCompileShader(sh);
    return sh;
}

GLuint link_box_program() {
    GLuint program = glCreateProgram();
    GLuint vs = compile(GL_VERTEX_SHADER, "#define VESK_VERTEX 1");
    GLuint fs = compile(GL_FRAGMENT_SHADER, "#define VESK_FRAGMENT 1");
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // A shader still attached to a program is only marked here; GL frees it once the program is
    // deleted.
    glDeleteShader(vs);
    glDeleteShader(fs);
    return program;
}

// The boxes' vertex input: mesh vertices in slot 0, per-instance places and colours in slot 1.
GLuint box_vao(GLuint vertices, GLuint indices, GLuint instances) {
    GLuint vao;
    glCreateVertexArrays(1, &vao);
    for (GLuint loc : {0u, 1u, 2u, 3u}) glEnableVertexArrayAttrib(vao, loc);
    // The last argument is an offset inside one element, so the count starts again for the
    // instance attributes: 0 and 12 in Vertex, 0 and 16 in Instance.
    glVertexArrayAttribFormat(vao, 0, 3, GL_FLOAT, GL_FALSE, 0);
    glVertexArrayAttribFormat(vao, 1, 3, GL_FLOAT, GL_FALSE, 12);
    glVertexArrayAttribFormat(vao, 2, 4, GL_FLOAT, GL_FALSE, 0);
    glVertexArrayAttribFormat(vao, 3, 4, GL_FLOAT, GL_FALSE, 16);
    glVertexArrayAttribBinding(vao, 0, 0);
    glVertexArrayAttribBinding(vao, 1, 0);
    glVertexArrayAttribBinding(vao, 2, 1);
    glVertexArrayAttribBinding(vao, 3, 1);
    // A divisor of 1 moves slot 1 on once per instance instead of once per vertex. It is also what
    // lets a base instance select a single box in the SmallDraws case.
    glVertexArrayBindingDivisor(vao, 1, 1);
    glVertexArrayVertexBuffer(vao, 0, vertices, 0, sizeof(Vertex));
    glVertexArrayVertexBuffer(vao, 1, instances, 0, sizeof(Instance));
    glVertexArrayElementBuffer(vao, indices);
    return vao;
}

// Colour (sRGB) and depth targets at the frame size, and their framebuffer. Made once the
// headless device's context is current; everything a raw case does is plain GL.
struct RawTargets {
    GLuint tex[2]{};
    GLuint fbo = 0;

    RawTargets() {
        // The call to device() creates the context if no one has yet, and has to come before the
        // first GL call. The wait lets earlier layer work finish before raw GL takes over the
        // context.
        device().device.poll_wait();
        glCreateTextures(GL_TEXTURE_2D, 2, tex);
        // The same sRGB format as the layer's colour target, so blending in of encoding cost and
        // the covered threshold agree on both sides.
        glTextureStorage2D(tex[0], 1, GL_SRGB8_ALPHA8, WIDTH, kHeight);
        glTextureStorage2D(tex[1], 1, GL_DEPTH_COMPONENT32F, WIDTH, kHeight);
        glCreateFramebuffers(1, &fbo);
        glNamedFramebufferTexture(fbo, GL_COLOR_ATTACHMENT0, tex[0], 0);
        glNamedFramebufferTexture(fbo, GL_DEPTH_ATTACHMENT, tex[1], 0);
    }
    RawTargets(const RawTargets&) = delete;
    RawTargets& operator=(const RawTargets&) = delete;
    ~RawTargets() {
        glDeleteFramebuffers(1, &fbo);
        glDeleteTextures(2, tex);
    }

    // Does by hand what the layer's render pass describes: binds the targets and clears both.
    void begin_frame() const {
        const GLfloat clear[4] = {0.02f, 0.02f, 0.05f, 1.0f};
        const GLfloat one = 1.0f;
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, WIDTH, kHeight);
        // Without this GL would store the shader's linear values unencoded in the sRGB texture,
        // and the image would come out darker than the layer's.
        glEnable(GL_FRAMEBUFFER_SRGB);
        // Clearing depth obeys the depth mask, so it has to be on before the clear as well as for
        // the draws.
        glDepthMask(GL_TRUE);
        glClearNamedFramebufferfv(fbo, GL_COLOR, 0, clear);
        glClearNamedFramebufferfv(fbo, GL_DEPTH, 0, &one);
    }

    // Leaves the context as the layer expects to find it.
    static void end_frame() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // Waits for the GPU, as poll_wait() does in the layer scenes, so both sides time finished
        // frames.
        glFinish();
        // From here on the tests, culling and bindings that the raw scenes change are set back to
        // GL's defaults.
        glDisable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDisable(GL_CULL_FACE);
        glBindVertexArray(0);
        glUseProgram(0);
        glBindBufferBase(GL_UNIFORM_BUFFER, 0, 0);
    }

    double covered() const {
        // 1280 × 720 × 4 = 3,686,400 bytes, one RGBA8 image with no row padding.
        std::vector<std::byte> rgba(size_t(WIDTH) * kHeight * 4);
        glGetTextureImage(tex[0], 0, GL_RGBA, GL_UNSIGNED_BYTE, GLsizei(rgba.size()), rgba.data());
        return covered_share(rgba);
    }
};

// Boxes through raw GL: the same uploads and state, one instanced draw.
class RawBoxes {
public:
    // By the time this body runs the member targets_ has been built, and its constructor has made
    // the context current; the GL calls below depend on that.
    RawBoxes() {
        program_ = link_box_program();
        // Slots: 0 mesh vertices, 1 indices, 2 instances, 3 frame uniform.
        glCreateBuffers(4, buf_);
        glNamedBufferStorage(buf_[0], GLsizeiptr(mesh_.vertices.size() * sizeof(Vertex)), mesh_.vertices.data(), 0);
        glNamedBufferStorage(buf_[1], GLsizeiptr(mesh_.indices.size() * 2), mesh_.indices.data(), 0);
        // Immutable storage accepts glNamedBufferSubData only with this flag. The mesh buffers
        // above pass 0 because they are not written again.
        glNamedBufferStorage(buf_[2], GLsizeiptr(inst_.size() * sizeof(Instance)), nullptr, GL_DYNAMIC_STORAGE_BIT);
        glNamedBufferStorage(buf_[3], sizeof(FrameUniform), nullptr, GL_DYNAMIC_STORAGE_BIT);
        vao_ = box_vao(buf_[0], buf_[1], buf_[2]);
    }
    RawBoxes(const RawBoxes&) = delete;
    RawBoxes& operator=(const RawBoxes&) = delete;
    ~RawBoxes() {
        glDeleteVertexArrays(1, &vao_);
        glDeleteBuffers(4, buf_);
        glDeleteProgram(program_);
    }

    Result<void> frame() {
        glNamedBufferSubData(buf_[2], 0, GLsizeiptr(inst_.size() * sizeof(Instance)), inst_.data());
        glNamedBufferSubData(buf_[3], 0, sizeof(FrameUniform), &uniform_);
        targets_.begin_frame();
        glUseProgram(program_);
        glBindVertexArray(vao_);
        glEnable(GL_DEPTH_TEST);
        // Less, with back faces culled, as in the pipeline LayerBoxes creates.
        glDepthFunc(GL_LESS);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glBindBufferRange(GL_UNIFORM_BUFFER, 0, buf_[3], 0, sizeof(FrameUniform));
        glDrawElementsInstancedBaseVertexBaseInstance(GL_TRIANGLES, GLsizei(mesh_.indices.size()), GL_UNSIGNED_SHORT,
                                                      nullptr, kBoxes, 0, 0);
        RawTargets::end_frame();
        return {};
    }

    double covered() const { return targets_.covered(); }

private:
    const Mesh mesh_ = box();
    const std::vector<Instance> inst_ = boxes();
    const FrameUniform uniform_ = frame_uniform();
    RawTargets targets_;
    GLuint program_ = 0;
    GLuint buf_[4]{};
    GLuint vao_ = 0;
};

// Draw-call bound: 10,000 boxes a fifth of a metre wide, one draw each (the instance index picks
// the box), alternating between two pipelines and two bind groups every 100 draws.
constexpr uint32_t DRAWS_PER_CHANGE = 100;
constexpr float SMALL_BOX = 0.2f;
// Entry k goes with pipeline k. The two uniform buffers differ only in this light, so a switch of
// bind group has a visible effect.
const glm::vec3 LIGHTS[2] = {{-0.4f, -1.0f, -0.3f}, {0.5f, -1.0f, 0.2f}};

class LayerSmallDraws {
public:
    LayerSmallDraws() : targets_("small") {
        shader_ = dev_.create_shader_module({.label = "small-shader", .code = BOX_SHADER}).value();
        bgl_ = dev_.create_bind_group_layout(
            {.label = "small-bl",
             .entries = {{.binding = 0, .visibility = ShaderStage::VertexFragment,
                          .type = BindingType::UniformBuffer}}}).value();
        pl_ = dev_.create_pipeline_layout({.label = "small-pl", .bind_group_layouts = {bgl_}}).value();
        // Two pipelines that differ in culling and depth test, as two materials would.
        pipelines_[0] = dev_.create_render_pipeline(
            box_pipeline("small-culled", pl_, shader_, CullMode::Back, CompareFunction::Less)).value();
        // Two-sided boxes also shade their back faces where these pass the depth test, so the two
        // halves of the draws differ in pixel cost too.
        pipelines_[1] = dev_.create_render_pipeline(
            box_pipeline("small-two-sided", pl_, shader_, CullMode::None, CompareFunction::LessEqual)).value();
        vb_ = dev_.create_buffer_init({.label = "small-v", .usage = BufferUsage::Vertex}, bytes(mesh_.vertices)).value();
        ib_ = dev_.create_buffer_init({.label = "small-i", .usage = BufferUsage::Index}, bytes(mesh_.indices)).value();
        // Filled once, with no CopyDst: frame() uploads nothing, which leaves recording and
        // submitting draws as its work. The temporary from boxes() lives until this statement
        // ends.
        instances_ = dev_.create_buffer_init({.label = "small-inst", .usage = BufferUsage::Vertex},
                                             bytes(boxes(SMALL_BOX))).value();
        for (size_t k = 0; k < 2; ++k) {
            const std::vector<FrameUniform> uv{frame_uniform(LIGHTS[k])};
            ubs_[k] = dev_.create_buffer_init({.label = "small-u", .usage = BufferUsage::Uniform}, bytes(uv)).value();
            groups_[k] = dev_.create_bind_group(
                                 {.label = "small-bg", .layout = bgl_, .entries = {{0, BufferBinding{ubs_[k]}}}})
                             .value();
        }
    }
    LayerSmallDraws(const LayerSmallDraws&) = delete;
    LayerSmallDraws& operator=(const LayerSmallDraws&) = delete;
    ~LayerSmallDraws() {
        for (auto b : {vb_, ib_, instances_, ubs_[0], ubs_[1]}) dev_.release(b);
        for (auto g : groups_) dev_.release(g);
        for (auto p : pipelines_) dev_.release(p);
        dev_.release(pl_);
        dev_.release(bgl_);
        dev_.release(shader_);
    }

    Result<void> frame() {
        const auto index_count = uint32_t(mesh_.indices.size());
        auto enc = dev_.create_command_encoder("small-draws");
        {
            auto pass = enc.begin_render_pass(targets_.pass("small-pass"));
            // Set once for the whole pass; the loop relies on these bindings staying in place when
            // the pipeline changes.
            pass.set_vertex_buffer(0, vb_);
            pass.set_vertex_buffer(1, instances_);
            pass.set_index_buffer(ib_, IndexFormat::Uint16);
            for (uint32_t i = 0; i < kBoxes; ++i) {
                // True at i = 0 as well, so a pipeline and group are set before the first draw.
                if (i % DRAWS_PER_CHANGE == 0) {
                    // Draws 0 to 99 give k = 0, 100 to 199 give 1, and 200 goes back to 0.
                    const size_t k = (i / DRAWS_PER_CHANGE) % 2;
                    pass.set_pipeline(pipelines_[k]);
                    pass.set_bind_group(0, groups_[k]);
                }
                // One instance, starting at instance i, so the draw reads row i of the instance
                // buffer and no per-draw uniform is needed.
                pass.draw_indexed(index_count, 1, 0, 0, i);
            }
        }
        auto commands = enc.finish();
        if (!commands) return std::unexpected(commands.error());
        auto done = queue_.submit(*commands);
        dev_.poll_wait();
        return done;
    }

    double covered() const { return targets_.covered(); }

private:
    Device& dev_ = device().device;
    Queue& queue_ = device().queue;
    const Mesh mesh_ = box();
    LayerTargets targets_;
    ShaderModule shader_;
    BindGroupLayout bgl_;
    PipelineLayout pl_;
    std::array<RenderPipeline, 2> pipelines_;
    Buffer vb_, ib_, instances_;
    std::array<Buffer, 2> ubs_;
    std::array<BindGroup, 2> groups_;
};

class RawSmallDraws {
public:
    RawSmallDraws() {
        // Needed only for the upload below, so it is a local here, not a member as in RawBoxes.
        const auto inst = boxes(SMALL_BOX);
        // A pipeline change in GL terms: another program with its own vertex array, then the
        // culling and depth state of the material.
        programs_[0] = link_box_program();
        programs_[1] = link_box_program();
        glCreateBuffers(5, buf_);
        glNamedBufferStorage(buf_[0], GLsizeiptr(mesh_.vertices.size() * sizeof(Vertex)), mesh_.vertices.data(), 0);
        glNamedBufferStorage(buf_[1], GLsizeiptr(mesh_.indices.size() * 2), mesh_.indices.data(), 0);
        glNamedBufferStorage(buf_[2], GLsizeiptr(inst.size() * sizeof(Instance)), inst.data(), 0);
        for (size_t k = 0; k < 2; ++k) {
            const FrameUniform u = frame_uniform(LIGHTS[k]);
            // Buffers 3 and 4 hold the uniforms for k = 0 and 1; frame() finds them with the same
            // 3 + k.
            glNamedBufferStorage(buf_[3 + k], sizeof(FrameUniform), &u, 0);
        }
        vaos_[0] = box_vao(buf_[0], buf_[1], buf_[2]);
        vaos_[1] = box_vao(buf_[0], buf_[1], buf_[2]);
    }
    RawSmallDraws(const RawSmallDraws&) = delete;
    RawSmallDraws& operator=(const RawSmallDraws&) = delete;
    ~RawSmallDraws() {
        glDeleteVertexArrays(2, vaos_);
        glDeleteBuffers(5, buf_);
        for (GLuint p : programs_) glDeleteProgram(p);
    }

    Result<void> frame() {
        const auto index_count = GLsizei(mesh_.indices.size());
        targets_.begin_frame();
        glEnable(GL_DEPTH_TEST);
        for (uint32_t i = 0; i < kBoxes; ++i) {
            if (i % DRAWS_PER_CHANGE == 0) {
                const size_t k = (i / DRAWS_PER_CHANGE) % 2;
                glUseProgram(programs_[k]);
                glBindVertexArray(vaos_[k]);
                // GL state carries over from one draw to the next, so both branches set culling
                // and depth test in full. Leaving one out would let the other material's setting
                // leak into the next 100 draws.
                if (k == 0) {
                    glEnable(GL_CULL_FACE);
                    glCullFace(GL_BACK);
                    glDepthFunc(GL_LESS);
                } else {
                    glDisable(GL_CULL_FACE);
                    glDepthFunc(GL_LEQUAL);
                }
                glBindBufferRange(GL_UNIFORM_BUFFER, 0, buf_[3 + k], 0, sizeof(FrameUniform));
            }
            // The final argument is the base instance, which plays the part of the layer's first
            // instance.
            glDrawElementsInstancedBaseVertexBaseInstance(GL_TRIANGLES, index_count, GL_UNSIGNED_SHORT, nullptr, 1,
                                                          0, i);
        }
        RawTargets::end_frame();
        return {};
    }

    double covered() const { return targets_.covered(); }

private:
    const Mesh mesh_ = box();
    RawTargets targets_;
    GLuint programs_[2]{};
    GLuint buf_[5]{};
    GLuint vaos_[2]{};
};

// One case alone: whole frames, the covered share of the last one as a check.
template <class Scene>
void run_alone(benchmark::State& state) {
    // Built before the loop, so setup is not timed.
    Scene scene;
    for (auto _ : state) {
        if (auto ok = scene.frame(); !ok) {
            state.SkipWithError(ok.error().to_string().c_str());
            break;
        }
    }
    // Read after the timed loop. A value near 0 means that the frames timed were empty.
    state.counters["covered"] = scene.covered();
}

// Layer and raw GL frames in turn (which goes first alternates), timed apart: milliseconds per
// frame of each and their ratio.
template <class Layer, class Raw>
void run_paired(benchmark::State& state) {
    // Both scenes are alive together and share the context, each with its own targets and buffers.
    Layer layer;
    Raw raw;
    using Clock = std::chrono::steady_clock;
    Clock::duration layer_time{}, raw_time{};
    bool layer_first = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            // When layer_first is true, turn 0 is the layer and turn 1 raw; when false, turn 0
            // compares unequal and runs raw, and turn 1 runs the layer. Each iteration thus draws
            // one frame of both kinds.
            const bool run_layer = (turn == 0) == layer_first;
            const auto start = Clock::now();
            auto ok = run_layer ? layer.frame() : raw.frame();
            (run_layer ? layer_time : raw_time) += Clock::now() - start;
            if (!ok) state.SkipWithError(ok.error().to_string().c_str());
        }
        layer_first = !layer_first;
    }
    // At least 1, so that a run with no iterations does not divide by zero.
    const double frames = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    const auto ms = [&](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count() / frames; };
    state.counters["layer_ms"] = ms(layer_time);
    state.counters["raw_ms"] = ms(raw_time);
    // Above 1 means the layer's frame took longer. The benchmark's own time column covers both
    // frames together, so the split has to be read from these counters.
    state.counters["ratio"] = ms(layer_time) / ms(raw_time);
    // The two shares should agree closely; a gap means that the sides did not draw the same
    // picture.
    state.counters["covered"] = layer.covered();
    state.counters["raw_covered"] = raw.covered();
}

void BM_BoxesThroughLayer(benchmark::State& state) { run_alone<LayerBoxes>(state); }
void BM_BoxesThroughRawGl(benchmark::State& state) { run_alone<RawBoxes>(state); }
void BM_BoxesPaired(benchmark::State& state) { run_paired<LayerBoxes, RawBoxes>(state); }
void BM_SmallDrawsThroughLayer(benchmark::State& state) { run_alone<LayerSmallDraws>(state); }
void BM_SmallDrawsThroughRawGl(benchmark::State& state) { run_alone<RawSmallDraws>(state); }
void BM_SmallDrawsPaired(benchmark::State& state) { run_paired<LayerSmallDraws, RawSmallDraws>(state); }

// Real time counts the waiting for the driver, which CPU time of this thread would miss.
BENCHMARK(BM_BoxesThroughLayer)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_BoxesThroughRawGl)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
// Twice the minimum time of the single cases, since a paired iteration draws two frames.
BENCHMARK(BM_BoxesPaired)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(6.0);
BENCHMARK(BM_SmallDrawsThroughLayer)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_SmallDrawsThroughRawGl)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_SmallDrawsPaired)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(6.0);

}  // namespace
