// Device: object release, queries and the end of the GL context.

#include <SDL2/SDL.h>

#include "gpu/recording.h"

namespace vesk::gpu {

namespace {

// Used by both release and the device state's destructor. Unmapping ends the validity of pointers
// into the mapping.
void delete_buffer(BufferObj& b) {
    if (b.mapped) glUnmapNamedBuffer(b.name);
    glDeleteBuffers(1, &b.name);
}

// A view may borrow its texture's GL name; deleting that here would destroy the texture under its
// owner.
void delete_view(ViewObj& v) {
    if (v.owns_name) glDeleteTextures(1, &v.name);
}

}  // namespace

// Drops each cached framebuffer that has this texture as depth or color attachment. The cache is
// keyed by GL names, so a stale entry could match a new texture that was given the same name.
void DeviceState::forget_framebuffers(GLuint texture_name) {
    for (auto it = framebuffers.begin(); it != framebuffers.end();) {
        const FramebufferKey& key = it->first;
        bool uses = key.depth.texture == texture_name;
        // Only the first `color_count` slots are part of the key's meaning here.
        for (uint32_t i = 0; i < key.color_count; ++i) uses = uses || key.colors[i].texture == texture_name;
        if (uses) {
            glDeleteFramebuffers(1, &it->second);
            // Erasing yields the next entry, so the iterator is advanced by hand only in the other
            // branch.
            it = framebuffers.erase(it);
        } else {
            ++it;
        }
    }
}

// GL calls act on the thread's current context, so the methods here go through this before
// touching GL. The switch is skipped when the context is already current.
DeviceState& use(const std::shared_ptr<DeviceState>& s) {
    if (SDL_GL_GetCurrentContext() != s->context) SDL_GL_MakeCurrent(s->window.get(), s->context);
    return *s;
}

DeviceState::DeviceState() = default;

// Without a context there are no GL objects to delete. Otherwise the context is made current first
// and deleted last, because the GL deletions in between need it.
DeviceState::~DeviceState() {
    if (!context) return;
    SDL_GL_MakeCurrent(window.get(), context);
    buffers.each(delete_buffer);
    views.each(delete_view);
    textures.each([](TextureObj& t) { glDeleteTextures(1, &t.name); });
    samplers.each([](SamplerObj& sm) { glDeleteSamplers(1, &sm.name); });
    pipelines.each([](PipelineObj& p) {
        glDeleteProgram(p.program);
        glDeleteVertexArrays(1, &p.vao);
    });
    for (auto& [key, fbo] : framebuffers) glDeleteFramebuffers(1, &fbo);
    if (present_framebuffer) glDeleteFramebuffers(1, &present_framebuffer);
    timer_release(timer);
    // Detached before the context goes, so the driver makes no more calls to it during teardown.
    glDebugMessageCallback(nullptr, nullptr);
    SDL_GL_MakeCurrent(window.get(), nullptr);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
}

void Device::release(Buffer h) const {
    use(state_);
    if (auto b = state_->buffers.take(h.id)) delete_buffer(*b);
}

void release_texture(DeviceState& s, Texture h) {
    if (auto t = s.textures.take(h.id)) {
        // Has to come before the texture's name is deleted and can be reused.
        s.forget_framebuffers(t->name);
        // Views that share the texture's GL name die with it (GL may hand the name out again).
        s.views.each([&](ViewObj& v) {
            // The view stays in its table until it is released itself; delete_view then leaves the
            // name alone. Views with a name of their own are not touched.
            if (v.texture == h && !v.owns_name) v.name = 0;
        });
        glDeleteTextures(1, &t->name);
    }
}

void Device::release(Texture h) const { release_texture(use(state_), h); }

void Device::release(TextureView h) const {
    use(state_);
    if (auto v = state_->views.take(h.id)) delete_view(*v);
}

void Device::release(Sampler h) const {
    use(state_);
    if (auto s = state_->samplers.take(h.id)) glDeleteSamplers(1, &s->name);
}

// These four kinds hold no GL object to delete, so only the table entry goes and no context switch
// is needed.
void Device::release(BindGroupLayout h) const { state_->group_layouts.take(h.id); }
void Device::release(BindGroup h) const { state_->groups.take(h.id); }
void Device::release(PipelineLayout h) const { state_->pipeline_layouts.take(h.id); }
void Device::release(ShaderModule h) const { state_->shaders.take(h.id); }

void Device::release(RenderPipeline h) const {
    use(state_);
    if (auto p = state_->pipelines.take(h.id)) {
        glDeleteProgram(p->program);
        glDeleteVertexArrays(1, &p->vao);
    }
}

void Device::set_pass_timing(PassTiming mode) const {
    use(state_).timer.mode = mode;
}

std::vector<PassTime> Device::take_pass_times() const {
    return timer_take(use(state_).timer);
}

// Blocks until GL has completed all commands issued so far.
void Device::poll_wait() const {
    use(state_);
    glFinish();
}

// The queue shares the device's state, so that state lives on while a queue still holds it.
Queue Device::queue() const {
    Queue q;
    q.state_ = state_;
    return q;
}

// Counts handles in the nine object tables; cached framebuffers are not included. A new table has
// to be added here and in objects_made.
size_t Device::live_objects() const {
    const DeviceState& s = *state_;
    return s.buffers.live + s.textures.live + s.views.live + s.samplers.live + s.group_layouts.live + s.groups.live +
           s.pipeline_layouts.live + s.shaders.live + s.pipelines.live;
}

uint64_t Device::objects_made() const {
    const DeviceState& s = *state_;
    return s.buffers.made + s.textures.made + s.views.made + s.samplers.made + s.group_layouts.made + s.groups.made +
           s.pipeline_layouts.made + s.shaders.made + s.pipelines.made;
}

const Limits& Device::limits() const { return state_->limits; }
const AdapterInfo& Device::adapter_info() const { return state_->info; }

Result<TextureDesc> Device::texture_desc(Texture texture) const {
    auto* t = state_->textures.get(texture.id);
    if (!t) return fail(state_->textures.not_live(texture.id));
    return t->desc;
}

// Gives an empty handle for a view that is not live. A live view can still name a texture that was
// released, since release_texture keeps the view's entry.
Texture Device::view_texture(TextureView view) const {
    auto* v = state_->views.get(view.id);
    return v ? v->texture : Texture{};
}

}  // namespace vesk::gpu
