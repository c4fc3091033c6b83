// Runs recorded render passes on GL: framebuffers, clears, pipeline state, bindings, draws,
// resolves. Every pass starts and ends with the layer's default GL state.

#include <algorithm>
#include <array>
#include <bit>

#include "core/env.h"
#include "gpu/recording.h"

namespace vesk::gpu {

namespace {

// Replays a recording on OpenGL, checking each pass command against the live objects before it
// reaches the driver. execute walks the command list: a begin command creates a PassRunner, later
// commands go to that runner until the end command, and copies run between passes. The runner
// collects pipeline, groups and buffers, and ready_to_draw checks that they fit together and
// writes the vertex bindings just before a draw. DeviceState supplies the object tables, the
// framebuffer cache and the running command index that ties a GL error to its command.
struct Attachment {
    const ViewObj* view = nullptr;
    const TextureObj* texture = nullptr;
};

// In the alpha slot, GL's colour factors use the alpha component, so Src and Dst work for both
// halves of a blend state. The constant factors read the colour set by CmdSetBlendConstant.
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

// Min and Max ignore the blend factors in GL; the other operations scale both sides first.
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

// Attaches the texture itself rather than the view's GL object, so base_mip and base_layer count
// from the start of the texture. Targets with layers or slices must name one: attaching the whole
// level would make a layered framebuffer.
void attach(GLuint fbo, GLenum point, const Attachment& a) {
    const GLuint name = a.texture->name;
    const GLint level = GLint(a.view->base_mip);
    if (a.texture->target == GL_TEXTURE_2D || a.texture->target == GL_TEXTURE_2D_MULTISAMPLE)
        glNamedFramebufferTexture(fbo, point, name, level);
    else
        glNamedFramebufferTextureLayer(fbo, point, name, level, GLint(a.view->base_layer));
}

// attach and the discard in end both use this, so the point that is invalidated is the one that
// was attached.
GLenum depth_point(TextureFormat f) {
    return f == TextureFormat::Depth24PlusStencil8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
}

// A framebuffer for these attachments, made once and kept until one of its textures goes.
// `what` names the pass in an error.
template <class What>
Result<GLuint> framebuffer(DeviceState& s, std::span<const Attachment> colors, const Attachment* depth,
                           const What& what) {
    auto part = [](const Attachment& a) {
        return FramebufferAttachment{a.texture->name, a.view->base_mip, a.view->base_layer};
    };
    // The key holds GL names, levels and layers. GL may hand a deleted name out again, so an entry
    // must leave the cache together with its texture, or a new texture could find the old
    // framebuffer.
    FramebufferKey key;
    key.color_count = uint32_t(colors.size());
    for (size_t i = 0; i < colors.size(); ++i) key.colors[i] = part(colors[i]);
    if (depth) key.depth = part(*depth);
    if (auto it = s.framebuffers.find(key); it != s.framebuffers.end()) return it->second;
    GLuint fbo = 0;
    glCreateFramebuffers(1, &fbo);
    std::array<GLenum, 8> draw{};
    for (size_t i = 0; i < colors.size(); ++i) {
        attach(fbo, GLenum(GL_COLOR_ATTACHMENT0 + i), colors[i]);
        draw[i] = GLenum(GL_COLOR_ATTACHMENT0 + i);
    }
    if (depth) attach(fbo, depth_point(depth->view->format), *depth);
    // A new framebuffer draws to colour attachment 0 by default, which a depth-only pass does not
    // have.
    if (colors.empty())
        glNamedFramebufferDrawBuffer(fbo, GL_NONE);
    else
        glNamedFramebufferDrawBuffers(fbo, GLsizei(colors.size()), draw.data());
    GLenum status = glCheckNamedFramebufferStatus(fbo, GL_DRAW_FRAMEBUFFER);
    // An incomplete framebuffer is deleted and never cached, so a later attempt with the same
    // attachments is checked afresh.
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        glDeleteFramebuffers(1, &fbo);
        return failf("{}: attachments do not form a complete framebuffer (status 0x{:x})", what(), status);
    }
    s.framebuffers.emplace(key, fbo);
    return fbo;
}

// Binding points in use, one bit each (four groups of 16 fit in 64 bits).
using PointSet = uint64_t;

template <class F>
void each_point(PointSet set, F&& f) {
    // Visits set bits from the lowest up: for binary 10010 it calls f(1), clears that bit, calls
    // f(4) and stops. An empty set calls nothing.
    while (set) {
        f(uint32_t(std::countr_zero(set)));
        set &= set - 1;
    }
}

// Runs the commands of one pass. Nothing here formats text or allocates unless a command
// fails: messages are built from the pass and the current pipeline when they are needed.
class PassRunner {
public:
    // Keeps references only, so the recording and its pass description must outlive the runner. No
    // GL call happens until begin.
    PassRunner(DeviceState& s, const RecordingStorage& storage, const RenderPassDesc& desc, uint32_t begin_index,
               bool check_each)
        : s_(s), storage_(storage), desc_(desc), begin_index_(begin_index), check_each_(check_each) {}

