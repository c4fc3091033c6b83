// Render pipelines: program link, binding checks against the layout, vertex input state.

#include <algorithm>

#include "gpu/state.h"

namespace vesk::gpu {

namespace {

// How one vertex format is described to GL. `bytes` is the size of the whole attribute, not of one
// component, and `normalized` is read only when `integer` is false.
struct VertexFormatInfo {
    GLint components;
    GLenum type;
    bool normalized;
    bool integer;
    uint32_t bytes;
};

// Formats with the same storage can reach the shader differently: a byte of 255 arrives as the
// integer 255 for Uint8x4 and as 1.0 for Unorm8x4. A new enumerator needs its own row, or it is
// read as a single float by the return after the switch.
VertexFormatInfo vertex_format(VertexFormat f) {
    switch (f) {
        case VertexFormat::Float32: return {1, GL_FLOAT, false, false, 4};
        case VertexFormat::Float32x2: return {2, GL_FLOAT, false, false, 8};
        case VertexFormat::Float32x3: return {3, GL_FLOAT, false, false, 12};
        case VertexFormat::Float32x4: return {4, GL_FLOAT, false, false, 16};
        case VertexFormat::Uint32: return {1, GL_UNSIGNED_INT, false, true, 4};
        case VertexFormat::Uint32x2: return {2, GL_UNSIGNED_INT, false, true, 8};
        case VertexFormat::Uint32x3: return {3, GL_UNSIGNED_INT, false, true, 12};
        case VertexFormat::Uint32x4: return {4, GL_UNSIGNED_INT, false, true, 16};
        case VertexFormat::Sint32: return {1, GL_INT, false, true, 4};
        case VertexFormat::Sint32x2: return {2, GL_INT, false, true, 8};
        case VertexFormat::Sint32x3: return {3, GL_INT, false, true, 12};
        case VertexFormat::Sint32x4: return {4, GL_INT, false, true, 16};
        case VertexFormat::Uint8x4: return {4, GL_UNSIGNED_BYTE, false, true, 4};
        case VertexFormat::Unorm8x4: return {4, GL_UNSIGNED_BYTE, true, false, 4};
        case VertexFormat::Snorm8x4: return {4, GL_BYTE, true, false, 4};
        case VertexFormat::Uint16x2: return {2, GL_UNSIGNED_SHORT, false, true, 4};
        case VertexFormat::Uint16x4: return {4, GL_UNSIGNED_SHORT, false, true, 8};
        case VertexFormat::Unorm16x2: return {2, GL_UNSIGNED_SHORT, true, false, 4};
        case VertexFormat::Unorm16x4: return {4, GL_UNSIGNED_SHORT, true, false, 8};
        case VertexFormat::Float16x2: return {2, GL_HALF_FLOAT, false, false, 4};
        case VertexFormat::Float16x4: return {4, GL_HALF_FLOAT, false, false, 8};
    }
    return {1, GL_FLOAT, false, false, 4};
}

GLenum gl_mode(PrimitiveTopology t) {
    switch (t) {
        case PrimitiveTopology::TriangleStrip: return GL_TRIANGLE_STRIP;
        case PrimitiveTopology::LineList: return GL_LINES;
        case PrimitiveTopology::LineStrip: return GL_LINE_STRIP;
        case PrimitiveTopology::PointList: return GL_POINTS;
        case PrimitiveTopology::TriangleList: break;
    }
    return GL_TRIANGLES;
}

bool is_shadow_sampler(GLenum type) {
    return type == GL_SAMPLER_2D_SHADOW || type == GL_SAMPLER_2D_ARRAY_SHADOW ||
           type == GL_SAMPLER_CUBE_SHADOW || type == GL_SAMPLER_CUBE_MAP_ARRAY_SHADOW;
}

// check_bindings() passes over a uniform whose type is not listed here, so a shadow type in
// is_shadow_sampler() has to appear in this list too.
bool is_sampler_type(GLenum type) {
    switch (type) {
        case GL_SAMPLER_2D: case GL_SAMPLER_3D: case GL_SAMPLER_CUBE: case GL_SAMPLER_2D_ARRAY:
        case GL_SAMPLER_2D_MULTISAMPLE: case GL_SAMPLER_2D_SHADOW: case GL_SAMPLER_2D_ARRAY_SHADOW:
        case GL_SAMPLER_CUBE_SHADOW: case GL_SAMPLER_CUBE_MAP_ARRAY_SHADOW: case GL_INT_SAMPLER_2D:
        case GL_INT_SAMPLER_3D: case GL_INT_SAMPLER_2D_ARRAY: case GL_UNSIGNED_INT_SAMPLER_2D:
        case GL_UNSIGNED_INT_SAMPLER_3D: case GL_UNSIGNED_INT_SAMPLER_2D_ARRAY: case GL_SAMPLER_CUBE_MAP_ARRAY:
            return true;
        default: return false;
    }
}

// Used for error messages; GL cuts a name longer than 255 characters to fit the buffer and still
// ends it with a zero.
std::string resource_name(GLuint program, GLenum iface, GLuint index) {
    char buf[256] = {};
    glGetProgramResourceName(program, iface, index, sizeof buf, nullptr, buf);
    return buf;
}

GLint resource_prop(GLuint program, GLenum iface, GLuint index, GLenum prop) {
    GLint v = 0;
    glGetProgramResourceiv(program, iface, index, 1, &prop, 1, nullptr, &v);
    return v;
}

// Undoes binding_point(): point 35 gives group 35 / 16 = 2 and binding 35 % 16 = 3. Null means the
// layout has no such group, or the group no such binding. The pointer leads into p.groups, so it
// lasts only while those vectors stay unchanged.
const BindGroupLayoutEntry* entry_at(const PipelineObj& p, uint32_t point) {
    uint32_t g = point / BINDINGS_PER_GROUP, b = point % BINDINGS_PER_GROUP;
    if (g >= p.groups.size()) return nullptr;
    for (const auto& e : p.groups[g])
        if (e.binding == b) return &e;
    return nullptr;
}

// Every uniform block, storage block and sampler the program uses must sit at a binding point
// the pipeline layout declares with the matching kind.
Result<void> check_bindings(const PipelineObj& p, const std::string& what) {
    auto where = [&](uint32_t point) {
        return fmt::format("binding point {} (group {}, binding {})", point, point / BINDINGS_PER_GROUP,
                           point % BINDINGS_PER_GROUP);
    };
    GLint count = 0;
    glGetProgramInterfaceiv(p.program, GL_UNIFORM_BLOCK, GL_ACTIVE_RESOURCES, &count);
    for (GLint i = 0; i < count; ++i) {
        // The point comes from the linked program, set by the block's layout(binding = N)
        // qualifier, so these checks can only run after the link.
        auto point = uint32_t(resource_prop(p.program, GL_UNIFORM_BLOCK, GLuint(i), GL_BUFFER_BINDING));
        const auto* e = entry_at(p, point);
        if (!e || e->type != BindingType::UniformBuffer)
            return failf("{}: uniform block '{}' sits at {}, which pipeline layout {} does not declare as a "
                         "uniform buffer", what, resource_name(p.program, GL_UNIFORM_BLOCK, GLuint(i)),
                         where(point), quoted(p.layout_label));
    }
    glGetProgramInterfaceiv(p.program, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &count);
    for (GLint i = 0; i < count; ++i) {
        auto point = uint32_t(resource_prop(p.program, GL_SHADER_STORAGE_BLOCK, GLuint(i), GL_BUFFER_BINDING));
        const auto* e = entry_at(p, point);
        if (!e || (e->type != BindingType::StorageBuffer && e->type != BindingType::ReadOnlyStorageBuffer))
            return failf("{}: storage block '{}' sits at {}, which pipeline layout {} does not declare as a "
                         "storage buffer", what, resource_name(p.program, GL_SHADER_STORAGE_BLOCK, GLuint(i)),
                         where(point), quoted(p.layout_label));
    }
    glGetProgramInterfaceiv(p.program, GL_UNIFORM, GL_ACTIVE_RESOURCES, &count);
    for (GLint i = 0; i < count; ++i) {
        auto type = GLenum(resource_prop(p.program, GL_UNIFORM, GLuint(i), GL_TYPE));
        // GL_UNIFORM also lists plain uniforms and the members of uniform blocks, which have no
        // texture unit to check.
        if (!is_sampler_type(type)) continue;
        GLint loc = resource_prop(p.program, GL_UNIFORM, GLuint(i), GL_LOCATION);
        GLint unit = 0;
        // A sampler uniform's value is the texture unit it reads, and right after the link that is
        // still the one its layout(binding = N) gave. Unit 18 stands for group 1, binding 2.
        glGetUniformiv(p.program, loc, &unit);
        std::string name = resource_name(p.program, GL_UNIFORM, GLuint(i));
        const auto* e = entry_at(p, uint32_t(unit));
        if (!e || e->type != BindingType::Texture)
            return failf("{}: sampler '{}' sits at {}, which pipeline layout {} does not declare as a texture",
                         what, name, where(uint32_t(unit)), quoted(p.layout_label));
        const auto& group = p.groups[uint32_t(unit) / BINDINGS_PER_GROUP];
        const BindGroupLayoutEntry* smp = nullptr;
        // Finds the sampler paired with this texture: the one at binding *e->sampler when the
        // entry names it, else the first sampler entry of the group.
        for (const auto& o : group)
            if ((o.type == BindingType::FilteringSampler || o.type == BindingType::NonFilteringSampler ||
                 o.type == BindingType::ComparisonSampler) &&
                (!e->sampler || o.binding == *e->sampler)) {
                smp = &o;
                break;
            }
        bool shadow = is_shadow_sampler(type);
        // smp stays null when the group has no matching sampler. That counts as no comparison, so
        // a shadow sampler then fails and an ordinary one passes.
        bool comparison = smp && smp->type == BindingType::ComparisonSampler;
        // GL leaves a depth lookup undefined when a shadow sampler reads without comparison mode,
        // or an ordinary one reads with it on, so a mismatch in either direction is refused.
        if (shadow != comparison)
            return failf("{}: sampler '{}' at {} is {}a shadow sampler, but its group pairs it with {}", what,
                         name, where(uint32_t(unit)), shadow ? "" : "not ",
                         comparison ? "a comparison sampler" : "no comparison sampler");
    }
    return {};
}

// Puts the attribute formats into the VAO and the per-slot strides into p, then compares them with
// the inputs of the linked program. Both GL objects must exist already. An error can leave the VAO
// and p half filled, so the caller has to discard them.
Result<void> setup_vertex_input(PipelineObj& p, const VertexState& vs, const std::string& what) {
    if (vs.buffers.size() > 8) return failf("{}: {} vertex buffers exceed the limit 8", what, vs.buffers.size());
    // One flag per location, shared by all slots, so two buffers cannot feed the same location
    // either.
    std::vector<bool> used(16, false);
    for (size_t slot = 0; slot < vs.buffers.size(); ++slot) {
        const auto& vb = vs.buffers[slot];
        if (vb.array_stride % 4 != 0 || vb.array_stride > 2048)
            return failf("{}: vertex buffer {} stride {} (a multiple of 4, at most 2048)", what, slot, vb.array_stride);
        // Kept in p because the VAO receives only formats here: with separate attribute formats,
        // GL takes the stride when a buffer is bound.
        p.strides.push_back(vb.array_stride);
        p.per_instance.push_back(vb.step_mode == VertexStepMode::Instance);
        // End of the furthest attribute, which can be less than the stride: a Float32x3 at 0 and a
        // Unorm8x4 at 12 end at 12 and 16, so this is 16 even under a stride of 32. It stays 0 for
        // a slot without attributes.
        uint64_t last = 0;
        for (const auto& a : vb.attributes) {
            auto f = vertex_format(a.format);
            last = std::max(last, a.offset + f.bytes);
            // The range test has to come first, since a location of 16 or more would index past
            // the flags.
            if (a.shader_location >= 16 || used[a.shader_location])
                return failf("{}: vertex location {} is out of range or used twice", what, a.shader_location);
            used[a.shader_location] = true;
            // With a stride of 0 GL reads the same bytes for each element, so there is no next
            // element to run into. Under a stride of 16, a Float32x2 at offset 12 would end at 20
            // and is refused.
            if (vb.array_stride && a.offset + f.bytes > vb.array_stride)
                return failf("{}: attribute at location {} runs past its stride", what, a.shader_location);
            glEnableVertexArrayAttrib(p.vao, a.shader_location);
            if (f.integer)
                glVertexArrayAttribIFormat(p.vao, a.shader_location, f.components, f.type, GLuint(a.offset));
            else
                glVertexArrayAttribFormat(p.vao, a.shader_location, f.components, f.type,
                                          f.normalized ? GL_TRUE : GL_FALSE, GLuint(a.offset));
            glVertexArrayAttribBinding(p.vao, a.shader_location, GLuint(slot));
        }
        p.last_strides.push_back(last);
        glVertexArrayBindingDivisor(p.vao, GLuint(slot), vb.step_mode == VertexStepMode::Instance ? 1 : 0);
    }
    GLint inputs = 0;
    glGetProgramInterfaceiv(p.program, GL_PROGRAM_INPUT, GL_ACTIVE_RESOURCES, &inputs);
    // Checks from the shader's side: an attribute the shader does not read is accepted, while an
    // active input without an attribute is an error. Inputs the linker removed are not listed and
    // need none.
    for (GLint i = 0; i < inputs; ++i) {
        GLint loc = resource_prop(p.program, GL_PROGRAM_INPUT, GLuint(i), GL_LOCATION);
        if (loc < 0) continue;  // built-ins such as gl_VertexID
        if (loc >= 16 || !used[size_t(loc)])
            return failf("{}: vertex input '{}' at location {} has no attribute in the vertex buffers", what,
                         resource_name(p.program, GL_PROGRAM_INPUT, GLuint(i)), loc);
    }
    return {};
}

// A null `fm` gives a program with a vertex stage alone. The caller owns the returned program; on
// failure the shaders and the program made here are deleted.
Result<GLuint> link(DeviceState& s, const ShaderModuleObj& vm, const std::string& ventry,
                    const ShaderModuleObj* fm, const std::string& fentry, const std::string& what) {
    auto vsh = compile_stage(s, vm, GL_VERTEX_SHADER, ventry);
    if (!vsh) return std::unexpected(vsh.error().context(what));
    GLuint fsh = 0;
    if (fm) {
        auto f = compile_stage(s, *fm, GL_FRAGMENT_SHADER, fentry);
        if (!f) {
            glDeleteShader(*vsh);
            return std::unexpected(f.error().context(what));
        }
        fsh = *f;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, *vsh);
    if (fsh) glAttachShader(program, fsh);
    glLinkProgram(program);
    // Deleting an attached shader only marks it, and GL frees it along with the program, so this
    // can be done before the link status is known and covers both outcomes.
    glDeleteShader(*vsh);
    if (fsh) glDeleteShader(fsh);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &len);
        // GL's length counts the ending zero and can be 0 when there is no log, hence at least one
        // character. The log must be read before the program is deleted, and its trailing zeros
        // and newlines are cut before it goes into the message.
        std::string text(size_t(std::max(len, 1)), '\0');
        glGetProgramInfoLog(program, len, nullptr, text.data());
        glDeleteProgram(program);
        while (!text.empty() && (text.back() == '\0' || text.back() == '\n')) text.pop_back();
        return failf("{}: link failed: {}", what, text);
    }
    return program;
}

}  // namespace

