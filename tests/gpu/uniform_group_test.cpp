// A renderer's uniform block with its layout and bind group, made in one call: the labels and
// the block's size reach the objects, the group binds the buffer at binding 0 for both stages,
// and a refused block leaves nothing behind.

#include <gtest/gtest.h>

#include "gpu/state.h"
#include "gpu/support.h"
#include "gpu/uniform_group.h"

namespace vesk::gpu {
namespace {

TEST(UniformGroup, BindsTheBlockAtBindingZeroForBothStages) {
    const Device& device = test::headless().device;
    const size_t live = device.live_objects();
    auto g = create_uniform_group(device, 96, {"t-u", "t-bl", "t-bg"});
    ASSERT_TRUE(g) << g.error().to_string();
    EXPECT_EQ(device.live_objects(), live + 3);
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

TEST(UniformGroup, ABlockPastTheBufferLimitFailsNamingItAndLeavesNothing) {
    const Device& device = test::headless().device;
    const size_t live = device.live_objects();
    const uint64_t too_big = device.state()->limits.max_buffer_size + 1;
    auto g = create_uniform_group(device, too_big, {"huge-u", "huge-bl", "huge-bg"});
    ASSERT_FALSE(g);
    EXPECT_NE(g.error().to_string().find("'huge-u'"), std::string::npos) << g.error().to_string();
    EXPECT_EQ(device.live_objects(), live);
}

}  // namespace
}  // namespace vesk::gpu
