#pragma once
// The globe on the GPU: the cap buffers, the uniform block, the base colour, detail window,
// micro atlas, noise table and bump volumes, bound with the shadow map and drawn with the
// night lamps. Per frame: update (before the shadow step), the two shadow setters, draw
// right after the sky.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <glm/mat4x4.hpp>

#include "core/result.h"
#include "globe/cap_keeper.h"
#include "globe/globals.h"
#include "globe/shader_switches.h"
#include "gpu/layer.h"
#include "lights/night_lamps.h"
#include "shadow_map/shadow_map.h"

namespace vesk::globe {

inline constexpr uint32_t WINDOW_SIDE = 2048;
inline constexpr uint32_t WINDOW_LEVELS = 12;
inline constexpr uint32_t MICRO_SIDE = 512;
inline constexpr uint32_t MICRO_LAYERS = 18;
inline constexpr uint32_t MICRO_LEVELS = 10;

// The equirectangular base colour the caller loaded ("vesk_color.jpg" or the pack's image).
struct BaseColour {
    gpu::Texture texture{};
    gpu::TextureView view{};
    gpu::Sampler sampler{};
};

struct GlobeTarget {
    gpu::TextureFormat color_format = gpu::TextureFormat::Bgra8UnormSrgb;
    uint32_t sample_count = 1;
};

struct GlobeRenderer {
    gpu::Buffer vertices{};
    gpu::Buffer indices{};
    gpu::Buffer uniform{};
    BaseColour base{};
    gpu::Texture window{};
    gpu::TextureView window_view{};
    gpu::Texture micro{};
    gpu::TextureView micro_view{};
    gpu::Sampler window_sampler{};
    gpu::Texture noise{};
    gpu::TextureView noise_view{};
    gpu::Sampler noise_sampler{};
    gpu::Texture normal_a{};
    gpu::TextureView normal_a_view{};
    gpu::Texture normal_b{};
    gpu::TextureView normal_b_view{};
    gpu::TextureView shadow_view{};
    gpu::Sampler shadow_sampler{};
    gpu::BindGroupLayout layout{};
    gpu::BindGroup bind_group{};
    gpu::ShaderModule shader{};
    gpu::PipelineLayout pipeline_layout{};
    gpu::RenderPipeline pipeline{};  // the general shader: every optional block

    // Shader variants by the blocks they keep. Each writer of the uniform block names the
    // variant its block needs; the draw makes it when it is new, so a frame whose writers pass
    // through several states (update, then the shadow setters) compiles only the last one.
    struct Variant {
        ShaderSwitches switches{};
        gpu::ShaderModule shader{};
        gpu::RenderPipeline pipeline{};
    };
    static constexpr size_t MAX_VARIANTS = 16;  // most recently used kept
    ShaderSwitches wanted = ALL_SWITCHES;
    // A cache the draw fills: which variant stands for which switches does not change what is drawn.
    mutable std::vector<Variant> variants{};
    mutable gpu::RenderPipeline drawn{};  // the pipeline of the last draw
    mutable uint64_t variants_made = 0;
    bool general_shader = false;  // draw with the general shader whatever the block (tests)
    gpu::Device device{};
    GlobeTarget target{};

    CapKeeper caps{};
    GlobalsKeeper globals{};
    glm::vec4 win{0.0f, 0.0f, 1.0f, 1.0f};
    float win_weight = 0.0f;
    float micro_weight = 0.0f;
    // Counts the changes of sampled images: detail window, micro atlas, base colour.
    uint64_t images_version = 0;
    // Counts the caps written to the vertex buffer (the keeper's count starts again with it).
    uint64_t cap_uploads = 0;
    uint32_t index_count = CAP_INDEX_COUNT;
    uint32_t vertex_count = CAP_VERTEX_COUNT;
    std::optional<bool> no_bake{};    // VESK_NOBAKE, read on the first update
    std::optional<bool> no_detail{};  // VESK_NODETAIL, read on the first update

    // Fails with "vesk_color.jpg missing" when no base colour was found. Logs the bake time.
    static Result<GlobeRenderer> create(const gpu::Device& device, const gpu::Queue& queue,
                                        const shadow_map::ShadowMap& shadows, const lights::NightLamps& lamps,
                                        std::optional<BaseColour> base, const GlobeTarget& target);

    // Keeps the cap current and writes the uniform block.
    Result<void> update(const gpu::Queue& queue, const Camera& camera, float aspect, const glm::vec3& sun_dir,
                        const TerrainRef& terrain);
    Result<void> set_object_shadow(const gpu::Queue& queue, const glm::mat4& view_proj, float strength, float step,
                                   float depth_scale, float bias_scale);
    Result<void> set_terrain_shadow(const gpu::Queue& queue, const glm::mat4& view_proj, float strength, float step,
                                    float depth_scale, float texel_m);
    void draw(gpu::RenderPass& pass, gpu::BindGroup lamps_bind_group) const;
    // Names the variant this block needs; the next draw uses it.
    void pick_shader(const Globals& block) { wanted = shader_switches(block); }
    // The pipeline for the wanted variant, made when it is new; the general shader when it
    // cannot be made or is wanted.
    gpu::RenderPipeline variant_pipeline() const;

    // A new base colour in bindings 1 and 2 (the map pack's surface image), kept as `base`.
    Result<void> rebuild_bind_group(const gpu::Device& device, const BaseColour& colour);
    // The pack's detail window and micro atlas out of the shading: a world without the pack
    // shows neither, whatever a pack game before it uploaded.
    void drop_pack_layers();
    // All 18 layers (each a list of R8 levels from 512²) or nothing; true when uploaded.
    Result<bool> upload_micro_atlas(const gpu::Queue& queue, std::span<const std::vector<std::vector<uint8_t>>> layers);
    // A new detail window: RGBA8 levels from 2048² and its rectangle in base texture coordinates.
    Result<void> upload_detail_window(const gpu::Queue& queue, std::span<const std::vector<uint8_t>> levels, float u0,
                                      float v0, float wu, float wv);

    std::optional<double> cap_height_at(const DVec3& direction) const;
    // Cap origin minus the eye, for the shadow map's far layer.
    glm::vec3 cap_offset(const DVec3& eye) const { return glm::vec3(caps.origin() - eye); }
    shadow_map::CapBuffers cap_buffers() const { return {vertices, indices}; }

    void release(const gpu::Device& device);
};

}  // namespace vesk::globe
