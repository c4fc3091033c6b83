// lamp_light evaluated by the GPU for one pixel equals the CPU reference and the rules of
// the light: nothing at the lamp or at its reach, reach floored at 1 m, a flat core of 1.6 m.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "gpu/support.h"
#include "lights/lamp_chunk.h"
#include "lights/night_lamps.h"

namespace vesk::lights {
namespace {

using namespace gpu;

// Turns the shader function lamp_light into a value that can be read back, by drawing a single
// pixel whose colour is the light at a chosen point. The fixture owns the lamps, the probe
// uniform, the pipeline and a 1×1 float target for the length of one test. A test first fills the
// lamp uniform, through set_block or NightLamps::update, and then calls gpu_light, which writes
// the point and normal, draws and reads the texel. The results are compared with
// lamp_light_reference, which takes the same block on the CPU.
constexpr const char* PROBE_SHADER = R"(// Evaluates the lamp light at one point for a check.
layout(std140, binding = 0) uniform Probe {
    vec4 rel_pos;
    vec4 normal;
} probe;

#ifdef VESK_VERTEX
void vs_main() {
    vec2 corners[3] = vec2[3](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
    gl_Position = vec4(corners[gl_VertexID], 0.0, 1.0);
}
#endif

#ifdef VESK_FRAGMENT
layout(location = 0) out vec4 out_colour;
void fs_main() {
    out_colour = vec4(lamp_light(probe.rel_pos.xyz, probe.normal.xyz), 1.0);
}
#endif
)";

// Mirrors the std140 block of the shader. Full vec4 members keep both layouts equal without
// padding; the shader ignores w.
struct Probe {
    glm::vec4 rel_pos;
    glm::vec4 normal;
};

struct LampProbe : ::testing::Test {
    Device& device = gpu::test::headless().device;
    Queue& queue = gpu::test::headless().queue;
    NightLamps lamps;
    Buffer probe_u;
    BindGroupLayout probe_bl;
    BindGroup probe_bg;
    PipelineLayout pl;
    ShaderModule shader;
    RenderPipeline pipeline;
    Texture target;
    TextureView target_view;

    void SetUp() override {
        lamps = NightLamps::create(device).value();
        probe_u = device.create_buffer({.label = "probe-u", .size = sizeof(Probe),
                                        .usage = BufferUsage::Uniform | BufferUsage::CopyDst}).value();
        probe_bl = device.create_bind_group_layout(
            {.label = "probe-bl", .entries = {{.binding = 0, .visibility = ShaderStage::Fragment,
                                               .type = BindingType::UniformBuffer}}}).value();
        probe_bg = device.create_bind_group({.label = "probe-bg", .layout = probe_bl,
                                             .entries = {{0, BufferBinding{probe_u}}}}).value();
        // The order sets the group numbers: the probe is group 0 and the lamps are group 1, as
        // gpu_light binds them.
        pl = device.create_pipeline_layout({.label = "probe-pl", .bind_group_layouts = {probe_bl, lamps.layout}}).value();
        // The chunk goes in front because fs_main calls lamp_light, which GLSL needs declared
        // earlier in the source.
        auto made = device.create_shader_module({.label = "probe-shader",
                                                 .code = std::string(lamp_chunk()) + PROBE_SHADER});
        ASSERT_TRUE(made) << made.error().to_string();
        shader = *made;
        // A 32-bit float target stores light above 1 unclamped; the cases below reach 10 in the
        // red channel.
        auto pipe = device.create_render_pipeline(
            {.label = "probe-pipeline", .layout = pl, .vertex = {.module = shader},
             .fragment = FragmentState{.module = shader, .targets = {{.format = TextureFormat::Rgba32Float}}}});
        ASSERT_TRUE(pipe) << pipe.error().to_string();
        pipeline = *pipe;
        target = device.create_texture({.label = "probe-target", .size = {1, 1, 1},
                                        .format = TextureFormat::Rgba32Float,
                                        .usage = TextureUsage::RenderAttachment | TextureUsage::CopySrc}).value();
        target_view = device.create_view(target).value();
    }

