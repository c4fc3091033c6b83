/*
 * Draws the hoppers as instances of one shared mesh. HopperRenderer::create uploads the mesh once
 * and builds the uniform group, shader and pipeline. Each frame update or write_frame fills the
 * uniform block and the instance buffer and sets count; draw then issues a single indexed call for
 * that many ships. The write has to come before the draw, as draw relies on the count and buffers
 * it left.
 */
#include "hoppers/render/hopper_renderer.h"

#include <cstdio>

#include <glm/mat4x4.hpp>

#include "core/env.h"
#include "gpu/uniform_group.h"
#include "hoppers/hopper_mesh.h"

namespace vesk::hoppers {

using namespace gpu;

// The vertex stage builds the ship's basis from up and the part of fwd perpendicular to it, with
// the x axis as fallback when nothing is left. Marks are compared at 1.5, 2.5 and 3.5, halfway
// between their values. Legs shrink towards (0, 2.6, 0): with leg 0.5 a foot at (1.55, 0, 1.55)
// lands at (0.775, 1.3, 0.775). A wreck's −1 clamps to 0, so its legs vanish into the hull. Pit
// vertices of an intact ship collapse to one point outside the clip volume and draw nothing.
std::string_view hopper_shader() {
    // In the fragment stage glow mixes the lit colour back to the unlit one: facing away from the
    // sun, a surface keeps 0.28 of its colour at glow 0, and 0.28 * 0.25 + 0.75 = 0.82 of it at
    // glow 0.75. The pit skips the side tint and uses the ground normal for its light.
    return R"GLSL(
// Draws the ship's mesh with simple diffuse light and neon emission; the instance carries
// position, basis and side tint.
layout(std140, binding = 0) uniform Unif {
    mat4 view_proj;
    vec4 sun_dir;
} u;

#ifdef VESK_VERTEX
layout(location = 0) in vec3 pos;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec3 color;
layout(location = 7) in vec4 anim;
layout(location = 8) in vec3 ipos;
layout(location = 9) in vec3 up_in;
layout(location = 10) in vec3 fwd_in;
layout(location = 11) in vec3 tint;
layout(location = 12) in float leg;
layout(location = 13) in vec3 gnorm;
out vec3 v_normal;
out vec3 v_color;
out float v_emissive;

vec3 off_axis(vec3 v, vec3 axis) {
    vec3 f = v - axis * dot(v, axis);
    return length(f) < 1e-5 ? vec3(1.0, 0.0, 0.0) : normalize(f);
}

void vs_main() {
    vec3 up = normalize(up_in);
    vec3 forward = off_axis(fwd_in, up);
    vec3 right = cross(up, forward);
    vec3 p = pos;
    if (anim.x > 3.5) {
        if (leg < -0.5) {
            vec3 gup = normalize(gnorm);
            vec3 gf = off_axis(forward, gup);
            vec3 gr = cross(gup, gf);
            vec3 world = ipos - gup * 1.8 + gr * p.x + gup * p.y + gf * p.z;
            v_normal = gup;
            v_color = color;
            v_emissive = 0.0;
            gl_Position = u.view_proj * vec4(world, 1.0);
        } else {
            v_normal = vec3(0.0, 1.0, 0.0);
            v_color = vec3(0.0);
            v_emissive = 0.0;
            gl_Position = vec4(0.0, 0.0, -2.0, 1.0);
        }
        return;
    }
    if (anim.x > 2.5) {
        if (leg < -0.5) p = vec3(0.15 * p.x, 4.9, 0.15 * p.z);
    } else if (anim.x > 1.5) {
        p = mix(vec3(0.0, 2.6, 0.0), p, clamp(leg, 0.0, 1.0));
    }
    vec3 world = ipos + right * p.x + up * p.y + forward * p.z;
    v_normal = normalize(right * normal.x + up * normal.y + forward * normal.z);
    v_color = color * tint;
    v_emissive = anim.y;
    gl_Position = u.view_proj * vec4(world, 1.0);
}
#endif

#ifdef VESK_FRAGMENT
in vec3 v_normal;
in vec3 v_color;
in float v_emissive;
layout(location = 0) out vec4 out_color;

void fs_main() {
    float diffuse = max(dot(normalize(v_normal), normalize(u.sun_dir.xyz)), 0.0);
    vec3 lit = v_color * (0.28 + 0.72 * diffuse);
    out_color = vec4(mix(lit, v_color, v_emissive), 1.0);
}
#endif
)GLSL";
}

