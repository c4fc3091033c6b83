#pragma once
// The pattern of the world's small renderers: their uniform group at group 0 (see
// uniform_group.h), a pipeline layout with any further groups after it, and their shader,
// labelled by a prefix ("<p>-u", "<p>-bl", "<p>-bg", "<p>-pl", "<p>-shader").

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gpu/layer.h"
#include "gpu/uniform_group.h"

namespace vesk::gpu {

struct SceneProgram {
    UniformGroup uniforms;
    PipelineLayout pipeline_layout{};
    ShaderModule shader{};

    // `more_groups` follow the block's group in the pipeline layout (group 1, ...). On failure
    // nothing made is left behind.
    static Result<SceneProgram> create(const Device& device, std::string_view prefix, uint64_t uniform_size,
                                       std::string_view shader_code, const std::vector<BindGroupLayout>& more_groups = {},
                                       const UniformGroupExtras& extras = {});
    void release(const Device& device);
};

// A world pipeline into the scene's colour target and Depth32Float depth. Opaque (no blend):
// depth written with compare less, back faces culled. Blended: compare less-or-equal without
// depth writes, no culling.
Result<RenderPipeline> create_scene_pipeline(const Device& device, std::string label, const SceneProgram& program,
                                             std::vector<VertexBufferLayout> buffers, TextureFormat format,
                                             uint32_t sample_count, std::optional<BlendState> blend);

}  // namespace vesk::gpu
