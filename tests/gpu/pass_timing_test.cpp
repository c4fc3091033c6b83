// Timer queries around passes: stretches named by pass and pipeline, in run order, none when
// timing is off, and the clear count to the pass's first stretch.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"

namespace vesk::gpu::test {
namespace {

// One oversized triangle covers the whole target: ids 0, 1 and 2 give the corners (-1, -1), (3,
// -1) and (-1, 3). Each pixel therefore gets the same constant colour, whichever pipeline draws
// it.
constexpr const char* FILL = R"(
#ifdef VESK_VERTEX
void vs_main() {
    vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID >> 1) * 4 - 1));
    gl_Position = vec4(p, 0.0, 1.0);
}
#endif
#ifdef VESK_FRAGMENT
layout(location = 0) out vec4 o;
void fs_main() { o = vec4(0.5, 0.25, 0.125, 1.0); }
#endif
)";

// A timing result without its duration, which changes from run to run. The defaulted comparison
// lets a whole list be checked for names and order at once.
struct Stretch {
    std::string pass, pipeline;
    bool operator==(const Stretch&) const = default;
};

class PassTimingTest : public testing::Test {
protected:
    void SetUp() override {
        target = device.create_texture({.label = "timing-target",
                                        .size = {64, 64, 1},
                                        .format = TextureFormat::Rgba8Unorm,
                                        .usage = TextureUsage::RenderAttachment | TextureUsage::CopySrc}).value();
        view = device.create_view(target).value();
        shader = device.create_shader_module({.label = "timing-shader", .code = FILL}).value();
        layout = device.create_pipeline_layout({.label = "timing-pl"}).value();
        // The two pipelines differ only in their label, which is what the results report. Their
        // order matters: run() picks them by index, 0 for fill-a and 1 for fill-b.
        for (const char* name : {"fill-a", "fill-b"})
            pipelines.push_back(device.create_render_pipeline(
                {.label = name,
                 .layout = layout,
                 .vertex = {.module = shader},
                 .fragment = FragmentState{.module = shader, .targets = {{.format = TextureFormat::Rgba8Unorm}}}})
                                    .value());
    }
    void TearDown() override {
        // The timing mode and any results not yet taken belong to the device that the whole binary
        // shares, so both are reset here before the next test sees them.
        device.set_pass_timing(PassTiming::Off);
        (void)device.take_pass_times();
        for (auto p : pipelines) device.release(p);
        device.release(layout);
        device.release(shader);
        device.release(view);
        device.release(target);
    }

    // Two passes: "first" draws with fill-a, fill-b, fill-b again and fill-a; "second" draws nothing.
    std::vector<PassTime> run(PassTiming mode) {
        device.set_pass_timing(mode);
        auto enc = device.create_command_encoder("timing");
        {
            auto pass = enc.begin_render_pass(
                {.label = "first", .color_attachments = {{.view = view, .load_op = LoadOp::Clear}}});
            // Setting fill-b twice in a row checks that a repeat does not split a stretch, and
            // going back to fill-a checks that a later return is listed again and not merged with
            // the first.
            for (int i : {0, 1, 1, 0}) {
                pass.set_pipeline(pipelines[size_t(i)]);
                pass.draw(3);
            }
        }
        // Load keeps what the first pass drew, so the target still holds the fill colour when a
        // test reads it back.
        enc.begin_render_pass({.label = "second", .color_attachments = {{.view = view, .load_op = LoadOp::Load}}})
            .end();
        auto done = headless().queue.submit(enc.finish().value());
        // ASSERT_TRUE cannot be used here: it returns without a value, and this function returns a
        // vector.
        EXPECT_TRUE(done) << (done ? "" : done.error().to_string());
        return device.take_pass_times();
    }

    static std::vector<Stretch> names(const std::vector<PassTime>& times) {
        std::vector<Stretch> out;
        for (const PassTime& t : times) {
            EXPECT_GE(t.ms, 0.0) << t.pass << "/" << t.pipeline;
            out.push_back({t.pass, t.pipeline});
        }
        return out;
    }

    Device& device = headless().device;
    Texture target;
    TextureView view;
    ShaderModule shader;
    PipelineLayout layout;
    std::vector<RenderPipeline> pipelines;
};

TEST_F(PassTimingTest, StretchesFollowTheModeInRunOrder) {
    EXPECT_TRUE(run(PassTiming::Off).empty());
    // Timed by pass, each pass gives one stretch with an empty pipeline name, even the second one
    // that draws nothing.
    EXPECT_EQ(names(run(PassTiming::Passes)), (std::vector<Stretch>{{"first", ""}, {"second", ""}}));
    // A pipeline set again runs on in its stretch; the clear has a stretch of its own.
    EXPECT_EQ(names(run(PassTiming::Pipelines)),
              (std::vector<Stretch>{{"first", ""}, {"first", "fill-a"}, {"first", "fill-b"}, {"first", "fill-a"},
                                    {"second", ""}}));
    // Results are taken once: a second take is empty, and turning timing off stops new ones.
    EXPECT_TRUE(device.take_pass_times().empty());
    EXPECT_TRUE(run(PassTiming::Off).empty());
}

// Untimed and timed runs are held to the same expected colour, so the queries may not disturb the
// drawing when stretches split a pass.
TEST_F(PassTimingTest, TimedPassesDrawTheSamePicture) {
    for (PassTiming mode : {PassTiming::Off, PassTiming::Pipelines}) {
        (void)run(mode);
        const Image img = read_texture(device, headless().queue, target).value();
        // The shader's 0.5, 0.25 and 0.125 scale to 127.5, 63.75 and 31.875. The tolerance of 1
        // accepts 127 as well as 128 for red.
        EXPECT_TRUE(near(pixel(img, 10, 10), Rgba{128, 64, 32, 255}, 1)) << int(mode);
    }
}

}  // namespace
}  // namespace vesk::gpu::test