    // Releases the objects in the reverse of their creation order, so users go before what they
    // refer to and the lamps go last.
    void TearDown() override {
        for (auto h : {target_view}) device.release(h);
        device.release(target);
        device.release(pipeline);
        device.release(shader);
        device.release(pl);
        device.release(probe_bg);
        device.release(probe_bl);
        device.release(probe_u);
        lamps.release(device);
    }

    // Overwrites the whole uniform, so no lamp of an earlier case stays behind.
    void set_block(const LampBlock& block) {
        ASSERT_TRUE(queue.write_buffer(lamps.uniform, 0, std::as_bytes(std::span(&block, 1))));
    }

    // Returns the light the shader computes for one point and normal under whatever lamps the
    // uniform holds now. The point must be in the same space as the lamp positions in the block.
    glm::vec3 gpu_light(const glm::vec3& rel_pos, const glm::vec3& normal) {
        Probe p{glm::vec4(rel_pos, 0.0f), glm::vec4(normal, 0.0f)};
        // EXPECT is used because gtest's ASSERT macros can't be used in a function that returns a
        // value.
        EXPECT_TRUE(queue.write_buffer(probe_u, 0, std::as_bytes(std::span(&p, 1))));
        auto enc = device.create_command_encoder("probe-enc");
        {
            auto pass = enc.begin_render_pass({.label = "probe-pass", .color_attachments = {{.view = target_view}}});
            pass.set_pipeline(pipeline);
            pass.set_bind_group(0, probe_bg);
            pass.set_bind_group(1, lamps.bind_group);
            // One oversized triangle built from gl_VertexID covers the pixel, so no vertex buffer
            // is bound.
            pass.draw(3);
            pass.end();
        }
        auto done = queue.submit(enc.finish().value());
        EXPECT_TRUE(done) << (done ? "" : done.error().to_string());
        auto img = read_texture(device, queue, target).value();
        float rgba[4];
        std::memcpy(rgba, img.bytes.data(), sizeof rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }
};

// The three colour channels differ, so swapped channels would show up.
LampBlock one_lamp(glm::vec3 pos, float radius, float strength) {
    Lamp lamp{glm::vec4(pos, radius), glm::vec4(1.0f, 0.5f, 0.25f, strength)};
    return lamp_block(std::span(&lamp, 1));
}

// The tolerance is absolute up to 1 and relative above it: for a wanted 10 it is 1e-4.
void lamp_chunk_expect_near(const glm::vec3& got, const glm::vec3& want, const char* what) {
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], want[i], 1e-5f * std::max(1.0f, std::abs(want[i]))) << what << " channel " << i;
}

TEST_F(LampProbe, NoLampsGiveNoLight) {
    set_block(LampBlock{});
    lamp_chunk_expect_near(gpu_light({0, 0, 0}, {0, 1, 0}), glm::vec3(0.0f), "empty block");
}

TEST_F(LampProbe, LightFollowsTheLampRules) {
    const glm::vec3 colour(1.0f, 0.5f, 0.25f);
    struct Case {
        const char* what;
        glm::vec3 lamp;
        float radius;
        glm::vec3 point;
        glm::vec3 normal;
        glm::vec3 want;
    };
    // The squared fade towards the reach, with x as distance over reach. At 0.75 it is (1 −
    // 0.3164)² ≈ 0.467, and at 1 it is 0.
    auto window2 = [](float x) { float w = 1.0f - x * x * x * x; return w * w; };
    // Wanted values are worked out by hand. A 0.5 m radius still lights a point at 0.75 m because
    // the reach becomes 1 m. Inside the 1.6 m core the strength stays 10, while at 3.2 m it falls
    // by (1.6 / 3.2)² = 0.25.
    const Case cases[] = {
        {"at the lamp", {1, 2, 3}, 20.0f, {1, 2, 3}, {0, 0, 1}, glm::vec3(0.0f)},
        {"at the radius", {1, 2, 3}, 20.0f, {1, 2, -17}, {0, 0, 1}, glm::vec3(0.0f)},
        {"radius below 1 m acts as 1 m", {0, 0, 0}, 0.5f, {0, 0, -0.75f}, {0, 0, 1}, colour * 10.0f * window2(0.75f)},
        {"core: 1 m", {0, 0, 0}, 100.0f, {0, -1, 0}, {0, 1, 0}, colour * 10.0f * window2(0.01f)},
        {"core: 1.5 m", {0, 0, 0}, 100.0f, {0, -1.5f, 0}, {0, 1, 0}, colour * 10.0f * window2(0.015f)},
        {"beyond the core: 3.2 m", {0, 0, 0}, 100.0f, {0, -3.2f, 0}, {0, 1, 0},
         colour * 10.0f * 0.25f * window2(0.032f)},
        {"facing away", {0, 0, 0}, 100.0f, {0, -3, 0}, {0, -1, 0}, glm::vec3(0.0f)},
    };
    for (const Case& c : cases) {
        LampBlock block = one_lamp(c.lamp, c.radius, 10.0f);
        set_block(block);
        glm::vec3 cpu = lamp_light_reference(block, c.point, c.normal);
        // The reference is checked against the hand values first and the GPU against the reference
        // next, so a failure tells which side is off.
        lamp_chunk_expect_near(cpu, c.want, c.what);
        lamp_chunk_expect_near(gpu_light(c.point, c.normal), cpu, c.what);
    }
}

TEST_F(LampProbe, GpuMatchesTheReferenceForManyLamps) {
    std::vector<Lamp> many;
    // 48 lamps on a 6 m ring, with radii from 3 to 15 m and differing heights, colours and
    // strengths, so a wrong index or stride changes the sum.
    for (int i = 0; i < 48; ++i) {
        float a = float(i) * 0.7f;
        many.push_back({glm::vec4(std::cos(a) * 6.0f, 2.0f + float(i % 5), std::sin(a) * 6.0f, 3.0f + float(i % 7) * 2.0f),
                        glm::vec4(0.5f + 0.01f * float(i), 0.8f, 1.0f - 0.01f * float(i), 5.0f + float(i))});
    }
    LampBlock block = lamp_block(many);
    set_block(block);
    const glm::vec3 points[] = {{0, 0, 0}, {1.5f, 0.2f, -2.0f}, {-4, 1, 3}, {5, 0, 5}};
    // Most of these normals aren't unit length, so the shader and the reference have to treat
    // length alike.
    const glm::vec3 normals[] = {{0, 1, 0}, {0.3f, 2.0f, 0.1f}, {-1, 1, 0}, {0, 1, 1}};
    for (size_t i = 0; i < 4; ++i) {
        glm::vec3 cpu = lamp_light_reference(block, points[i], normals[i]);
        // Guards against a match of two zeros.
        EXPECT_GT(cpu.x + cpu.y + cpu.z, 0.0f) << i;
        glm::vec3 gpu = gpu_light(points[i], normals[i]);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(gpu[c], cpu[c], 1e-4f * std::max(1.0f, cpu[c])) << i;
    }
}

TEST_F(LampProbe, UpdateWritesTheFrameLamps) {
    Camera cam;
    std::vector<Building> b{Building::create(BuildingKind::MainBase, cam.focus, {0, 0, 1}, BuildingState::operational())};
    ASSERT_TRUE(lamps.update(queue, cam, b, Terrain::flat_terrain(), glm::vec3(0.0f)));
    ASSERT_EQ(lamps.sources().size(), 1u);
    // A point 2 m under the lamp, facing up, gets the lamp's light.
    glm::vec3 under = glm::vec3(lamps.frame.lamps[0].pos) - glm::vec3(cam.focus) * 2.0f;
    // The expected light comes from the CPU-side lamp list, while the GPU reads the uniform, so
    // this fails if update didn't upload the frame.
    glm::vec3 cpu = lamp_light_reference(lamp_block(lamps.frame.lamps), under, glm::vec3(cam.focus));
    EXPECT_GT(cpu.x, 0.0f);
    lamp_chunk_expect_near(gpu_light(under, glm::vec3(cam.focus)), cpu, "updated block");
}

}  // namespace
}  // namespace vesk::lights
