// Runs recorded render passes on GL: framebuffers, clears, pipeline state, bindings, draws,
// resolves. Every pass starts and ends with the layer's default GL state.

#include <algorithm>
#include <array>

#include "gpu/recording.h"

namespace vesk::gpu {

namespace {

using AttachmentKey = std::vector<std::tuple<GLuint, uint32_t, uint32_t>>;

struct Attachment {
    const ViewObj* view = nullptr;
    const TextureObj* texture = nullptr;
};

GLenum gl_blend_factor(BlendFactor f) {
    switch (f) {
        case BlendFactor::Zero: return GL_ZERO;
        case BlendFactor::One: return GL_ONE;
        case BlendFactor::Src: return GL_SRC_COLOR;
        case BlendFactor::OneMinusSrc: return GL_ONE_MINUS_SRC_COLOR;
        case BlendFactor::SrcAlpha: return GL_SRC_ALPHA;
        case BlendFactor::OneMinusSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
        case BlendFactor::Dst: return GL_DST_COLOR;
        case BlendFactor::OneMinusDst: return GL_ONE_MINUS_DST_COLOR;
        case BlendFactor::DstAlpha: return GL_DST_ALPHA;
        case BlendFactor::OneMinusDstAlpha: return GL_ONE_MINUS_DST_ALPHA;
        case BlendFactor::SrcAlphaSaturated: return GL_SRC_ALPHA_SATURATE;
        case BlendFactor::Constant: return GL_CONSTANT_COLOR;
        case BlendFactor::OneMinusConstant: return GL_ONE_MINUS_CONSTANT_COLOR;
    }
    return GL_ONE;
}

GLenum gl_blend_op(BlendOperation o) {
    switch (o) {
        case BlendOperation::Subtract: return GL_FUNC_SUBTRACT;
        case BlendOperation::ReverseSubtract: return GL_FUNC_REVERSE_SUBTRACT;
        case BlendOperation::Min: return GL_MIN;
        case BlendOperation::Max: return GL_MAX;
        case BlendOperation::Add: break;
    }
    return GL_FUNC_ADD;
}

void attach(GLuint fbo, GLenum point, const Attachment& a) {
    const GLuint name = a.texture->name;
    const GLint level = GLint(a.view->base_mip);
    if (a.texture->target == GL_TEXTURE_2D || a.texture->target == GL_TEXTURE_2D_MULTISAMPLE)
        glNamedFramebufferTexture(fbo, point, name, level);
    else
        glNamedFramebufferTextureLayer(fbo, point, name, level, GLint(a.view->base_layer));
}

GLenum depth_point(TextureFormat f) {
    return f == TextureFormat::Depth24PlusStencil8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
}

// A framebuffer for these attachments, made once and kept until one of its textures goes.
Result<GLuint> framebuffer(DeviceState& s, const std::vector<Attachment>& colors,
                           const std::optional<Attachment>& depth, const std::string& what) {
    AttachmentKey key;
    for (const auto& c : colors) key.emplace_back(c.texture->name, c.view->base_mip, c.view->base_layer);
    key.emplace_back(0, 0, 0);  // separates colours from depth
    if (depth) key.emplace_back(depth->texture->name, depth->view->base_mip, depth->view->base_layer);
    if (auto it = s.framebuffers.find(key); it != s.framebuffers.end()) return it->second;
    GLuint fbo = 0;
    glCreateFramebuffers(1, &fbo);
    std::vector<GLenum> draw;
    for (size_t i = 0; i < colors.size(); ++i) {
        attach(fbo, GLenum(GL_COLOR_ATTACHMENT0 + i), colors[i]);
        draw.push_back(GLenum(GL_COLOR_ATTACHMENT0 + i));
    }
    if (depth) attach(fbo, depth_point(depth->view->format), *depth);
    if (draw.empty())
        glNamedFramebufferDrawBuffer(fbo, GL_NONE);
    else
        glNamedFramebufferDrawBuffers(fbo, GLsizei(draw.size()), draw.data());
    GLenum status = glCheckNamedFramebufferStatus(fbo, GL_DRAW_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        glDeleteFramebuffers(1, &fbo);
        return failf("{}: attachments do not form a complete framebuffer (status 0x{:x})", what, status);
    }
    s.framebuffers.emplace(std::move(key), fbo);
    return fbo;
}

class PassRunner {
public:
    PassRunner(DeviceState& s, std::string encoder) : s_(s), encoder_(std::move(encoder)) {}

