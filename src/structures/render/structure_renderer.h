#pragma once
// The structure renderer: one instanced draw per building kind with records, then the
// foundation pillars and the progress rings over the same records. The records come from
// StructureBatch; "struct-inst" is replaced only when it must grow.

#include <array>
#include <optional>
#include <span>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "camera/camera.h"
#include "core/result.h"
#include "gpu/layer.h"
#include "structures/render/structure_instances.h"

namespace vesk::structures {

struct StructureTarget {
    gpu::TextureFormat color_format = gpu::TextureFormat::Bgra8UnormSrgb;
    uint32_t sample_count = 1;
};

struct GpuMesh {
    gpu::Buffer vertices{};
    gpu::Buffer indices{};
    uint32_t index_count = 0;
};

struct StructureFrame {
    glm::mat4 view_proj{1.0f};
    DVec3 eye{0.0};
    glm::vec3 sun_dir{0.0f, 1.0f, 0.0f};
    float time_s = 0.0f;
};

struct StructureRenderer {
    std::array<GpuMesh, BUILDING_KIND_COUNT> meshes{};  // "struct-v" / "struct-i" by kind
    std::array<KindScales, BUILDING_KIND_COUNT> scales{};
    GpuMesh ring{};
    GpuMesh pillars{};
    gpu::Buffer instances{};  // "struct-inst"
    gpu::Buffer uniform{};    // "struct-u"
    gpu::BindGroupLayout layout{};
    gpu::BindGroup bind_group{};
    gpu::PipelineLayout pipeline_layout{};
    std::array<gpu::ShaderModule, 3> shaders{};
    gpu::RenderPipeline pipeline{};
    gpu::RenderPipeline pillars_pipeline{};
    gpu::RenderPipeline ring_pipeline{};
    StructureBatch batch;

    // `lamp_layout` is group 1 of all three pipelines (the night lamps).
    static Result<StructureRenderer> create(const gpu::Device& device, gpu::BindGroupLayout lamp_layout,
                                            const StructureTarget& target);

    Result<void> update(const gpu::Device& device, const gpu::Queue& queue, const Camera& camera, float aspect,
                        const glm::vec3& sun_dir, float time_s, std::span<const Building> buildings,
                        std::span<const BuildingOpenings> openings, const std::optional<GhostBuilding>& ghost,
                        const Terrain& terrain, bool tilt);
    // update with the matrix and eye given (image checks and the shot mode).
    Result<void> write_frame(const gpu::Device& device, const gpu::Queue& queue, const StructureFrame& frame,
                             std::span<const Building> buildings, std::span<const BuildingOpenings> openings,
                             const std::optional<GhostBuilding>& ghost, const Terrain& terrain, bool tilt);
    void draw(gpu::RenderPass& pass, gpu::BindGroup lamps) const;
    void release(const gpu::Device& device);
};

}  // namespace vesk::structures