    Result<void> begin();
    Result<void> run(const Command& c);
    Result<void> end();
    // After an error: leave the GL state at its defaults.
    void abandon() {
        timer_pass_end(s_.timer);
        unbind_resources();
        reset_gl_state();
        // begin can fail before it pushes the group, and popping a group that was never pushed is
        // a GL error.
        if (debug_group_) glPopDebugGroup();
        debug_group_ = false;
    }

private:
    Result<void> run_command(const Command& c);
    Result<void> set_pipeline(const CmdSetPipeline& c);
    Result<void> set_bind_group(const CmdSetBindGroup& c);
    Result<void> set_vertex_buffer(const CmdSetVertexBuffer& c);
    Result<void> set_index_buffer(const CmdSetIndexBuffer& c);
    Result<void> draw(const CmdDraw& c);
    Result<void> draw_indexed(const CmdDrawIndexed& c);
    Result<void> ready_to_draw(const char* name, uint32_t vertex_end, uint32_t instance_end, bool indexed);
    Result<void> check_errors();
    void unbind_resources();

    std::string what() const { return fmt::format("render pass {}", quoted(desc_.label)); }
    // Takes the pipeline as an argument because check_errors names the one that was current at the
    // failing command, which need not be the last one set.
    std::string at(const char* name, const PipelineObj* pipeline) const {
        if (!pipeline) return fmt::format("{}: {}", what(), name);
        return fmt::format("{}: {} (pipeline {})", what(), name, quoted(pipeline->label));
    }
    std::string at(const char* name) const { return at(name, pipeline_); }

    // The pointer comes from the device's buffer table and is looked up when the command runs, so
    // it holds only while that buffer stays live.
    struct VertexBinding {
        const BufferObj* buffer = nullptr;
        uint64_t offset = 0;
    };