    Result<void> begin(const RenderPassDesc& d);
    Result<void> run(const Command& c);
    Result<void> end();
    // After an error: leave the GL state at its defaults.
    void abandon() {
        unbind_resources();
        reset_gl_state();
        if (debug_group_) glPopDebugGroup();
        debug_group_ = false;
    }

private:
    Result<void> set_pipeline(const CmdSetPipeline& c);
    Result<void> set_bind_group(const CmdSetBindGroup& c);
    Result<void> set_vertex_buffer(const CmdSetVertexBuffer& c);
    Result<void> set_index_buffer(const CmdSetIndexBuffer& c);
    Result<void> draw(const CmdDraw& c);
    Result<void> draw_indexed(const CmdDrawIndexed& c);
    Result<void> ready_to_draw(const char* name, uint32_t vertex_end, uint32_t instance_end, bool indexed);
    void unbind_resources();
    std::string at(const char* name) const {
        if (!pipeline_) return fmt::format("{}: {}", what_, name);
        return fmt::format("{}: {} (pipeline {})", what_, name, quoted(pipeline_->label));
    }

    struct VertexBinding {
        const BufferObj* buffer = nullptr;
        uint64_t offset = 0;
    };

    DeviceState& s_;
    std::string encoder_;
    std::string what_;
    RenderPassDesc desc_;
    GLuint fbo_ = 0;
    uint32_t width_ = 0, height_ = 0, samples_ = 1;
    std::vector<TextureFormat> color_formats_;
    std::optional<TextureFormat> depth_format_;
    bool depth_read_only_ = false;
    const PipelineObj* pipeline_ = nullptr;
    std::array<const BindGroupObj*, 4> groups_{};
    bool groups_checked_ = false;
    std::array<VertexBinding, 8> vertex_{};
    bool vertex_dirty_ = true;
    const BufferObj* index_ = nullptr;
    IndexFormat index_format_ = IndexFormat::Undefined;
    uint64_t index_offset_ = 0;
    bool index_dirty_ = true;
    std::vector<uint32_t> units_, uniform_points_, storage_points_;
    bool debug_group_ = false;
};

Result<void> PassRunner::begin(const RenderPassDesc& d) {
    desc_ = d;
    what_ = fmt::format("render pass {}", quoted(d.label));
    if (d.color_attachments.empty() && !d.depth_stencil_attachment)
        return failf("{}: has no attachment", what_);
    if (d.color_attachments.size() > s_.limits.max_color_attachments)
        return failf("{}: {} colour attachments exceed the limit", what_, d.color_attachments.size());
    bool first = true;
    auto resolve = [&](TextureView h, const char* role) -> Result<Attachment> {
        auto* v = s_.views.get(h.id);
        auto* t = v ? s_.textures.get(v->texture.id) : nullptr;
        if (!v || !t || v->name == 0) return failf("{}: {} view is not live", what_, role);
        if (!has(t->desc.usage, TextureUsage::RenderAttachment))
            return failf("{}: {} texture {} lacks RenderAttachment usage", what_, role, quoted(t->desc.label));
        if (v->mip_count != 1 || v->layer_count != 1 || v->dimension == TextureViewDimension::D3)
            return failf("{}: {} view {} must cover one mip level and one layer", what_, role, quoted(v->label));
        uint32_t w = std::max(1u, t->desc.size.width >> v->base_mip);
        uint32_t h2 = std::max(1u, t->desc.size.height >> v->base_mip);
        if (first) {
            width_ = w;
            height_ = h2;
            samples_ = t->desc.sample_count;
            first = false;
        } else if (w != width_ || h2 != height_ || t->desc.sample_count != samples_) {
            return failf("{}: {} view {} differs in size or sample count from the other attachments", what_,
                         role, quoted(v->label));
        }
        return Attachment{v, t};
    };
    std::vector<Attachment> colors;
    for (const auto& c : d.color_attachments) {
        auto a = resolve(c.view, "colour");
        if (!a) return std::unexpected(a.error());
        if (is_depth_format(a->view->format))
            return failf("{}: colour view {} has a depth format", what_, quoted(a->view->label));
        colors.push_back(*a);
        color_formats_.push_back(a->view->format);
    }
    std::optional<Attachment> depth;
    if (d.depth_stencil_attachment) {
        auto a = resolve(d.depth_stencil_attachment->view, "depth");
        if (!a) return std::unexpected(a.error());
        if (!is_depth_format(a->view->format))
            return failf("{}: depth view {} has no depth format", what_, quoted(a->view->label));
        depth = *a;
        depth_format_ = a->view->format;
        depth_read_only_ = d.depth_stencil_attachment->depth_read_only;
    }
    for (size_t i = 0; i < d.color_attachments.size(); ++i) {
        const auto& c = d.color_attachments[i];
        if (!c.resolve_target) continue;
        auto* v = s_.views.get(c.resolve_target.id);
        auto* t = v ? s_.textures.get(v->texture.id) : nullptr;
        if (!v || !t || v->name == 0) return failf("{}: resolve target {} is not live", what_, i);
        if (samples_ == 1 || t->desc.sample_count != 1 || v->format != color_formats_[i] ||
            std::max(1u, t->desc.size.width >> v->base_mip) != width_ ||
            std::max(1u, t->desc.size.height >> v->base_mip) != height_)
            return failf("{}: resolve target {} does not match its multisampled attachment", what_,
                         quoted(v->label));
    }
    auto fbo = framebuffer(s_, colors, depth, what_);
    if (!fbo) return std::unexpected(fbo.error());
    fbo_ = *fbo;

    reset_gl_state();
    if (s_.has_debug) {
        glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 0, -1, d.label.empty() ? "render pass" : d.label.c_str());
        debug_group_ = true;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, GLsizei(width_), GLsizei(height_));
    for (size_t i = 0; i < d.color_attachments.size(); ++i) {
        const auto& c = d.color_attachments[i];
        if (c.load_op != LoadOp::Clear) continue;
        if (gl_format(color_formats_[i])->integer) {
            GLuint v[4] = {GLuint(c.clear_value.r), GLuint(c.clear_value.g), GLuint(c.clear_value.b),
                           GLuint(c.clear_value.a)};
            glClearNamedFramebufferuiv(fbo_, GL_COLOR, GLint(i), v);
        } else {
            GLfloat v[4] = {GLfloat(c.clear_value.r), GLfloat(c.clear_value.g), GLfloat(c.clear_value.b),
                            GLfloat(c.clear_value.a)};
            glClearNamedFramebufferfv(fbo_, GL_COLOR, GLint(i), v);
        }
    }
    if (d.depth_stencil_attachment && d.depth_stencil_attachment->depth_load_op == LoadOp::Clear &&
        !depth_read_only_) {
        GLfloat v = d.depth_stencil_attachment->depth_clear_value;
        glClearNamedFramebufferfv(fbo_, GL_DEPTH, 0, &v);
    }
    return check_gl(s_, fmt::format("{}: begin", what_));
}

Result<void> PassRunner::set_pipeline(const CmdSetPipeline& c) {
    auto* p = s_.pipelines.get(c.pipeline.id);
    if (!p) return failf("{}: pipeline handle is not live", at("RenderPass::set_pipeline"));
    pipeline_ = p;
    std::string where = at("RenderPass::set_pipeline");
    if (p->targets.size() != color_formats_.size())
        return failf("{}: {} colour targets, the pass has {}", where, p->targets.size(), color_formats_.size());
    for (size_t i = 0; i < p->targets.size(); ++i)
        if (p->targets[i].format != color_formats_[i])
            return failf("{}: target {} is {}, the attachment is {}", where, i, format_name(p->targets[i].format),
                         format_name(color_formats_[i]));
    std::optional<TextureFormat> want = p->depth ? std::optional(p->depth->format) : std::nullopt;
    if (want != depth_format_)
        return failf("{}: depth format {} does not match the pass's {}", where,
                     want ? format_name(*want) : "none", depth_format_ ? format_name(*depth_format_) : "none");
    if (p->multisample.count != samples_)
        return failf("{}: {} samples, the pass has {}", where, p->multisample.count, samples_);
    if (p->depth && p->depth->depth_write_enabled && depth_read_only_)
        return failf("{}: writes depth into a read-only depth attachment", where);

    glUseProgram(p->program);
    glBindVertexArray(p->vao);
    vertex_dirty_ = index_dirty_ = true;
    groups_checked_ = false;

    const PrimitiveState& prim = p->primitive;
    glFrontFace(prim.front_face == FrontFace::Ccw ? GL_CCW : GL_CW);
    if (prim.cull_mode == CullMode::None) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(prim.cull_mode == CullMode::Front ? GL_FRONT : GL_BACK);
    }
    glPolygonMode(GL_FRONT_AND_BACK, prim.polygon_mode == PolygonMode::Line    ? GL_LINE
                                     : prim.polygon_mode == PolygonMode::Point ? GL_POINT
                                                                               : GL_FILL);
    if (prim.unclipped_depth) glEnable(GL_DEPTH_CLAMP); else glDisable(GL_DEPTH_CLAMP);
    bool strip = prim.topology == PrimitiveTopology::TriangleStrip || prim.topology == PrimitiveTopology::LineStrip;
    if (strip && prim.strip_index_format != IndexFormat::Undefined)
        glEnable(GL_PRIMITIVE_RESTART_FIXED_INDEX);
    else
        glDisable(GL_PRIMITIVE_RESTART_FIXED_INDEX);

