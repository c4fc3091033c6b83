#pragma once
// The pattern of the small effect renderers: one uniform block at group 0, binding 0, seen by
// both stages, with its layout, bind group, pipeline layout and shader, labelled by a prefix
// ("<p>-u", "<p>-bl", "<p>-bg", "<p>-pl", "<p>-shader").

#include <string>
#include <string_view>
#include <vector>

#include <optional>

#include "gpu/layer.h"

namespace vesk::gpu {

struct UniformSet {
    Buffer uniform{};
    BindGroupLayout layout{};
    BindGroup bind_group{};
    PipelineLayout pipeline_layout{};
    ShaderModule shader{};

    // `more_groups` follow the block's layout in the pipeline layout (group 1, ...).
    static Result<UniformSet> create(const Device& device, std::string_view prefix, uint64_t uniform_size,
                                     std::string_view shader_code, const std::vector<BindGroupLayout>& more_groups = {});
    void release(const Device& device);
};

// A world pipeline into the scene's colour target and Depth32Float depth. Opaque (no blend):
// depth written with compare less, back faces culled. Blended: compare less-or-equal without
// depth writes, no culling.
Result<RenderPipeline> create_scene_pipeline(const Device& device, std::string label, const UniformSet& set,
                                             std::vector<VertexBufferLayout> buffers, TextureFormat format,
                                             uint32_t sample_count, std::optional<BlendState> blend);

}  // namespace vesk::gpu