// Handles and limits are checked before any GL object exists, so those returns have nothing to
// undo. After a successful link, each failure runs `cleanup`, and the pipeline enters the table
// only once the checks have passed.
Result<RenderPipeline> Device::create_render_pipeline(const RenderPipelineDesc& d) const {
    DeviceState& s = use(state_);
    std::string what = fmt::format("render pipeline {}", quoted(d.label));
    auto* layout = s.pipeline_layouts.get(d.layout.id);
    if (!layout) return failf("{}: needs a live pipeline layout: {}", what, s.pipeline_layouts.not_live(d.layout.id));
    auto* vm = s.shaders.get(d.vertex.module.id);
    if (!vm) return failf("{}: vertex stage: {}", what, s.shaders.not_live(d.vertex.module.id));
    const ShaderModuleObj* fm = nullptr;
    if (d.fragment) {
        fm = s.shaders.get(d.fragment->module.id);
        if (!fm) return failf("{}: fragment stage: {}", what, s.shaders.not_live(d.fragment->module.id));
        if (d.fragment->targets.size() > s.limits.max_color_attachments)
            return failf("{}: too many colour targets", what);
    }
    PipelineObj p;
    p.label = d.label;
    p.layout_label = layout->label;
    // The pipeline layout holds only handles, so each group layout must still be live here.
    // Copying the entries lets those layouts be released once the pipeline is made.
    for (auto h : layout->groups) {
        auto* g = s.group_layouts.get(h.id);
        if (!g) return failf("{}: a bind group layout of {} was released", what, quoted(layout->label));
        p.groups.push_back(g->entries);
    }
    p.mode = gl_mode(d.primitive.topology);
    p.primitive = d.primitive;
    p.depth = d.depth_stencil;
    p.multisample = d.multisample;
    if (p.multisample.count == 0) p.multisample.count = 1;
    if (d.fragment) p.targets = d.fragment->targets;

    auto program = link(s, *vm, d.vertex.entry_point, fm, d.fragment ? d.fragment->entry_point : "", what);
    if (!program) return std::unexpected(program.error());
    p.program = *program;
    glCreateVertexArrays(1, &p.vao);
    // PipelineObj does not free its GL names when destroyed, so an early return without this would
    // leak the program and the VAO.
    auto cleanup = [&] {
        glDeleteProgram(p.program);
        glDeleteVertexArrays(1, &p.vao);
    };
    if (auto ok = check_bindings(p, what); !ok) {
        cleanup();
        return std::unexpected(ok.error());
    }
    if (auto ok = setup_vertex_input(p, d.vertex, what); !ok) {
        cleanup();
        return std::unexpected(ok.error());
    }
    set_label(s, GL_PROGRAM, p.program, d.label);
    set_label(s, GL_VERTEX_ARRAY, p.vao, d.label);
    // Also catches errors raised by the VAO and label calls above, so it has to follow them.
    if (auto ok = check_gl(s, what); !ok) {
        cleanup();
        return std::unexpected(ok.error());
    }
    return RenderPipeline{s.pipelines.add(std::move(p))};
}

}  // namespace vesk::gpu