    if (p->depth) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(gl_compare(p->depth->depth_compare));
        glDepthMask(p->depth->depth_write_enabled ? GL_TRUE : GL_FALSE);
        const DepthBiasState& b = p->depth->bias;
        if (b.constant != 0 || b.slope_scale != 0.0f) {
            glEnable(GL_POLYGON_OFFSET_FILL);
            glEnable(GL_POLYGON_OFFSET_LINE);
            glEnable(GL_POLYGON_OFFSET_POINT);
            if (s_.has_offset_clamp)
                glPolygonOffsetClamp(b.slope_scale, float(b.constant), b.clamp);
            else
                glPolygonOffset(b.slope_scale, float(b.constant));
        } else {
            glDisable(GL_POLYGON_OFFSET_FILL);
            glDisable(GL_POLYGON_OFFSET_LINE);
            glDisable(GL_POLYGON_OFFSET_POINT);
        }
    } else {
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_POLYGON_OFFSET_LINE);
        glDisable(GL_POLYGON_OFFSET_POINT);
    }
    for (size_t i = 0; i < p->targets.size(); ++i) {
        const auto& t = p->targets[i];
        GLuint slot = GLuint(i);
        if (t.blend) {
            glEnablei(GL_BLEND, slot);
            glBlendFuncSeparatei(slot, gl_blend_factor(t.blend->color.src_factor),
                                 gl_blend_factor(t.blend->color.dst_factor),
                                 gl_blend_factor(t.blend->alpha.src_factor),
                                 gl_blend_factor(t.blend->alpha.dst_factor));
            glBlendEquationSeparatei(slot, gl_blend_op(t.blend->color.operation),
                                     gl_blend_op(t.blend->alpha.operation));
        } else {
            glDisablei(GL_BLEND, slot);
        }
        ColorWrite m = t.write_mask;
        bool all = m == ColorWrite::All;
        bool none = has(m, ColorWrite::None);
        glColorMaski(slot, !none && (all || has(m, ColorWrite::Red)), !none && (all || has(m, ColorWrite::Green)),
                     !none && (all || has(m, ColorWrite::Blue)), !none && (all || has(m, ColorWrite::Alpha)));
    }
    if (p->multisample.mask != ~0u) {
        glEnable(GL_SAMPLE_MASK);
        glSampleMaski(0, p->multisample.mask);
    } else {
        glDisable(GL_SAMPLE_MASK);
    }
    if (p->multisample.alpha_to_coverage_enabled) glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    else glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    return check_gl(s_, where);
}

