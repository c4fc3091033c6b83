#pragma once
// The sky: one full-screen triangle at the far plane, without depth writes. Space with a
// galactic band and stars, the dust haze near the surface, the sun with its halo and the two
// moons. It is drawn after the opaque globe and shades only the pixels nothing covered yet
// (depth still at the clear value 1): the same picture as drawing it first, without shading
// the sky under the ground.

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "camera/camera.h"
#include "core/result.h"
#include "gpu/layer.h"

namespace vesk::sky {

// What the frame computes for the sky at the camera's position.
struct SkyBodies {
    glm::vec4 sun{0.0f};       // xyz toward the sun, w disc radius (rad)
    glm::vec4 phobos{0.0f};    // xyz toward the inner moon, w radius (0 = hidden)
    glm::vec4 deimos{0.0f};    // xyz toward the outer moon, w radius (0 = hidden)
    glm::vec4 focus_up{0.0f};  // xyz local vertical, w atmosphere 0..1
    float depression = 0.0f;   // sine of the horizon's dip below the eye's horizontal (≤ 0)
};

// The uniform block "sky-uniform".
struct SkyBlock {
    glm::mat4 inv_view_proj{1.0f};
    glm::vec4 sun_dir{0.0f};
    glm::vec4 phobos{0.0f};
    glm::vec4 deimos{0.0f};
    glm::vec4 focus_up{0.0f};
    glm::vec4 params{0.0f};  // time, depression, 0, 0
};
static_assert(sizeof(SkyBlock) == 144);

SkyBlock sky_block(const glm::mat4& view_proj, float time_s, const SkyBodies& bodies);

// The menu's sky: a fixed sun, no moons, no atmosphere, the menu camera's vertical.
SkyBodies menu_bodies(const DVec3& menu_focus);

struct SkyTarget {
    gpu::TextureFormat color_format = gpu::TextureFormat::Bgra8UnormSrgb;
    uint32_t sample_count = 1;
};

struct SkyRenderer {
    gpu::Buffer uniform{};
    gpu::BindGroupLayout layout{};
    gpu::BindGroup bind_group{};
    gpu::PipelineLayout pipeline_layout{};
    gpu::ShaderModule shader{};
    gpu::RenderPipeline pipeline{};
    SkyBlock written{};  // the block the last update wrote

    static Result<SkyRenderer> create(const gpu::Device& device, const SkyTarget& target);
    Result<void> update(const gpu::Queue& queue, const Camera& camera, float aspect, float time_s,
                        const SkyBodies& bodies);
    void draw(gpu::RenderPass& pass) const;
    void release(const gpu::Device& device);
};

}  // namespace vesk::sky