// Buffers come first, then the uniform group, since the pipeline layout needs its layout and the
// pipeline needs the pipeline layout and shader.
Result<HopperRenderer> HopperRenderer::create(const Device& device, const HopperTarget& target) {
    HopperRenderer r;
    const Mesh mesh = mesh::hopper_mesh();
    auto v = device.create_buffer_init({.label = "hopper-v", .size = mesh.vertices.size() * sizeof(MeshVertex),
                                        .usage = BufferUsage::Vertex},
                                       std::as_bytes(std::span(mesh.vertices)));
    VESK_TRY(v);
    r.vertices = *v;
    auto i = device.create_buffer_init(
        {.label = "hopper-i", .size = mesh.indices.size() * sizeof(uint32_t), .usage = BufferUsage::Index},
        std::as_bytes(std::span(mesh.indices)));
    VESK_TRY(i);
    r.indices = *i;
    // Kept because draw needs the number of indices after the CPU mesh is gone.
    r.index_count = static_cast<uint32_t>(mesh.indices.size());
    // Sized once for the full capacity; hopper_records stops at the same constant, so a frame's
    // write cannot run past the end.
    auto inst = device.create_buffer({.label = "hopper-inst",
                                      .size = HOPPER_INSTANCE_CAPACITY * sizeof(HopperInstance),
                                      .usage = BufferUsage::Vertex | BufferUsage::CopyDst});
    VESK_TRY(inst);
    r.instances = *inst;
    // The three handles are copied into the renderer, whose own release gives them back; the
    // temporary group must not be released as well.
    auto u = create_uniform_group(device, sizeof(HopperUnif), {"hopper-u", "hopper-bl", "hopper-bg"});
    VESK_TRY(u);
    r.uniform = u->buffer;
    r.layout = u->layout;
    r.bind_group = u->bind_group;
    auto pl = device.create_pipeline_layout({.label = "hopper-pl", .bind_group_layouts = {r.layout}});
    VESK_TRY(pl);
    r.pipeline_layout = *pl;
    auto sh = device.create_shader_module({.label = "hopper-shader", .code = std::string(hopper_shader())});
    VESK_TRY(sh);
    r.shader = *sh;
    // Each attribute is format, byte offset, shader location. The offsets have to follow
    // MeshVertex, and anim goes to location 7 as the shader declares it.
    const VertexBufferLayout mesh_layout{.array_stride = sizeof(MeshVertex),
                                         .attributes = {{VertexFormat::Float32x3, 0, 0},
                                                        {VertexFormat::Float32x3, 12, 1},
                                                        {VertexFormat::Float32x3, 24, 2},
                                                        {VertexFormat::Float32x4, 36, 7}}};
    // Advances once per ship instead of once per vertex. The offsets mirror HopperInstance: four
    // vec3 fill 48 bytes, leg sits at 48 and gnorm at 52, ending at 64. Reordering that struct
    // means changing these and the shader locations together.
    const VertexBufferLayout instance_layout{.array_stride = sizeof(HopperInstance),
                                             .step_mode = VertexStepMode::Instance,
                                             .attributes = {{VertexFormat::Float32x3, 0, 8},
                                                            {VertexFormat::Float32x3, 12, 9},
                                                            {VertexFormat::Float32x3, 24, 10},
                                                            {VertexFormat::Float32x3, 36, 11},
                                                            {VertexFormat::Float32, 48, 12},
                                                            {VertexFormat::Float32x3, 52, 13}}};
    auto pipe = device.create_render_pipeline(
        {.label = "hopper-pipeline",
         .layout = r.pipeline_layout,
         .vertex = {.module = r.shader, .buffers = {mesh_layout, instance_layout}},
         .depth_stencil = DepthStencilState{.format = TextureFormat::Depth32Float,
                                            .depth_write_enabled = true,
                                            .depth_compare = CompareFunction::LessEqual},
         .multisample = {.count = target.sample_count},
         .fragment = FragmentState{.module = r.shader, .targets = {{.format = target.color_format}}}});
    VESK_TRY(pipe);
    r.pipeline = *pipe;
    return r;
}

Result<void> HopperRenderer::update(const Queue& queue, const Camera& camera, float aspect, const glm::vec3& sun_dir,
                                    std::span<const SnapshotHopper> hoppers, const Terrain& terrain, bool hide,
                                    uint8_t hidden_side) {
    // Clearing count makes draw skip the frame; otherwise the ships of the last one would stay on
    // screen.
    if (hoppers.empty()) {
        count = 0;
        return {};
    }
    return write_frame(queue, camera.view_proj(aspect), camera.eye(), sun_dir, hoppers, terrain, hide, hidden_side);
}

// Takes the matrix and eye directly instead of a camera. Instance positions are relative to eye,
// so view_proj must be relative to it too and carry no eye translation.
Result<void> HopperRenderer::write_frame(const Queue& queue, const glm::mat4& view_proj, const DVec3& eye,
                                         const glm::vec3& sun_dir, std::span<const SnapshotHopper> hoppers,
                                         const Terrain& terrain, bool hide, uint8_t hidden_side) {
    // Reset first, so that an early return or a failed uniform write leaves nothing to draw.
    count = 0;
    if (hoppers.empty()) return {};
    // The sun direction is widened to vec4 to match the std140 block; the shader reads only xyz
    // and normalises it.
    const HopperUnif unif{view_proj, glm::vec4(sun_dir, 0.0f)};
    auto wrote = queue.write_buffer(uniform, 0, std::as_bytes(std::span(&unif, 1)));
    VESK_TRY(wrote);
    const HopperRecords records = hopper_records(hoppers, terrain, eye, hide, hidden_side);
    count = records.count;
    if (env::flag("VESK_HOPDBG")) std::fputs(hopper_debug_line(records, hoppers, eye).c_str(), stderr);
    // Ships can be present and still all be hidden, which leaves no records to upload.
    if (count == 0) return {};
    // Only the filled records are sent: two ships are 2 * 64 = 128 bytes. What lies behind them in
    // the buffer is stale but not read, because draw uses the same count.
    return queue.write_buffer(instances, 0, std::as_bytes(std::span(records.items.data(), count)));
}

void HopperRenderer::draw(RenderPass& pass) const {
    if (count == 0) return;
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, bind_group);
    // Slots 0 and 1 follow the order of the buffers in the pipeline: mesh first, instances second.
    pass.set_vertex_buffer(0, vertices);
    pass.set_vertex_buffer(1, instances);
    pass.set_index_buffer(indices, IndexFormat::Uint32);
    pass.draw_indexed(index_count, count);
}

// Runs from the pipeline back to the buffers, so users go before what they use, and then drops the
// stale handles by resetting the object.
void HopperRenderer::release(const Device& device) {
    device.release(pipeline);
    device.release(shader);
    device.release(pipeline_layout);
    device.release(bind_group);
    device.release(layout);
    device.release(uniform);
    device.release(instances);
    device.release(indices);
    device.release(vertices);
    *this = HopperRenderer{};
}

}  // namespace vesk::hoppers
