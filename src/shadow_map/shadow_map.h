#pragma once
// The sun shadow map: a 2048² two-layer depth array drawn from the sun. Layer 0 (near)
// takes the objects around the focus, layer 1 (far) the relief of the globe's cap.
// Per frame: update_cascades, push_unit / push_box, upload, set_terrain_cap, then render
// ahead of the world pass.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "gpu/layer.h"
#include "shadow_map/cascades.h"
#include "shadow_map/casters.h"

namespace vesk::shadow_map {

inline constexpr uint32_t MAP_SIZE = 2048;

// The globe cap's buffers drawn into the far layer (32-byte vertices, u32 indices).
struct CapBuffers {
    gpu::Buffer vertices{};
    gpu::Buffer indices{};
};

// "ТЕНИ-ДАМП {name}: ..." statistics of one layer's depths, with the line break.
std::string dump_line(std::string_view name, std::span<const float> depths);

// The shadow shader: vs_objects (instanced casters) and vs_terrain (cap), no fragment stage.
std::string_view shadow_shader();

struct ShadowMap {
    gpu::Texture map{};
    gpu::TextureView array_view{};
    gpu::TextureView near_view{};
    gpu::TextureView far_view{};
    gpu::Sampler sampler{};
    gpu::Buffer uniform{};
    gpu::Buffer uniform_terrain{};
    gpu::BindGroupLayout layout{};
    gpu::BindGroup bind_group{};
    gpu::BindGroup bind_group_terrain{};
    gpu::PipelineLayout pipeline_layout{};
    gpu::ShaderModule shader{};
    gpu::RenderPipeline pipeline{};
    gpu::RenderPipeline terrain_pipeline{};
    gpu::Buffer unit_vertices{};
    gpu::Buffer unit_index{};
    gpu::Buffer box_vertices{};
    gpu::Buffer box_index{};
    gpu::Buffer instances{};

    Cascades cascades{};
    Casters casters{};
    glm::vec4 cap_offset{0.0f};
    uint32_t unit_index_count = 0;
    uint32_t box_index_count = 84;
    uint32_t units_drawn = 0;
    uint32_t boxes_drawn = 0;
    uint32_t terrain_index_count = 0;
    // The globe shows the near layer as the coverage mask (VESK_SHADOWVIS) this frame: read
    // even while the layer is off, so it is then cleared instead of keeping old depths.
    bool mask_shown = false;
    // The near layer is read back after this frame's passes (the shot's VESK_SHADOWDUMP): it
    // is cleared even while off, so the dump never reports an earlier frame's depths.
    bool near_read_back = false;

    // Reads VESK_SHADOWCAP for the per-frame caster cap.
    static Result<ShadowMap> create(const gpu::Device& device);

    // Layers and matrices of the frame; empties the caster lists. Returns near_active.
    bool update_cascades(const Camera& camera, const CascadeInput& in);
    void push_unit(const glm::vec3& base, const glm::vec3& normal, const glm::vec3& heading, float scale);
    void push_box(const glm::vec3& base, const glm::vec3& normal, const glm::vec3& heading, float height, float radius);
    // Writes the casters (units, then boxes) and the near uniform.
    Result<void> upload(const gpu::Queue& queue);
    // Cap origin minus the eye and its index count (drawn only while the far layer is on).
    Result<void> set_terrain_cap(const gpu::Queue& queue, const glm::vec3& offset, uint32_t index_count);
    // Records the near pass while the near layer is on or shown as the mask (off and not shown,
    // nothing reads it: the globe's near strength is 0, so it is neither cleared nor drawn; off
    // and shown, it is only cleared), the far pass when it is due.
    void render(gpu::CommandEncoder& encoder, const std::optional<CapBuffers>& cap) const;
    // Copies one layer back and prints its statistics to standard error.
    Result<void> read_back_layer(const gpu::Device& device, const gpu::Queue& queue, uint32_t layer,
                                 std::string_view name) const;

    uint32_t dropped() const { return casters.dropped; }
    void release(const gpu::Device& device);
};

}  // namespace vesk::shadow_map