Result<void> PassRunner::set_bind_group(const CmdSetBindGroup& c) {
    std::string where = at("RenderPass::set_bind_group");
    auto* g = s_.groups.get(c.group.id);
    if (!g) return failf("{}: bind group handle is not live", where);
    where = fmt::format("{} with bind group {}", where, quoted(g->label));
    if (c.index >= s_.limits.max_bind_groups) return failf("{}: group index {} exceeds the limit", where, c.index);
    if (c.offsets.size() != g->dynamic_count)
        return failf("{}: {} dynamic offsets, the group has {} dynamic bindings", where, c.offsets.size(),
                     g->dynamic_count);
    for (auto b : g->buffers)
        if (!s_.buffers.get(b.id)) return failf("{}: a buffer of the group was released", where);
    for (auto v : g->views) {
        auto* vo = s_.views.get(v.id);
        if (!vo || vo->name == 0) return failf("{}: a texture view of the group was released", where);
    }
    size_t next_offset = 0;
    for (const auto& r : g->resources) {
        uint32_t point = binding_point(c.index, r.binding);
        uint64_t offset = r.offset;
        if (r.dynamic) {
            uint32_t dyn = c.offsets[next_offset++];
            if (dyn % s_.limits.min_uniform_buffer_offset_alignment != 0)
                return failf("{}: dynamic offset {} is not a multiple of {}", where, dyn,
                             s_.limits.min_uniform_buffer_offset_alignment);
            const BufferObj* b = nullptr;
            for (auto h : g->buffers)
                if (auto* bo = s_.buffers.get(h.id); bo && bo->name == r.name) b = bo;
            if (!b || offset + dyn + r.size > b->size)
                return failf("{}: dynamic offset {} runs past the buffer", where, dyn);
            offset += dyn;
        }
        switch (r.type) {
            case BindingType::UniformBuffer:
                glBindBufferRange(GL_UNIFORM_BUFFER, point, r.name, GLintptr(offset), GLsizeiptr(r.size));
                uniform_points_.push_back(point);
                break;
            case BindingType::StorageBuffer:
            case BindingType::ReadOnlyStorageBuffer:
                glBindBufferRange(GL_SHADER_STORAGE_BUFFER, point, r.name, GLintptr(offset), GLsizeiptr(r.size));
                storage_points_.push_back(point);
                break;
            case BindingType::Texture:
                glBindTextureUnit(point, r.name);
                glBindSampler(point, r.sampler);
                units_.push_back(point);
                break;
            default: break;  // samplers travel with their textures
        }
    }
    groups_[c.index] = g;
    groups_checked_ = false;
    return check_gl(s_, where);
}

