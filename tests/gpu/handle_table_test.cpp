// Handles: released slots are reused under the next generation, so the tables stay as large
// as the most objects alive at once, and a stale handle is refused by the label of the object
// it named, never taken for the object that now holds its slot.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "gpu/state.h"
#include "support.h"

namespace vesk::gpu::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The least a table entry needs for these tests: the label is what not_live() prints, and value
// shows whose object get() returned.
struct Thing {
    std::string label;
    int value = 0;
};

// The low 32 bits of a handle stand for its slot, so two handles with equal low halves and
// different ids differ in generation. The result is compared between handles, and 1 is taken off
// it where handle_id() wants an index.
uint32_t slot_of(uint64_t id) { return uint32_t(id & 0xffff'ffffu); }

// One slot serves both objects: add, take, add leaves slots.size() at 1, and the two ids share
// their low half but are not equal. A lookup has to compare the generation as well as the slot, or
// first would find the second object.
TEST(HandleTable, AReleasedSlotIsReusedAndItsOldHandleStaysDead) {
    Table<Thing> table{"thing"};
    const uint64_t first = table.add({"first", 1});
    ASSERT_TRUE(table.take(first));
    EXPECT_EQ(table.live, 0u);
    const uint64_t second = table.add({"second", 2});

    EXPECT_EQ(table.slots.size(), 1u);
    EXPECT_EQ(slot_of(first), slot_of(second));
    EXPECT_NE(first, second);
    EXPECT_EQ(table.get(first), nullptr);
    ASSERT_NE(table.get(second), nullptr);
    EXPECT_EQ(table.get(second)->value, 2);
    // Releasing through the stale handle leaves the slot's new object alone.
    EXPECT_FALSE(table.take(first));
    EXPECT_NE(table.get(second), nullptr);
    EXPECT_EQ(table.live, 1u);
}

// Three adds make three slots. The slot released last is reused first, so b lands in the
// unlabelled object's slot and a's slot stays empty. After c the shared slot has held unlabelled,
// b and c in turn, which puts b's handle one generation behind and unlabelled's two. The wanted
// texts below rest on that reuse order.
TEST(HandleTable, NotLiveSaysWhyAndNamesTheObjectThatLeftLast) {
    Table<Thing> table{"thing"};
    const uint64_t a = table.add({"a"});
    const uint64_t unlabelled = table.add({""});
    const uint64_t kept = table.add({"kept"});
    table.take(a);
    table.take(unlabelled);
    const uint64_t b = table.add({"b"});  // reuses the unlabelled object's slot
    table.take(b);
    const uint64_t c = table.add({"c"});  // and again: the first handle there is two behind
    struct Case {
        const char* name;
        uint64_t id;
        const char* want;
    };
    // Index 7 lies past the three slots, and the slot of kept was handed out once, so generation 5
    // has not come up there; both count as never made. The slot remembers the label of the object
    // that left last: b can still be named although c lives there now, while the handle two behind
    // gets the wording without a label.
    const Case cases[] = {
        {"none", 0, "thing handle is not live (none given)"},
        {"slot never made", handle_id(7, 0), "thing handle is not live (not made by this device)"},
        {"generation not reached yet", handle_id(slot_of(kept) - 1, 5),
         "thing handle is not live (not made by this device)"},
        {"released, slot empty", a, "thing 'a' is not live (released)"},
        {"released, slot reused", b, "thing 'b' is not live (released)"},
        {"two generations behind", unlabelled, "thing handle is not live (released)"},
    };
    for (const auto& k : cases) EXPECT_EQ(table.not_live(k.id), k.want) << k.name;
    // The stale and made-up handles asked about above share slots with these two objects, which
    // must still be found.
    EXPECT_NE(table.get(c), nullptr);
    EXPECT_NE(table.get(kept), nullptr);
}

// Here the object is the last that left its slot, so the table knows it had no label and says so.
// That differs from the plain "thing handle" wording for a handle two generations behind, where
// the label is no longer known.
TEST(HandleTable, UnlabelledReleasedObjectIsShownAsUnlabelled) {
    Table<Thing> table{"thing"};
    const uint64_t id = table.add({""});
    table.take(id);
    EXPECT_EQ(table.not_live(id), "thing (unlabelled) is not live (released)");
}

TEST(HandleTable, ASlotWhoseGenerationsAreUsedUpIsRetired) {
    Table<Thing> table{"thing"};
    table.add({"worn"});
    // Written straight into the slot, so the id that add() returned no longer matches it; the
    // handle is rebuilt from index 0 and the new generation.
    table.slots[0].generation = UINT32_MAX;  // as after four billion reuses
    const uint64_t worn = handle_id(0, UINT32_MAX);
    ASSERT_TRUE(table.take(worn));
    const uint64_t next = table.add({"next"});

    EXPECT_EQ(table.slots.size(), 2u);  // a fresh slot: the worn one would give the same id again
    EXPECT_NE(slot_of(next), slot_of(worn));
    EXPECT_EQ(table.get(worn), nullptr);
    EXPECT_EQ(table.not_live(worn), "thing 'worn' is not live (released)");
}

// Reaches past the public handles into the device's tables, so tests can compare slot counts. The
// device member has to stay above state, because members are initialised in the order they are
// declared and state is read from device.
struct HandleFixture : ::testing::Test {
    Device& device = headless().device;
    Queue& queue = headless().queue;
    DeviceState& state = *device.state();
};

// Slot counts and the live count are taken after one cycle and must be the same after a million
// more. A slot that was not reused in each cycle would add a million entries to its table; an
// object not released would raise the live count as well.
TEST_F(HandleFixture, AMillionCreateReleaseCyclesLeaveTheTablesTheirSize) {
    auto texture = device.create_texture({.label = "cycle-texture",
                                          .size = {4, 4, 1},
                                          .format = TextureFormat::Rgba8Unorm,
                                          .usage = TextureUsage::TextureBinding}).value();
    auto layout = device.create_bind_group_layout(
        {.label = "cycle-bl",
         .entries = {{.binding = 0, .visibility = ShaderStage::Fragment, .type = BindingType::UniformBuffer}}}).value();
    auto uniform = device.create_buffer({.label = "cycle-u", .size = 256, .usage = BufferUsage::Uniform}).value();
    // What a frame makes and lets go: a view of its image, a small buffer, a bind group.
    auto cycle = [&] {
        // Each of the three is tried even if an earlier one failed, and whatever was made is
        // released, so a failed cycle does not leave objects behind that would blur the counts.
        // The group binds the long-lived uniform buffer, not the one made here, so the two can be
        // released in either order.
        auto view = device.create_view(texture, {.label = "frame-view"});
        auto buffer = device.create_buffer({.label = "frame-buffer", .size = 64, .usage = BufferUsage::Vertex});
        auto group = device.create_bind_group(
            {.label = "frame-bg", .layout = layout, .entries = {{0, BufferBinding{uniform}}}});
        const bool made = view && buffer && group;
        if (view) device.release(*view);
        if (buffer) device.release(*buffer);
        if (group) device.release(*group);
        return made;
    };
    // The first cycle may have to grow the tables. If the view table has n slots and none is free,
    // it ends this cycle with n + 1, and later cycles take that same slot. Measured before this
    // call, the sizes could differ by one without any fault.
    ASSERT_TRUE(cycle());
    const std::array<size_t, 3> slots{state.views.slots.size(), state.buffers.slots.size(),
                                      state.groups.slots.size()};
    const size_t live = device.live_objects();

    size_t failed = 0;
    // A failed cycle adds 1 and the loop goes on, so a broken run reports a single number instead
    // of up to a million messages.
    for (int i = 0; i < 1'000'000; ++i) failed += !cycle();

    EXPECT_EQ(failed, 0u);
    EXPECT_EQ((std::array<size_t, 3>{state.views.slots.size(), state.buffers.slots.size(),
                                     state.groups.slots.size()}),
              slots);
    EXPECT_EQ(device.live_objects(), live);
    device.release(uniform);
    device.release(layout);
    device.release(texture);
}

// Draws nothing: enough pipeline for a pass to accept a bind group and a vertex buffer.
constexpr const char* UNIFORM_POINTS = R"(
layout(std140, binding = 0) uniform Params { vec4 colour; } params;
#ifdef VESK_VERTEX
layout(location = 0) in vec4 pos;
void vs_main() { gl_Position = pos; }
#endif
#ifdef VESK_FRAGMENT
layout(location = 0) out vec4 o;
void fs_main() { o = params.colour; }
#endif
)";

// Each case makes an object labelled old-object, releases it and at once makes new-object, which
// takes the freed slot. The old handle is then used in one way the layer has to refuse, and the
// error has to name the old label and not the new one. Everything else a case touches is live, so
// the stale handle is the one thing to refuse.
TEST_F(HandleFixture, AStaleHandleToAReusedSlotIsRefusedByItsLabel) {
    auto target = device.create_texture({.label = "stale-target",
                                         .size = {4, 4, 1},
                                         .format = TextureFormat::Rgba8Unorm,
                                         .usage = TextureUsage::RenderAttachment | TextureUsage::TextureBinding})
                      .value();
    auto target_view = device.create_view(target).value();
    auto layout = device.create_bind_group_layout(
        {.label = "stale-bl",
         .entries = {{.binding = 0, .visibility = ShaderStage::Fragment, .type = BindingType::UniformBuffer}}}).value();
    // Serves the texture view case; the other cases bind a uniform buffer through the layout
    // above.
    auto texture_layout = device.create_bind_group_layout(
        {.label = "stale-tex-bl",
         .entries = {{.binding = 0, .visibility = ShaderStage::Fragment, .type = BindingType::Texture},
                     {.binding = 1, .visibility = ShaderStage::Fragment, .type = BindingType::FilteringSampler}}})
                              .value();
    auto sampler = device.create_sampler({.label = "stale-smp"}).value();
    auto shader = device.create_shader_module({.label = "stale-shader", .code = UNIFORM_POINTS}).value();
    auto pl = device.create_pipeline_layout({.label = "stale-pl", .bind_group_layouts = {layout}}).value();
    auto pipeline = device.create_render_pipeline(
        {.label = "stale-pipeline",
         .layout = pl,
         .vertex = {.module = shader, .buffers = {{.array_stride = 16, .attributes = {{VertexFormat::Float32x4, 0, 0}}}}},
         .primitive = {.topology = PrimitiveTopology::PointList},
         .fragment = FragmentState{.module = shader, .targets = {{.format = TextureFormat::Rgba8Unorm}}}}).value();

    // The usages cover each role the cases give such a buffer: bound in a group, set as a vertex
    // buffer, written through the queue. A refusal then cannot come from a missing usage flag.
    auto uniform = [&](const char* label) {
        return device.create_buffer(
            {.label = label, .size = 256, .usage = BufferUsage::Uniform | BufferUsage::Vertex | BufferUsage::CopyDst})
            .value();
    };
    auto group_over = [&](Buffer b, const char* label) {
        return device.create_bind_group({.label = label, .layout = layout, .entries = {{0, BufferBinding{b}}}}).value();
    };
    // Records one pass that uses the stale handle the way `use` does; returns the submit's result.
    auto in_pass = [&](const std::function<void(RenderPass&)>& use) {
        auto enc = device.create_command_encoder("stale-frame");
        {
            auto pass = enc.begin_render_pass({.label = "stale-pass", .color_attachments = {{.view = target_view}}});
            use(pass);
        }
        // The pass calls return nothing the cases look at, so a stale handle used while recording
        // has to come out of submit(). finish() is expected to succeed even then, as value()
        // throws on an error.
        return queue.submit(enc.finish().value());
    };

    struct Case {
        const char* name;
        // Makes the old object, releases it, makes the new one in its slot; returns the error of
        // a use of the old handle, and the slots of the old and the new handle.
        std::function<std::tuple<Result<void>, uint64_t, uint64_t>()> run;
    };
    // Sixteen bytes to write; the cases look at whether the write is accepted, not at what it
    // holds.
    const std::array<float, 4> data{};
    const Case cases[] = {
        {"buffer written through the queue",
         [&] {
             auto old = uniform("old-object");
             device.release(old);
             // The release has to come first: made while old was alive, this buffer would get
             // another slot and the case would no longer test reuse.
             auto fresh = uniform("new-object");
             auto r = queue.write_buffer(old, 0, bytes_of(data));
             // The same write through the new handle must work, which shows that the refusal goes
             // by generation and not by slot.
             EXPECT_TRUE(queue.write_buffer(fresh, 0, bytes_of(data)));
             device.release(fresh);
             return std::tuple{r, old.id, fresh.id};
         }},
        {"buffer set as a vertex buffer",
         [&] {
             auto old = uniform("old-object");
             device.release(old);
             auto fresh = uniform("new-object");
             // Built over the new buffer, so the pipeline and group are in order and the vertex
             // buffer is the one stale handle in the pass.
             auto group = group_over(fresh, "fresh-bg");
             auto r = in_pass([&](RenderPass& pass) {
                 pass.set_pipeline(pipeline);
                 pass.set_bind_group(0, group);
                 pass.set_vertex_buffer(0, old);
                 pass.draw(1);
             });
             device.release(group);
             device.release(fresh);
             return std::tuple{r, old.id, fresh.id};
         }},
        {"bind group set in a pass",
         [&] {
             // Both groups sit over this one live buffer, so the stale part is the group handle
             // itself.
             auto buffer = uniform("group-u");
             auto old = group_over(buffer, "old-object");
             device.release(old);
             auto fresh = group_over(buffer, "new-object");
             auto r = in_pass([&](RenderPass& pass) {
                 pass.set_pipeline(pipeline);
                 pass.set_bind_group(0, old);
             });
             device.release(fresh);
             device.release(buffer);
             return std::tuple{r, old.id, fresh.id};
         }},
        {"buffer behind a bind group",
         [&] {
             auto old = uniform("old-object");
             // The group is made while old is alive and outlives it. The handle set in the pass is
             // therefore live, and the stale one is found by looking at what the group holds. The
             // slot behind it now belongs to fresh, so without a generation check the group would
             // quietly bind the new buffer.
             auto group = group_over(old, "held-bg");
             device.release(old);
             auto fresh = uniform("new-object");
             auto r = in_pass([&](RenderPass& pass) {
                 pass.set_pipeline(pipeline);
                 pass.set_bind_group(0, group);
             });
             device.release(group);
             device.release(fresh);
             return std::tuple{r, old.id, fresh.id};
         }},
        {"texture view bound into a new group",
         [&] {
             auto old = device.create_view(target, {.label = "old-object"}).value();
             device.release(old);
             auto fresh = device.create_view(target, {.label = "new-object"}).value();
             // This case is refused when the group is made, not at submit, so no pass is recorded.
             auto group = device.create_bind_group(
                 {.label = "view-bg", .layout = texture_layout, .entries = {{0, old}, {1, sampler}}});
             device.release(fresh);
             // Starts out as success. If the group was made after all, it is released and r stays
             // a success, which the loop below reports as a failure.
             Result<void> r;
             if (group) device.release(*group);
             else r = std::unexpected(group.error());
             return std::tuple{r, old.id, fresh.id};
         }},
        {"render pipeline set in a pass",
         [&] {
             // The two pipelines have the same description apart from the label, so the label in
             // the error is what tells which one was meant.
             auto old = device.create_render_pipeline(
                 {.label = "old-object",
                  .layout = pl,
                  .vertex = {.module = shader,
                             .buffers = {{.array_stride = 16, .attributes = {{VertexFormat::Float32x4, 0, 0}}}}},
                  .primitive = {.topology = PrimitiveTopology::PointList},
                  .fragment = FragmentState{.module = shader, .targets = {{.format = TextureFormat::Rgba8Unorm}}}})
                            .value();
             device.release(old);
             auto fresh = device.create_render_pipeline(
                 {.label = "new-object",
                  .layout = pl,
                  .vertex = {.module = shader,
                             .buffers = {{.array_stride = 16, .attributes = {{VertexFormat::Float32x4, 0, 0}}}}},
                  .primitive = {.topology = PrimitiveTopology::PointList},
                  .fragment = FragmentState{.module = shader, .targets = {{.format = TextureFormat::Rgba8Unorm}}}})
                              .value();
             auto r = in_pass([&](RenderPass& pass) { pass.set_pipeline(old); });
             device.release(fresh);
             return std::tuple{r, old.id, fresh.id};
         }},
    };
    for (const auto& c : cases) {
        auto [r, old_id, fresh_id] = c.run();
        // Guards the premise of the case: if the new object went to another slot, the checks below
        // could pass without showing anything about reuse.
        EXPECT_EQ(slot_of(old_id), slot_of(fresh_id)) << c.name << ": the new object should take the old slot";
        // Leaves the test here if the stale use was accepted, because error() may not be read from
        // a result that holds none.
        ASSERT_FALSE(r) << c.name;
        const std::string text = r.error().to_string();
        EXPECT_THAT(text, HasSubstr("'old-object' is not live (released)")) << c.name;
        EXPECT_THAT(text, Not(HasSubstr("new-object"))) << c.name;
    }

    device.release(pipeline);
    device.release(pl);
    device.release(shader);
    device.release(sampler);
    device.release(texture_layout);
    device.release(layout);
    device.release(target_view);
    device.release(target);
}

}  // namespace
}  // namespace vesk::gpu::test
