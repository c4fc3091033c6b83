/*
 * Prepares and draws the sky pass. update turns the camera and the frame's SkyBodies into one
 * SkyBlock and writes it to the uniform buffer; draw binds that buffer and needs no vertex data,
 * since the shader makes its three vertices itself and finds each pixel's direction with the
 * inverse matrix. update therefore has to come before the draw that should show the new view.
 */
#include "sky/sky.h"

#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include "gpu/uniform_group.h"
#include "sky/sky_shader.h"

namespace vesk::sky {

using namespace gpu;

SkyBlock sky_block(const glm::mat4& view_proj, float time_s, const SkyBodies& bodies) {
    return {.inv_view_proj = glm::inverse(view_proj),
            .sun_dir = bodies.sun,
            .phobos = bodies.phobos,
            .deimos = bodies.deimos,
            .focus_up = bodies.focus_up,
            .params = {time_s, bodies.depression, 0.0f, 0.0f}};
}

// The moons keep their zero default, whose radius 0 makes the shader skip them, and w = 0 in
// focus_up turns the haze off and leaves the stars at full strength. menu_focus must not be zero,
// because the shader normalises it.
SkyBodies menu_bodies(const DVec3& menu_focus) {
    return {.sun = {0.4f, 0.5f, 0.77f, 0.003054f}, .focus_up = glm::vec4(glm::vec3(menu_focus), 0.0f)};
}

Result<SkyRenderer> SkyRenderer::create(const Device& device, const SkyTarget& target) {
    SkyRenderer s;
    auto u = create_uniform_group(device, sizeof(SkyBlock), {"sky-uniform", "sky-bind-layout", "sky-bind-group"});
    VESK_TRY(u);
    s.uniform = u->buffer;
    s.layout = u->layout;
    s.bind_group = u->bind_group;
    auto pl = device.create_pipeline_layout({.label = "sky-pipeline-layout", .bind_group_layouts = {s.layout}});
    VESK_TRY(pl);
    s.pipeline_layout = *pl;
    auto sh = device.create_shader_module({.label = "sky-shader", .code = std::string(sky_shader())});
    VESK_TRY(sh);
    s.shader = *sh;
    // The triangle lies at depth 1, the same as the clear value, so the comparison has to accept
    // equality: Less would reject the sky wherever nothing was drawn.
    auto pipe = device.create_render_pipeline(
        {.label = "sky-pipeline",
         .layout = s.pipeline_layout,
         .vertex = {.module = s.shader},
         .depth_stencil = DepthStencilState{.format = TextureFormat::Depth32Float,
                                            .depth_write_enabled = false,
                                            .depth_compare = CompareFunction::LessEqual},
         .multisample = {.count = target.sample_count},
         .fragment = FragmentState{.module = s.shader, .targets = {{.format = target.color_format}}}});
    VESK_TRY(pipe);
    s.pipeline = *pipe;
    return s;
}

Result<void> SkyRenderer::update(const Queue& queue, const Camera& camera, float aspect, float time_s,
                                 const SkyBodies& bodies) {
    written = sky_block(camera.view_proj(aspect), time_s, bodies);
    return queue.write_buffer(uniform, 0, std::as_bytes(std::span(&written, 1)));
}

void SkyRenderer::draw(RenderPass& pass) const {
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, bind_group);
    pass.draw(3, 1);
}

void SkyRenderer::release(const Device& device) {
    device.release(pipeline);
    device.release(shader);
    device.release(pipeline_layout);
    device.release(bind_group);
    device.release(layout);
    device.release(uniform);
    *this = SkyRenderer{};
}

}  // namespace vesk::sky
