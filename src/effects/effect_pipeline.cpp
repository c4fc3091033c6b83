/*
 * Builds an effect's scene program, then the blended pipeline that depends on it, and returns both
 * as one bundle that the caller has to release. Errors carry the effect's prefix as context.
 */
#include "effects/effect_pipeline.h"

namespace vesk::effects {

using namespace gpu;

Result<EffectPipeline> EffectPipeline::create(const Device& device, const EffectPipelineDesc& desc) {
    EffectPipeline p;
    auto program = SceneProgram::create(device, desc.prefix, desc.uniform_size, desc.shader, {}, desc.group);
    if (!program) return std::unexpected(program.error().context(desc.prefix));
    p.program = *program;
    auto pipeline = create_scene_pipeline(device, desc.prefix + "-pipeline", p.program, desc.buffers,
                                          desc.target.color_format, desc.target.sample_count, desc.blend);
    if (!pipeline) {
        // The program already exists here and would leak without this release.
        p.release(device);
        return std::unexpected(pipeline.error().context(desc.prefix));
    }
    p.pipeline = *pipeline;
    return p;
}

// Resetting to defaults leaves no stale handles behind in the bundle.
void EffectPipeline::release(const Device& device) {
    device.release(pipeline);
    program.release(device);
    *this = EffectPipeline{};
}

}  // namespace vesk::effects
