// A renderer's uniform block with its layout and bind group, made in one call: the labels and
// the block's size reach the objects, the group binds the buffer at binding 0 for both stages,
// a prefix gives the usual "-u", "-bl", "-bg" labels, further entries follow the block, and a
// refused block leaves nothing behind.

#include <gtest/gtest.h>

#include "gpu/state.h"
#include "gpu/support.h"
#include "gpu/uniform_group.h"

namespace vesk::gpu {
namespace {

TEST(UniformGroup, BindsTheBlockAtBindingZeroForBothStages) {
    const Device& device = test::headless().device;
    // The device is shared by the whole binary and may already hold objects, so the counts are
    // compared with this starting value and not with zero.
    const size_t live = device.live_objects();
    auto g = create_uniform_group(device, 96, {"t-u", "t-bl", "t-bg"});
    ASSERT_TRUE(g) << g.error().to_string();
    // One buffer, one layout and one bind group, and no helper object besides.
    EXPECT_EQ(device.live_objects(), live + 3);
    // The handles carry only ids, so the test looks the objects up in the device's own tables to
    // see what was really created. Each lookup may give null and is checked before use.
    DeviceState& state = *device.state();
    const BufferObj* buffer = state.buffers.get(g->buffer.id);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->label, "t-u");
    EXPECT_EQ(buffer->size, 96u);
    EXPECT_EQ(buffer->usage, BufferUsage::Uniform | BufferUsage::CopyDst);
    const BindGroupLayoutObj* layout = state.group_layouts.get(g->layout.id);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->label, "t-bl");
    ASSERT_EQ(layout->entries.size(), 1u);
    EXPECT_EQ(layout->entries[0].binding, 0u);
    // No extras are passed here, so this is the default visibility; the next test narrows it.
    EXPECT_EQ(layout->entries[0].visibility, ShaderStage::VertexFragment);
    EXPECT_EQ(layout->entries[0].type, BindingType::UniformBuffer);
    const BindGroupObj* group = state.groups.get(g->bind_group.id);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->label, "t-bg");
    ASSERT_EQ(group->buffers.size(), 1u);
    EXPECT_EQ(group->buffers[0], g->buffer);
    device.release(g->bind_group);
    device.release(g->layout);
    device.release(g->buffer);
    EXPECT_EQ(device.live_objects(), live);
}

TEST(UniformGroup, PrefixedLabelsAndFurtherEntriesFollowTheBlock) {
    const Device& device = test::headless().device;
    // Taken before the texture, view and sampler are made, so the last check covers these three as
    // well as the group's own objects.
    const size_t live = device.live_objects();
    auto tex = device.create_texture({.label = "t-tex",
                                      .size = {4, 4, 1},
                                      .format = TextureFormat::R8Unorm,
                                      .usage = TextureUsage::TextureBinding});
    ASSERT_TRUE(tex) << tex.error().to_string();
    auto view = device.create_view(*tex);
    ASSERT_TRUE(view) << view.error().to_string();
    auto smp = device.create_sampler({.label = "t-smp"});
    ASSERT_TRUE(smp) << smp.error().to_string();
    // The outer visibility applies to the uniform block alone; each further entry states its own.
    // Numbering starts at 1 because the block holds binding 0, and the texture entry's sampler
    // value of 2 is the binding of the sampler entry after it.
    const UniformGroupExtras extras{
        .visibility = ShaderStage::Vertex,
        .entries = {{.binding = 1, .visibility = ShaderStage::Fragment, .type = BindingType::Texture, .sampler = 2},
                    {.binding = 2, .visibility = ShaderStage::Fragment, .type = BindingType::FilteringSampler}},
        .bindings = {{1, *view}, {2, *smp}}};
    auto g = create_uniform_group(device, 64, UniformGroupLabels::prefixed("fx"), extras);
    ASSERT_TRUE(g) << g.error().to_string();
    DeviceState& state = *device.state();
    EXPECT_EQ(state.buffers.get(g->buffer.id)->label, "fx-u");
    const BindGroupLayoutObj* layout = state.group_layouts.get(g->layout.id);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->label, "fx-bl");
    ASSERT_EQ(layout->entries.size(), 3u);
    EXPECT_EQ(layout->entries[0].binding, 0u);
    EXPECT_EQ(layout->entries[0].visibility, ShaderStage::Vertex);
    EXPECT_EQ(layout->entries[0].type, BindingType::UniformBuffer);
    EXPECT_EQ(layout->entries[1].type, BindingType::Texture);
    EXPECT_EQ(layout->entries[2].type, BindingType::FilteringSampler);
    const BindGroupObj* group = state.groups.get(g->bind_group.id);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->label, "fx-bg");
    // The block is the only buffer and the texture's view the only view; the sampler adds to
    // neither list.
    ASSERT_EQ(group->buffers.size(), 1u);
    EXPECT_EQ(group->buffers[0], g->buffer);
    ASSERT_EQ(group->views.size(), 1u);
    EXPECT_EQ(group->views[0], *view);
    // Releases the group's own objects and resets the buffer handle to an empty one. The view,
    // sampler and texture passed in as extras still belong to the test, which releases them
    // afterwards.
    g->release(device);
    EXPECT_EQ(g->buffer, Buffer{});
    device.release(*smp);
    device.release(*view);
    device.release(*tex);
    EXPECT_EQ(device.live_objects(), live);
}

TEST(UniformGroup, ABlockPastTheBufferLimitFailsNamingItAndLeavesNothing) {
    const Device& device = test::headless().device;
    const size_t live = device.live_objects();
    // One byte over the limit is the smallest size that must be refused. Reading the limit from
    // the device keeps the test valid whatever that limit is.
    const uint64_t too_big = device.state()->limits.max_buffer_size + 1;
    auto g = create_uniform_group(device, too_big, {"huge-u", "huge-bl", "huge-bg"});
    ASSERT_FALSE(g);
    EXPECT_NE(g.error().to_string().find("'huge-u'"), std::string::npos) << g.error().to_string();
    // An unchanged count shows that the failed call kept no layout or group alive without its
    // buffer.
    EXPECT_EQ(device.live_objects(), live);
}

}  // namespace
}  // namespace vesk::gpu