Result<void> PassRunner::set_vertex_buffer(const CmdSetVertexBuffer& c) {
    std::string where = at("RenderPass::set_vertex_buffer");
    if (c.slot >= s_.limits.max_vertex_buffers) return failf("{}: slot {} exceeds the limit", where, c.slot);
    auto* b = s_.buffers.get(c.buffer.id);
    if (!b) return failf("{}: buffer handle is not live", where);
    if (!has(b->usage, BufferUsage::Vertex)) return failf("{}: buffer {} lacks Vertex usage", where, quoted(b->label));
    if (c.offset > b->size || c.offset % 4 != 0)
        return failf("{}: offset {} in buffer {} of {} bytes", where, c.offset, quoted(b->label), b->size);
    vertex_[c.slot] = {b, c.offset};
    vertex_dirty_ = true;
    return {};
}

Result<void> PassRunner::set_index_buffer(const CmdSetIndexBuffer& c) {
    std::string where = at("RenderPass::set_index_buffer");
    auto* b = s_.buffers.get(c.buffer.id);
    if (!b) return failf("{}: buffer handle is not live", where);
    if (!has(b->usage, BufferUsage::Index)) return failf("{}: buffer {} lacks Index usage", where, quoted(b->label));
    if (c.format == IndexFormat::Undefined) return failf("{}: index format is undefined", where);
    uint64_t size = c.format == IndexFormat::Uint16 ? 2 : 4;
    if (c.offset > b->size || c.offset % size != 0)
        return failf("{}: offset {} in buffer {} of {} bytes", where, c.offset, quoted(b->label), b->size);
    index_ = b;
    index_format_ = c.format;
    index_offset_ = c.offset;
    index_dirty_ = true;
    return {};
}

Result<void> PassRunner::ready_to_draw(const char* name, uint32_t vertex_end, uint32_t instance_end, bool indexed) {
    std::string where = at(name);
    if (!pipeline_) return failf("{}: no pipeline set", where);
    if (!groups_checked_) {
        for (size_t g = 0; g < pipeline_->groups.size(); ++g) {
            if (!groups_[g]) return failf("{}: bind group {} is not set", where, g);
            if (!same_entries(groups_[g]->layout_entries, pipeline_->groups[g]))
                return failf("{}: bind group {} ({}) does not fit the pipeline layout's group {}", where,
                             quoted(groups_[g]->label), g, g);
        }
        groups_checked_ = true;
    }
    for (size_t slot = 0; slot < pipeline_->strides.size(); ++slot) {
        const auto& vb = vertex_[slot];
        if (!vb.buffer) return failf("{}: vertex buffer {} is not set", where, slot);
        uint64_t count = pipeline_->per_instance[slot] ? instance_end : (indexed ? 0 : vertex_end);
        if (count == 0 || pipeline_->last_strides[slot] == 0) continue;
        uint64_t need = (count - 1) * pipeline_->strides[slot] + pipeline_->last_strides[slot];
        if (need > vb.buffer->size - vb.offset)
            return failf("{}: vertex buffer {} ({}) holds {} bytes from offset {}, the draw reads {}", where, slot,
                         quoted(vb.buffer->label), vb.buffer->size - vb.offset, vb.offset, need);
    }
    if (vertex_dirty_) {
        for (size_t slot = 0; slot < pipeline_->strides.size(); ++slot)
            glVertexArrayVertexBuffer(pipeline_->vao, GLuint(slot), vertex_[slot].buffer->name,
                                      GLintptr(vertex_[slot].offset), GLsizei(pipeline_->strides[slot]));
        vertex_dirty_ = false;
    }
    return {};
}

