// A warm frame records and runs without a heap allocation per command: recordings reuse the
// storage earlier ones left with the device, and error texts are only made for errors. So a
// frame of 10,000 draws allocates exactly as often as a frame of 100.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <new>

#include "core/env.h"
#include "support.h"

namespace {

// Allocations made through operator new on this thread while counting is on. The counter
// replaces the program's operator new; it forwards to malloc, so the sanitizers still watch.
thread_local bool counting = false;
// Being per thread, this count leaves out whatever other threads allocate during a frame.
thread_local size_t allocations = 0;

// Shared by the throwing forms of operator new. A request for 0 bytes becomes 1, because malloc(0)
// may return null while operator new has to return a usable pointer or throw.
void* allocate(std::size_t size) {
    if (counting) ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
// The nothrow forms report failure by returning null, so they call malloc directly. They do not
// pass through allocate() and do not add to the count.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
// Memory from the replaced operator new comes from malloc, so each matching delete has to hand it
// to free. The sized forms have no use for the size.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace vesk::gpu::test {
namespace {

// Counts for as long as the object lives, starting from zero. Two must not overlap on one thread:
// the inner one would reset the count and, when destroyed, switch counting off for the outer one.
struct Counting {
    Counting() {
        allocations = 0;
        counting = true;
    }
    ~Counting() { counting = false; }
    size_t total() const { return allocations; }
};

constexpr const char* TINTED_POINTS = R"(
layout(std140, binding = 0) uniform Params { vec4 tint; } params;
#ifdef VESK_VERTEX
layout(location = 0) in vec4 pos;
void vs_main() { gl_Position = pos; }
#endif
#ifdef VESK_FRAGMENT
layout(location = 0) out vec4 o;
void fs_main() { o = params.tint; }
#endif
)";

TEST(RecordingAllocations, AWarmFrameAllocatesAsOftenForTenThousandDrawsAsForAHundred) {
    env::Override checks_per_pass("VESK_GPU_DEBUG", std::nullopt);
    Device& device = headless().device;
    Queue& queue = headless().queue;
    auto target = device.create_texture({.label = "alloc-target",
                                         .size = {16, 16, 1},
                                         .format = TextureFormat::Rgba8Unorm,
                                         .usage = TextureUsage::RenderAttachment}).value();
    auto view = device.create_view(target).value();
    auto layout = device.create_bind_group_layout(
        {.label = "alloc-bl",
         .entries = {{.binding = 0, .visibility = ShaderStage::Fragment, .type = BindingType::UniformBuffer}}}).value();
    auto uniform = device.create_buffer({.label = "alloc-u", .size = 256, .usage = BufferUsage::Uniform}).value();
    auto group = device.create_bind_group(
        {.label = "alloc-bg", .layout = layout, .entries = {{0, BufferBinding{uniform}}}}).value();
    // Room for exactly one vec4 position, matching the pipeline's stride of 16. Index 0 is
    // therefore the only one a draw may use.
    auto points = device.create_buffer({.label = "alloc-points", .size = 16, .usage = BufferUsage::Vertex}).value();
    const std::array<uint16_t, 2> zero_indices{};
    auto indices =
        device.create_buffer_init({.label = "alloc-indices", .usage = BufferUsage::Index}, bytes_of(zero_indices))
            .value();
    auto shader = device.create_shader_module({.label = "alloc-shader", .code = TINTED_POINTS}).value();
    auto pl = device.create_pipeline_layout({.label = "alloc-pl", .bind_group_layouts = {layout}}).value();
    // With a point list a single index makes a whole primitive, so draw_indexed(1) is a complete
    // draw and the GPU has little to do even for 10,000 of them.
    auto pipeline = device.create_render_pipeline(
        {.label = "alloc-pipeline",
         .layout = pl,
         .vertex = {.module = shader, .buffers = {{.array_stride = 16, .attributes = {{VertexFormat::Float32x4, 0, 0}}}}},
         .primitive = {.topology = PrimitiveTopology::PointList},
         .fragment = FragmentState{.module = shader, .targets = {{.format = TextureFormat::Rgba8Unorm}}}}).value();

    // Draws with a pipeline and bind group change every 100, as the renderers will.
    auto frame = [&](uint32_t draws) {
        // Counting starts before the encoder is made and lasts until after the submit, so
        // recording, finishing and submitting all fall inside the measured span.
        Counting count;
        auto enc = device.create_command_encoder("alloc-frame");
        {
            auto pass = enc.begin_render_pass({.label = "alloc-pass", .color_attachments = {{.view = view}}});
            pass.set_vertex_buffer(0, points);
            pass.set_index_buffer(indices, IndexFormat::Uint16);
            for (uint32_t i = 0; i < draws; ++i) {
                // A frame of 100 draws sets the pipeline and group once, at i = 0, while one of
                // 10,000 sets them 100 times. Equal totals thus also show that these changes cost
                // no allocation each.
                if (i % 100 == 0) {
                    pass.set_pipeline(pipeline);
                    pass.set_bind_group(0, group);
                }
                pass.draw_indexed(1);
            }
        }
        auto done = queue.submit(enc.finish().value());
        EXPECT_TRUE(done) << (done ? "" : done.error().to_string());
        return count.total();
    };
    // The larger size has to come first. Storage grown by a frame of 100 would be too small for
    // 10,000 draws, and the growth would then be counted in the measured frame.
    frame(10'000);  // warms the recording storage and the driver
    frame(10'000);
    const size_t hundred = frame(100);
    const size_t ten_thousand = frame(10'000);
    // The totals are compared with each other and not with zero, which leaves room for a fixed
    // cost per frame. One allocation per draw would set them 9,900 apart.
    EXPECT_EQ(ten_thousand, hundred) << "100 draws made " << hundred << " allocations";

    // Released only after both measured frames, with the pipeline and the group going before the
    // layouts and buffers they were made from.
    device.release(pipeline);
    device.release(pl);
    device.release(shader);
    device.release(indices);
    device.release(points);
    device.release(group);
    device.release(uniform);
    device.release(layout);
    device.release(view);
    device.release(target);
}

}  // namespace
}  // namespace vesk::gpu::test