    DeviceState& s_;
    const RecordingStorage& storage_;
    const RenderPassDesc& desc_;
    const uint32_t begin_index_;  // of this pass's CmdBeginPass in the recording
    const bool check_each_;       // check GL errors after every command
    // Owned by the cache in DeviceState; the runner must not delete it.
    GLuint fbo_ = 0;
    // Taken from the first attachment that begin resolves; the others must match. The scissor
    // check and the resolves rely on this size.
    uint32_t width_ = 0, height_ = 0, samples_ = 1;
    // Entry i belongs to colour attachment i, to the pipeline's target i and to GL draw buffer i.
    std::array<TextureFormat, 8> color_formats_{};
    std::optional<TextureFormat> depth_format_;
    bool depth_read_only_ = false;
    const PipelineObj* pipeline_ = nullptr;
    std::array<const BindGroupObj*, 4> groups_{};
    // Lets draws in a row skip the layout comparison. Setting a pipeline or a group clears it.
    bool groups_checked_ = false;
    std::array<VertexBinding, 8> vertex_{};
    // Set when the vertex buffers must be written to the vertex array again. That array belongs to
    // the pipeline, so a pipeline change sets it too.
    bool vertex_dirty_ = true;
    const BufferObj* index_ = nullptr;
    IndexFormat index_format_ = IndexFormat::Undefined;
    uint64_t index_offset_ = 0;
    bool index_dirty_ = true;
    // Points bound during this pass, so that unbind_resources clears these and not the whole
    // range.
    PointSet units_ = 0, uniform_points_ = 0, storage_points_ = 0;
    bool debug_group_ = false;
};

// Checks the attachments and resolve targets before it changes any drawing state, then binds the
// framebuffer and runs the clears. The order of the last steps matters: reset, bind, then clear.
Result<void> PassRunner::begin() {
    const RenderPassDesc& d = desc_;
    if (d.color_attachments.empty() && !d.depth_stencil_attachment)
        return failf("{}: has no attachment", what());
    if (d.color_attachments.size() > s_.limits.max_color_attachments)
        return failf("{}: {} colour attachments exceed the limit", what(), d.color_attachments.size());
    bool first = true;
    // Looks up one attachment and applies the rules that colour and depth share. The first one
    // resolved fixes the size and sample count of the pass.
    auto resolve = [&](TextureView h, const char* role) -> Result<Attachment> {
        auto* v = s_.views.get(h.id);
        if (!v) return failf("{}: {} {}", what(), role, s_.views.not_live(h.id));
        auto* t = s_.textures.get(v->texture.id);
        // A view can outlive its texture; its GL name is then 0, so both are tested.
        if (!t || v->name == 0)
            return failf("{}: {} view {}: its texture is not live (released)", what(), role, quoted(v->label));
        if (!has(t->desc.usage, TextureUsage::RenderAttachment))
            return failf("{}: {} texture {} lacks RenderAttachment usage", what(), role, quoted(t->desc.label));
        if (v->mip_count != 1 || v->layer_count != 1 || v->dimension == TextureViewDimension::D3)
            return failf("{}: {} view {} must cover one mip level and one layer", what(), role, quoted(v->label));
        // The size is that of the chosen level: a 1024×512 texture seen at base_mip 2 counts as
        // 256×128, and a side never drops below 1.
        uint32_t w = std::max(1u, t->desc.size.width >> v->base_mip);
        uint32_t h2 = std::max(1u, t->desc.size.height >> v->base_mip);
        if (first) {
            width_ = w;
            height_ = h2;
            samples_ = t->desc.sample_count;
            first = false;
        } else if (w != width_ || h2 != height_ || t->desc.sample_count != samples_) {
            return failf("{}: {} view {} differs in size or sample count from the other attachments", what(),
                         role, quoted(v->label));
        }
        return Attachment{v, t};
    };
    std::array<Attachment, 8> colors{};
    const size_t color_count = d.color_attachments.size();
    for (size_t i = 0; i < color_count; ++i) {
        auto a = resolve(d.color_attachments[i].view, "colour");
        if (!a) return std::unexpected(a.error());
        if (is_depth_format(a->view->format))
            return failf("{}: colour view {} has a depth format", what(), quoted(a->view->label));
        colors[i] = *a;
        color_formats_[i] = a->view->format;
    }
    std::optional<Attachment> depth;
    if (d.depth_stencil_attachment) {
        auto a = resolve(d.depth_stencil_attachment->view, "depth");
        if (!a) return std::unexpected(a.error());
        if (!is_depth_format(a->view->format))
            return failf("{}: depth view {} has no depth format", what(), quoted(a->view->label));
        depth = *a;
        depth_format_ = a->view->format;
        depth_read_only_ = d.depth_stencil_attachment->depth_read_only;
    }
    for (size_t i = 0; i < color_count; ++i) {
        const auto& c = d.color_attachments[i];
        if (!c.resolve_target) continue;
        auto* v = s_.views.get(c.resolve_target.id);
        auto* t = v ? s_.textures.get(v->texture.id) : nullptr;
        if (!v) return failf("{}: resolve target {}: {}", what(), i, s_.views.not_live(c.resolve_target.id));
        if (!t || v->name == 0) return failf("{}: resolve target {} is not live", what(), i);
        // There is nothing to resolve from a single-sampled pass. The target must be
        // single-sampled and agree in format and level size, because end copies the whole area
        // without scaling.
        if (samples_ == 1 || t->desc.sample_count != 1 || v->format != color_formats_[i] ||
            std::max(1u, t->desc.size.width >> v->base_mip) != width_ ||
            std::max(1u, t->desc.size.height >> v->base_mip) != height_)
            return failf("{}: resolve target {} does not match its multisampled attachment", what(),
                         quoted(v->label));
    }
    auto fbo = framebuffer(s_, std::span<const Attachment>(colors.data(), color_count), depth ? &*depth : nullptr,
                           [&] { return what(); });
    if (!fbo) return std::unexpected(fbo.error());
    fbo_ = *fbo;

    // Clears obey the colour mask, the depth mask and the scissor test, so state left from earlier
    // work could make them partial.
    reset_gl_state();
    if (s_.has_debug) {
        // The length -1 tells GL that the text ends at its null character.
        glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 0, -1, d.label.empty() ? "render pass" : d.label.c_str());
        debug_group_ = true;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    // The viewport starts as the whole attachment and stays so until a viewport command changes
    // it.
    glViewport(0, 0, GLsizei(width_), GLsizei(height_));
    timer_pass_begin(s_.timer, d.label);
    for (size_t i = 0; i < color_count; ++i) {
        const auto& c = d.color_attachments[i];
        if (c.load_op != LoadOp::Clear) continue;
        // GL leaves the result undefined when an integer buffer is cleared with float values, so
        // the clear call follows the format.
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
    // A read-only depth attachment keeps its contents even when its load operation says Clear.
    if (d.depth_stencil_attachment && d.depth_stencil_attachment->depth_load_op == LoadOp::Clear &&
        !depth_read_only_) {
        GLfloat v = d.depth_stencil_attachment->depth_clear_value;
        glClearNamedFramebufferfv(fbo_, GL_DEPTH, 0, &v);
    }
    if (check_each_) return check_gl(s_, [&] { return what() + ": begin"; });
    return {};
}

Result<void> PassRunner::set_pipeline(const CmdSetPipeline& c) {
    constexpr const char* NAME = "RenderPass::set_pipeline";
    auto* p = s_.pipelines.get(c.pipeline.id);
    if (!p) return failf("{}: {}", at(NAME), s_.pipelines.not_live(c.pipeline.id));
    // Stored before the checks so that their messages name this pipeline. A failed check ends the
    // submit, so no draw uses a pipeline that was refused.
    pipeline_ = p;
    const size_t color_count = desc_.color_attachments.size();
    if (p->targets.size() != color_count)
        return failf("{}: {} colour targets, the pass has {}", at(NAME), p->targets.size(), color_count);
    for (size_t i = 0; i < p->targets.size(); ++i)
        if (p->targets[i].format != color_formats_[i])
            return failf("{}: target {} is {}, the attachment is {}", at(NAME), i, format_name(p->targets[i].format),
                         format_name(color_formats_[i]));
    // Both sides are optional, so a pipeline without depth matches only a pass without depth.
    std::optional<TextureFormat> want = p->depth ? std::optional(p->depth->format) : std::nullopt;
    if (want != depth_format_)
        return failf("{}: depth format {} does not match the pass's {}", at(NAME),
                     want ? format_name(*want) : "none", depth_format_ ? format_name(*depth_format_) : "none");
    if (p->multisample.count != samples_)
        return failf("{}: {} samples, the pass has {}", at(NAME), p->multisample.count, samples_);
    if (p->depth && p->depth->depth_write_enabled && depth_read_only_)
        return failf("{}: writes depth into a read-only depth attachment", at(NAME));

    timer_pipeline(s_.timer, desc_.label, p->label);
    glUseProgram(p->program);
    glBindVertexArray(p->vao);
    // Vertex and index buffer bindings are stored in the vertex array just bound, so the next draw
    // has to write them into this one.
    vertex_dirty_ = index_dirty_ = true;
    groups_checked_ = false;

    const PrimitiveState& prim = p->primitive;
    // State from the previous pipeline of the pass is still in force here, so the switches below
    // are turned off as well as on.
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
    // Restart applies only to strips that declare an index format. GL then treats the largest
    // index of the type in use, 0xFFFF or 0xFFFFFFFF, as the start of a new strip.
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
        // The clamp only limits the other two values, so alone it does not switch the offset on.
        // All three offset modes go on because polygon_mode may pick fill, line or point.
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
    // Blending and write masks are set per draw buffer, since targets of one pipeline may differ.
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
    // A mask of all ones would keep every sample, so the test stays off.
    if (p->multisample.mask != ~0u) {
        glEnable(GL_SAMPLE_MASK);
        glSampleMaski(0, p->multisample.mask);
    } else {
        glDisable(GL_SAMPLE_MASK);
    }
    if (p->multisample.alpha_to_coverage_enabled) glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    else glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    return {};
}

// Checks that the group and all it refers to are still live, then binds its resources at once.
// Whether the group fits the pipeline is left to ready_to_draw, because groups may be set before
// the pipeline.
Result<void> PassRunner::set_bind_group(const CmdSetBindGroup& c) {
    auto* g = s_.groups.get(c.group.id);
    // Called only on failure. The group's label is added when the group itself was found.
    auto where = [&] {
        std::string at_command = at("RenderPass::set_bind_group");
        return g ? fmt::format("{} with bind group {}", at_command, quoted(g->label)) : at_command;
    };
    if (!g) return failf("{}: {}", where(), s_.groups.not_live(c.group.id));
    if (c.index >= s_.limits.max_bind_groups) return failf("{}: group index {} exceeds the limit", where(), c.index);
    if (c.offset_count != g->dynamic_count)
        return failf("{}: {} dynamic offsets, the group has {} dynamic bindings", where(), c.offset_count,
                     g->dynamic_count);
    // The resources carry plain GL names, which say nothing about a buffer released since the
    // group was made, so the handles are looked up again.
    for (auto b : g->buffers)
        if (!s_.buffers.get(b.id))
            return failf("{}: a buffer of the group was released: {}", where(), s_.buffers.not_live(b.id));
    for (auto v : g->views) {
        auto* vo = s_.views.get(v.id);
        if (!vo) return failf("{}: a texture view of the group was released: {}", where(), s_.views.not_live(v.id));
        if (vo->name == 0)
            return failf("{}: a texture view of the group was released: the texture of view {} is not live",
                         where(), quoted(vo->label));
    }
    // The dynamic offsets of the recording share one array; this command's run starts at
    // first_offset. The count check above keeps the reads below inside that run.
    const uint32_t* dynamic_offsets = storage_.offsets.data() + c.first_offset;
    size_t next_offset = 0;
    for (const auto& r : g->resources) {
        uint32_t point = binding_point(c.index, r.binding);
        uint64_t offset = r.offset;
        if (r.dynamic) {
            uint32_t dyn = dynamic_offsets[next_offset++];
            // With an alignment of 256, for example, 512 passes and 300 is refused.
            if (dyn % s_.limits.min_uniform_buffer_offset_alignment != 0)
                return failf("{}: dynamic offset {} is not a multiple of {}", where(), dyn,
                             s_.limits.min_uniform_buffer_offset_alignment);
            // The resource knows only the GL name, so the buffer object is searched for to learn
            // its size.
            const BufferObj* b = nullptr;
            for (auto h : g->buffers)
                if (auto* bo = s_.buffers.get(h.id); bo && bo->name == r.name) b = bo;
            // For offset 0 and size 256 in a 768-byte buffer, a dynamic offset of 512 ends exactly
            // at 768 and passes, while 768 would end at 1024 and fails. The sum is 64-bit, so
            // large 32-bit offsets do not wrap.
            if (!b || offset + dyn + r.size > b->size)
                return failf("{}: dynamic offset {} runs past the buffer", where(), dyn);
            offset += dyn;
        }
        // The one is widened before the shift, because points go up to 63 and an int is too narrow
        // for that.
        const PointSet bit = PointSet(1) << point;
        switch (r.type) {
            case BindingType::UniformBuffer:
                glBindBufferRange(GL_UNIFORM_BUFFER, point, r.name, GLintptr(offset), GLsizeiptr(r.size));
                // Noted right after the bind, so abandon can also undo a group that fails halfway
                // through.
                uniform_points_ |= bit;
                break;
            case BindingType::StorageBuffer:
            case BindingType::ReadOnlyStorageBuffer:
                glBindBufferRange(GL_SHADER_STORAGE_BUFFER, point, r.name, GLintptr(offset), GLsizeiptr(r.size));
                storage_points_ |= bit;
                break;
            case BindingType::Texture:
                // Texture and sampler share one unit number, and unbind_resources clears them as a
                // pair.
                glBindTextureUnit(point, r.name);
                glBindSampler(point, r.sampler);
                units_ |= bit;
                break;
            default: break;  // samplers travel with their textures
        }
    }
    groups_[c.index] = g;
    groups_checked_ = false;
    return {};
}

// Only remembers the buffer: the GL call also needs the stride, which the pipeline supplies, so it
// waits for ready_to_draw.
Result<void> PassRunner::set_vertex_buffer(const CmdSetVertexBuffer& c) {
    constexpr const char* NAME = "RenderPass::set_vertex_buffer";
    if (c.slot >= s_.limits.max_vertex_buffers) return failf("{}: slot {} exceeds the limit", at(NAME), c.slot);
    auto* b = s_.buffers.get(c.buffer.id);
    if (!b) return failf("{}: {}", at(NAME), s_.buffers.not_live(c.buffer.id));
    if (!has(b->usage, BufferUsage::Vertex))
        return failf("{}: buffer {} lacks Vertex usage", at(NAME), quoted(b->label));
    // An offset equal to the size is allowed and leaves zero bytes to read. Refusing larger ones
    // keeps the subtraction in ready_to_draw from wrapping below zero.
    if (c.offset > b->size || c.offset % 4 != 0)
        return failf("{}: offset {} in buffer {} of {} bytes", at(NAME), c.offset, quoted(b->label), b->size);
    vertex_[c.slot] = {b, c.offset};
    vertex_dirty_ = true;
    return {};
}

Result<void> PassRunner::set_index_buffer(const CmdSetIndexBuffer& c) {
    constexpr const char* NAME = "RenderPass::set_index_buffer";
    auto* b = s_.buffers.get(c.buffer.id);
    if (!b) return failf("{}: {}", at(NAME), s_.buffers.not_live(c.buffer.id));
    if (!has(b->usage, BufferUsage::Index))
        return failf("{}: buffer {} lacks Index usage", at(NAME), quoted(b->label));
    if (c.format == IndexFormat::Undefined) return failf("{}: index format is undefined", at(NAME));
    uint64_t size = c.format == IndexFormat::Uint16 ? 2 : 4;
    // The offset must be a multiple of the index size: 6 is fine for 2-byte indices and refused
    // for 4-byte ones.
    if (c.offset > b->size || c.offset % size != 0)
        return failf("{}: offset {} in buffer {} of {} bytes", at(NAME), c.offset, quoted(b->label), b->size);
    index_ = b;
    index_format_ = c.format;
    index_offset_ = c.offset;
    index_dirty_ = true;
    return {};
}

// The shared gate in front of both draws. vertex_end and instance_end are one past the last vertex
// and instance; an indexed draw passes 0 for the vertices.
Result<void> PassRunner::ready_to_draw(const char* name, uint32_t vertex_end, uint32_t instance_end, bool indexed) {
    if (!pipeline_) return failf("{}: no pipeline set", at(name));
    if (!groups_checked_) {
        for (size_t g = 0; g < pipeline_->groups.size(); ++g) {
            if (!groups_[g]) return failf("{}: bind group {} is not set", at(name), g);
            // Compares the layout entries by content, so a group made from another layout object
            // with the same entries fits too.
            if (!same_entries(groups_[g]->layout_entries, pipeline_->groups[g]))
                return failf("{}: bind group {} ({}) does not fit the pipeline layout's group {}", at(name),
                             quoted(groups_[g]->label), g, g);
        }
        groups_checked_ = true;
    }
    for (size_t slot = 0; slot < pipeline_->strides.size(); ++slot) {
        const auto& vb = vertex_[slot];
        if (!vb.buffer) return failf("{}: vertex buffer {} is not set", at(name), slot);
        // Which vertices an indexed draw reaches depends on the index values, which are not read
        // here, so its per-vertex buffers get no range check. Per-instance buffers are checked for
        // both kinds of draw.
        uint64_t count = pipeline_->per_instance[slot] ? instance_end : (indexed ? 0 : vertex_end);
        if (count == 0 || pipeline_->last_strides[slot] == 0) continue;
        // The last element needs only the bytes its attributes read, not a full stride: with
        // stride 32, last stride 24 and 3 vertices, that is 2 × 32 + 24 = 88.
        uint64_t need = (count - 1) * pipeline_->strides[slot] + pipeline_->last_strides[slot];
        if (need > vb.buffer->size - vb.offset)
            return failf("{}: vertex buffer {} ({}) holds {} bytes from offset {}, the draw reads {}", at(name),
                         slot, quoted(vb.buffer->label), vb.buffer->size - vb.offset, vb.offset, need);
    }
    if (vertex_dirty_) {
        // The loop above has made sure that each slot read here has a buffer.
        for (size_t slot = 0; slot < pipeline_->strides.size(); ++slot)
            glVertexArrayVertexBuffer(pipeline_->vao, GLuint(slot), vertex_[slot].buffer->name,
                                      GLintptr(vertex_[slot].offset), GLsizei(pipeline_->strides[slot]));
        vertex_dirty_ = false;
    }
    return {};
}

Result<void> PassRunner::draw(const CmdDraw& c) {
    // Added in 64 bits: 4294967290 + 10 would wrap to 4 in 32 bits and slip past the range checks.
    uint64_t vend = uint64_t(c.first_vertex) + c.vertex_count;
    uint64_t iend = uint64_t(c.first_instance) + c.instance_count;
    if (vend > UINT32_MAX || iend > UINT32_MAX) return failf("{}: vertex or instance range overflows", at("RenderPass::draw"));
    VESK_TRY(ready_to_draw("RenderPass::draw", uint32_t(vend), uint32_t(iend), false));
    // An empty draw is valid and does nothing, but it still goes through the checks, so a missing
    // binding shows up.
    if (c.vertex_count == 0 || c.instance_count == 0) return {};
    glDrawArraysInstancedBaseInstance(pipeline_->mode, GLint(c.first_vertex), GLsizei(c.vertex_count),
                                      GLsizei(c.instance_count), c.first_instance);
    return {};
}

Result<void> PassRunner::draw_indexed(const CmdDrawIndexed& c) {
    constexpr const char* NAME = "RenderPass::draw_indexed";
    uint64_t iend = uint64_t(c.first_instance) + c.instance_count;
    if (iend > UINT32_MAX) return failf("{}: instance range overflows", at(NAME));
    VESK_TRY(ready_to_draw(NAME, 0, uint32_t(iend), true));
    if (!index_) return failf("{}: no index buffer set", at(NAME));
    if (pipeline_->primitive.strip_index_format != IndexFormat::Undefined &&
        pipeline_->primitive.strip_index_format != index_format_)
        return failf("{}: index format differs from the pipeline's strip index format", at(NAME));
    uint64_t size = index_format_ == IndexFormat::Uint16 ? 2 : 4;
    // Counts from the start of the bound range: first index 6 plus 12 indices of 2 bytes need 36
    // bytes after the offset.
    if ((uint64_t(c.first_index) + c.index_count) * size > index_->size - index_offset_)
        return failf("{}: indices {}..{} run past index buffer {}", at(NAME), c.first_index,
                     uint64_t(c.first_index) + c.index_count, quoted(index_->label));
    // The index buffer binding is part of the vertex array, so it is written only after a new
    // pipeline or a new index buffer.
    if (index_dirty_) {
        glVertexArrayElementBuffer(pipeline_->vao, index_->name);
        index_dirty_ = false;
    }
    if (c.index_count == 0 || c.instance_count == 0) return {};
    // With a buffer bound, GL reads this pointer argument as a byte offset: offset 64, first index
    // 6 and 2-byte indices give 76.
    auto* first = reinterpret_cast<const void*>(uintptr_t(index_offset_ + c.first_index * size));
    glDrawElementsInstancedBaseVertexBaseInstance(pipeline_->mode, GLsizei(c.index_count),
                                                  size == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT, first,
                                                  GLsizei(c.instance_count), c.base_vertex, c.first_instance);
    return {};
}

Result<void> PassRunner::run(const Command& cmd) {
    auto r = run_command(cmd);
    // A command refused by the runner's own checks keeps that error and skips the GL check.
    if (r && check_each_) return check_gl(s_, [&] { return at(command_name(cmd)); });
    return r;
}

// A command holds exactly one alternative, so the order of these tests does not change the result.
Result<void> PassRunner::run_command(const Command& cmd) {
    if (auto* c = std::get_if<CmdDrawIndexed>(&cmd)) return draw_indexed(*c);
    if (auto* c = std::get_if<CmdDraw>(&cmd)) return draw(*c);
    if (auto* c = std::get_if<CmdSetPipeline>(&cmd)) return set_pipeline(*c);
    if (auto* c = std::get_if<CmdSetBindGroup>(&cmd)) return set_bind_group(*c);
    if (auto* c = std::get_if<CmdSetVertexBuffer>(&cmd)) return set_vertex_buffer(*c);
    if (auto* c = std::get_if<CmdSetIndexBuffer>(&cmd)) return set_index_buffer(*c);
    if (auto* c = std::get_if<CmdSetViewport>(&cmd)) {
        // Written as a negated condition so that NaN fails as well: any comparison with NaN is
        // false.
        if (!(c->w > 0 && c->h > 0 && c->min_depth >= 0 && c->max_depth <= 1 && c->min_depth <= c->max_depth))
            return failf("{}: viewport {}×{} depth {}..{} is invalid", at("RenderPass::set_viewport"), c->w, c->h,
                         c->min_depth, c->max_depth);
        // The indexed call takes floats, so a fractional viewport position survives; glViewport
        // would need integers.
        glViewportIndexedf(0, c->x, c->y, c->w, c->h);
        glDepthRangeIndexed(0, c->min_depth, c->max_depth);
        return {};
    }
    if (auto* c = std::get_if<CmdSetScissor>(&cmd)) {
        // The sums are 64-bit, so a huge x or width cannot wrap round and look as if it fitted.
        if (uint64_t(c->x) + c->w > width_ || uint64_t(c->y) + c->h > height_)
            return failf("{}: rectangle leaves the {}×{} attachments", at("RenderPass::set_scissor_rect"), width_,
                         height_);
        // The test stays on for the rest of the pass, and later scissor commands only move the
        // rectangle.
        glEnable(GL_SCISSOR_TEST);
        glScissor(GLint(c->x), GLint(c->y), GLsizei(c->w), GLsizei(c->h));
        return {};
    }
    if (auto* c = std::get_if<CmdSetBlendConstant>(&cmd)) {
        glBlendColor(GLfloat(c->color.r), GLfloat(c->color.g), GLfloat(c->color.b), GLfloat(c->color.a));
        return {};
    }
    if (std::holds_alternative<CmdFlush>(cmd)) {
        glFlush();
        return {};
    }
    // Copies and a nested begin land here, since execute sends everything except the end command
    // to the open pass.
    return failf("{}: unexpected command inside a pass", what());
}

void PassRunner::unbind_resources() {
    each_point(units_, [](uint32_t u) {
        glBindTextureUnit(u, 0);
        glBindSampler(u, 0);
    });
    each_point(uniform_points_, [](uint32_t p) { glBindBufferBase(GL_UNIFORM_BUFFER, p, 0); });
    each_point(storage_points_, [](uint32_t p) { glBindBufferBase(GL_SHADER_STORAGE_BUFFER, p, 0); });
    // Emptying the sets makes a second call do nothing.
    units_ = uniform_points_ = storage_points_ = 0;
}

Result<void> PassRunner::end() {
    // Multisampled colour resolves into its target, then discarded attachments are dropped.
    glDisable(GL_SCISSOR_TEST);
    // With the switch on, a blit of sRGB images would decode and encode the values; off, it
    // resolves them as stored. reset_gl_state turns it on again below.
    glDisable(GL_FRAMEBUFFER_SRGB);
    const size_t color_count = desc_.color_attachments.size();
    for (size_t i = 0; i < color_count; ++i) {
        const auto& c = desc_.color_attachments[i];
        if (!c.resolve_target) continue;
        // begin checked both lookups earlier in the same submit, so they are used here without a
        // test.
        auto* v = s_.views.get(c.resolve_target.id);
        auto* t = s_.textures.get(v->texture.id);
        const Attachment target{v, t};
        auto dst = framebuffer(s_, std::span<const Attachment>(&target, 1), nullptr, [&] { return what(); });
        if (!dst) return std::unexpected(dst.error());
        glNamedFramebufferReadBuffer(fbo_, GLenum(GL_COLOR_ATTACHMENT0 + i));
        // GL requires source and destination rectangles of equal size when it resolves samples,
        // which the size check in begin provides.
        glBlitNamedFramebuffer(fbo_, *dst, 0, 0, GLint(width_), GLint(height_), 0, 0, GLint(width_),
                               GLint(height_), GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    // Room for eight colour attachments and one for depth.
    std::array<GLenum, 9> discard{};
    size_t discard_count = 0;
    for (size_t i = 0; i < color_count; ++i)
        if (desc_.color_attachments[i].store_op == StoreOp::Discard)
            discard[discard_count++] = GLenum(GL_COLOR_ATTACHMENT0 + i);
    // A read-only depth attachment is left alone, because its contents have to survive the pass.
    if (desc_.depth_stencil_attachment && desc_.depth_stencil_attachment->depth_store_op == StoreOp::Discard &&
        !depth_read_only_)
        discard[discard_count++] = depth_point(*depth_format_);
    // Must follow the resolves, which still read the multisampled contents that are given up here.
    if (discard_count > 0) glInvalidateNamedFramebufferData(fbo_, GLsizei(discard_count), discard.data());
    timer_pass_end(s_.timer);
    unbind_resources();
    reset_gl_state();
    if (debug_group_) glPopDebugGroup();
    debug_group_ = false;
    // Checked last, so that errors from the resolves and the state reset are reported with this
    // pass.
    return check_errors();
}

// The pass's one look at the GL error flag. The debug output reports an error during the
// call that raised it, so the command running then is known: the message names it and the
// pipeline it ran with, as a check after every command would.
Result<void> PassRunner::check_errors() {
    auto e = take_gl_error(s_);
    if (!e) return {};
    // Without a debug message there is no command index, and an index before this pass cannot be
    // one of its commands. The error then names only the pass.
    if (!e->command || *e->command < begin_index_ || *e->command >= storage_.commands.size())
        return std::unexpected(gl_error(
            fmt::format("{} (set VESK_GPU_DEBUG to check after each command)", what()), *e));
    const Command& cmd = storage_.commands[*e->command];
    if (std::holds_alternative<CmdBeginPass>(cmd)) return std::unexpected(gl_error(what() + ": begin", *e));
    if (std::holds_alternative<CmdEndPass>(cmd)) return std::unexpected(gl_error(what() + ": end", *e));
    // pipeline_ holds the last pipeline of the pass, so the one in force at the error is found by
    // walking the commands again. With pipelines set at 11 and 20 and an error at 15, this gives
    // the one from 11.
    const PipelineObj* pipeline = nullptr;
    for (uint32_t i = begin_index_; i <= *e->command; ++i)
        if (auto* c = std::get_if<CmdSetPipeline>(&storage_.commands[i])) pipeline = s_.pipelines.get(c->pipeline.id);
    return std::unexpected(gl_error(at(command_name(cmd), pipeline), *e));
}

}  // namespace

const char* command_name(const Command& c) {
    // In the order of the Command alternatives.
    static constexpr const char* NAMES[] = {
        "CommandEncoder::begin_render_pass", "RenderPass::end",
        "RenderPass::set_pipeline",          "RenderPass::set_bind_group",
        "RenderPass::set_vertex_buffer",     "RenderPass::set_index_buffer",
        "RenderPass::set_viewport",          "RenderPass::set_scissor_rect",
        "RenderPass::set_blend_constant",    "RenderPass::draw",
        "RenderPass::draw_indexed",          "CommandEncoder::copy_texture_to_buffer",
        "CommandEncoder::copy_buffer_to_buffer", "CommandEncoder::copy_texture_to_texture",
        "RenderPass::flush",
    };
    // Catches a missing or extra name but not two in the wrong order, so a new alternative needs
    // its name at the same position.
    static_assert(std::size(NAMES) == std::variant_size_v<Command>);
    return NAMES[c.index()];
}

// Stops at the first command that fails; what ran before it is not undone. Its caller gets the
// error with the command buffer's label added.
Result<void> execute(DeviceState& s, const Recording& rec) {
    const RecordingStorage& st = *rec.storage;
    // Read per submit, not per command: tests switch it with env::Override.
    const bool check_each = env::flag_once("VESK_GPU_DEBUG");
    std::optional<PassRunner> pass;
    // The one way out on failure: it puts the GL state back if a pass is open and clears the
    // running command.
    auto fail_with = [&](Error e) -> Result<void> {
        if (pass) pass->abandon();
        s.running_command.reset();
        return std::unexpected(e.context(fmt::format("command buffer {}", quoted(rec.label))));
    };
    for (uint32_t i = 0; i < uint32_t(st.commands.size()); ++i) {
        const Command& cmd = st.commands[i];
        s.running_command = i;  // for the debug output to name the command of an error
        Result<void> r;
        if (pass && !std::holds_alternative<CmdEndPass>(cmd)) {
            r = pass->run(cmd);
        } else if (auto* b = std::get_if<CmdBeginPass>(&cmd)) {
            // The index i tells the runner where its pass starts, and check_errors needs it to
            // keep to its own commands.
            pass.emplace(s, st, st.passes[b->pass], i, check_each);
            // If this fails, the runner still exists, so fail_with can abandon it.
            r = pass->begin();
        } else if (std::holds_alternative<CmdEndPass>(cmd)) {
            r = pass->end();
            pass.reset();
        } else if (auto* c = std::get_if<CmdCopyTextureToBuffer>(&cmd)) {
            r = run_copy(s, *c, command_name(cmd));
        } else if (auto* c = std::get_if<CmdCopyBufferToBuffer>(&cmd)) {
            r = run_copy(s, *c, command_name(cmd));
        } else if (auto* c = std::get_if<CmdCopyTextureToTexture>(&cmd)) {
            r = run_copy(s, *c, command_name(cmd));
        }
        if (!r) return fail_with(r.error());
    }
    // Cleared so that a GL error raised after this submit is not pinned on one of its commands.
    s.running_command.reset();
    return {};
}

}  // namespace vesk::gpu