Result<void> PassRunner::draw(const CmdDraw& c) {
    uint64_t vend = uint64_t(c.first_vertex) + c.vertex_count;
    uint64_t iend = uint64_t(c.first_instance) + c.instance_count;
    if (vend > UINT32_MAX || iend > UINT32_MAX) return failf("{}: vertex or instance range overflows", at("RenderPass::draw"));
    VESK_TRY(ready_to_draw("RenderPass::draw", uint32_t(vend), uint32_t(iend), false));
    if (c.vertex_count == 0 || c.instance_count == 0) return {};
    glDrawArraysInstancedBaseInstance(pipeline_->mode, GLint(c.first_vertex), GLsizei(c.vertex_count),
                                      GLsizei(c.instance_count), c.first_instance);
    return check_gl(s_, at("RenderPass::draw"));
}

Result<void> PassRunner::draw_indexed(const CmdDrawIndexed& c) {
    std::string where = at("RenderPass::draw_indexed");
    uint64_t iend = uint64_t(c.first_instance) + c.instance_count;
    if (iend > UINT32_MAX) return failf("{}: instance range overflows", where);
    VESK_TRY(ready_to_draw("RenderPass::draw_indexed", 0, uint32_t(iend), true));
    if (!index_) return failf("{}: no index buffer set", where);
    if (pipeline_->primitive.strip_index_format != IndexFormat::Undefined &&
        pipeline_->primitive.strip_index_format != index_format_)
        return failf("{}: index format differs from the pipeline's strip index format", where);
    uint64_t size = index_format_ == IndexFormat::Uint16 ? 2 : 4;
    if ((uint64_t(c.first_index) + c.index_count) * size > index_->size - index_offset_)
        return failf("{}: indices {}..{} run past index buffer {}", where, c.first_index,
                     uint64_t(c.first_index) + c.index_count, quoted(index_->label));
    if (index_dirty_) {
        glVertexArrayElementBuffer(pipeline_->vao, index_->name);
        index_dirty_ = false;
    }
    if (c.index_count == 0 || c.instance_count == 0) return {};
    auto* first = reinterpret_cast<const void*>(uintptr_t(index_offset_ + c.first_index * size));
    glDrawElementsInstancedBaseVertexBaseInstance(pipeline_->mode, GLsizei(c.index_count),
                                                  size == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT, first,
                                                  GLsizei(c.instance_count), c.base_vertex, c.first_instance);
    return check_gl(s_, where);
}

Result<void> PassRunner::run(const Command& cmd) {
    if (auto* c = std::get_if<CmdSetPipeline>(&cmd)) return set_pipeline(*c);
    if (auto* c = std::get_if<CmdSetBindGroup>(&cmd)) return set_bind_group(*c);
    if (auto* c = std::get_if<CmdSetVertexBuffer>(&cmd)) return set_vertex_buffer(*c);
    if (auto* c = std::get_if<CmdSetIndexBuffer>(&cmd)) return set_index_buffer(*c);
    if (auto* c = std::get_if<CmdDraw>(&cmd)) return draw(*c);
    if (auto* c = std::get_if<CmdDrawIndexed>(&cmd)) return draw_indexed(*c);
    if (auto* c = std::get_if<CmdSetViewport>(&cmd)) {
        if (!(c->w > 0 && c->h > 0 && c->min_depth >= 0 && c->max_depth <= 1 && c->min_depth <= c->max_depth))
            return failf("{}: viewport {}×{} depth {}..{} is invalid", at("RenderPass::set_viewport"), c->w, c->h,
                         c->min_depth, c->max_depth);
        glViewportIndexedf(0, c->x, c->y, c->w, c->h);
        glDepthRangeIndexed(0, c->min_depth, c->max_depth);
        return check_gl(s_, at("RenderPass::set_viewport"));
    }
    if (auto* c = std::get_if<CmdSetScissor>(&cmd)) {
        if (uint64_t(c->x) + c->w > width_ || uint64_t(c->y) + c->h > height_)
            return failf("{}: rectangle leaves the {}×{} attachments", at("RenderPass::set_scissor_rect"), width_,
                         height_);
        glEnable(GL_SCISSOR_TEST);
        glScissor(GLint(c->x), GLint(c->y), GLsizei(c->w), GLsizei(c->h));
        return {};
    }
    if (auto* c = std::get_if<CmdSetBlendConstant>(&cmd)) {
        glBlendColor(GLfloat(c->color.r), GLfloat(c->color.g), GLfloat(c->color.b), GLfloat(c->color.a));
        return {};
    }
    return failf("{}: unexpected command inside a pass", what_);
}

void PassRunner::unbind_resources() {
    for (auto u : units_) {
        glBindTextureUnit(u, 0);
        glBindSampler(u, 0);
    }
    for (auto p : uniform_points_) glBindBufferBase(GL_UNIFORM_BUFFER, p, 0);
    for (auto p : storage_points_) glBindBufferBase(GL_SHADER_STORAGE_BUFFER, p, 0);
    units_.clear();
    uniform_points_.clear();
    storage_points_.clear();
}

Result<void> PassRunner::end() {
    // Multisampled colour resolves into its target, then discarded attachments are dropped.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_FRAMEBUFFER_SRGB);
    for (size_t i = 0; i < desc_.color_attachments.size(); ++i) {
        const auto& c = desc_.color_attachments[i];
        if (!c.resolve_target) continue;
        auto* v = s_.views.get(c.resolve_target.id);
        auto* t = s_.textures.get(v->texture.id);
        auto dst = framebuffer(s_, {Attachment{v, t}}, std::nullopt, what_);
        if (!dst) return std::unexpected(dst.error());
        glNamedFramebufferReadBuffer(fbo_, GLenum(GL_COLOR_ATTACHMENT0 + i));
        glBlitNamedFramebuffer(fbo_, *dst, 0, 0, GLint(width_), GLint(height_), 0, 0, GLint(width_),
                               GLint(height_), GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    std::vector<GLenum> discard;
    for (size_t i = 0; i < desc_.color_attachments.size(); ++i)
        if (desc_.color_attachments[i].store_op == StoreOp::Discard)
            discard.push_back(GLenum(GL_COLOR_ATTACHMENT0 + i));
    if (desc_.depth_stencil_attachment && desc_.depth_stencil_attachment->depth_store_op == StoreOp::Discard &&
        !depth_read_only_)
        discard.push_back(depth_point(*depth_format_));
    if (!discard.empty()) glInvalidateNamedFramebufferData(fbo_, GLsizei(discard.size()), discard.data());
    unbind_resources();
    reset_gl_state();
    if (debug_group_) glPopDebugGroup();
    debug_group_ = false;
    return check_gl(s_, fmt::format("{}: end", what_));
}

}  // namespace

Result<void> execute(DeviceState& s, const Recording& rec) {
    std::optional<PassRunner> pass;
    auto fail_with = [&](Error e) -> Result<void> {
        if (pass) pass->abandon();
        return std::unexpected(e.context(fmt::format("command buffer {}", quoted(rec.label))));
    };
    for (const auto& cmd : rec.commands) {
        Result<void> r;
        if (auto* b = std::get_if<CmdBeginPass>(&cmd)) {
            pass.emplace(s, rec.label);
            r = pass->begin(b->desc);
        } else if (std::holds_alternative<CmdEndPass>(cmd)) {
            r = pass->end();
            pass.reset();
        } else if (auto* c = std::get_if<CmdCopyTextureToBuffer>(&cmd)) {
            r = run_copy(s, *c, "CommandEncoder::copy_texture_to_buffer");
        } else if (auto* c = std::get_if<CmdCopyBufferToBuffer>(&cmd)) {
            r = run_copy(s, *c, "CommandEncoder::copy_buffer_to_buffer");
        } else {
            r = pass->run(cmd);
        }
        if (!r) return fail_with(r.error());
    }
    return {};
}

}  // namespace vesk::gpu
