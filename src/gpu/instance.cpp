// Instance, adapter and device creation: the GL 4.5 core context on an SDL window.

#include <cstring>

#include <SDL2/SDL.h>

#include "core/log.h"
#include "gpu/state.h"

namespace vesk::gpu {

// Starts SDL video, makes the GL 4.5 core context and hands it on as an adapter and then a device.
// Instance::create takes one reference on SDL's video subsystem, and this struct gives it back
// when its last holder goes. request_adapter builds the DeviceState around a window and a context,
// reads the driver's identity and sets the layer's GL conventions; request_device then checks
// limits and shares that same state. The context must be current before the driver is queried or
// the debug callback is registered.
struct Instance::Video {
    Video() = default;
    // A copy would give the same SDL reference back twice.
    Video(const Video&) = delete;
    Video& operator=(const Video&) = delete;
    ~Video() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
};

namespace {

// The user pointer is the raw DeviceState that request_adapter registers, so the callback may only
// run while that state lives.
void GLAPIENTRY on_debug_message(GLenum, GLenum type, GLuint, GLenum, GLsizei length,
                                 const GLchar* message, const void* user) {
    if (type != GL_DEBUG_TYPE_ERROR) return;
    auto* s = static_cast<DeviceState*>(const_cast<void*>(user));
    // Keep the first message of an error burst: it names the cause. The output is synchronous,
    // so a running submit is still on the command that raised it.
    if (s->last_debug_message.empty()) {
        s->last_debug_message.assign(message, length < 0 ? std::strlen(message) : size_t(length));
        // This is the index that execute keeps up to date; PassRunner::check_errors turns it back
        // into a command name.
        s->last_debug_command = s->running_command;
    }
}

// Looks for the name of a known software renderer anywhere in the string, case-sensitively:
// "llvmpipe (LLVM, 256 bits)" gives Cpu. Hardware is reported as Other, since integrated and
// discrete GPUs are not told apart here.
DeviceType device_type_of(std::string_view renderer) {
    for (std::string_view soft : {"llvmpipe", "softpipe", "SWR", "lavapipe"})
        if (renderer.find(soft) != std::string_view::npos) return DeviceType::Cpu;
    return DeviceType::Other;
}

std::string gl_string(GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    // glGetString returns null on an error, and a std::string must not be built from null.
    return s ? s : "";
}

}  // namespace

// SDL keeps these attributes globally and reads them when a window or a context is created, so
// they must be set before either call.
void set_window_gl_attributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    // Mesa lists 10-bit configurations first; ask for plain RGBA8.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    // Every pass draws into the layer's own textures; the window only receives the image.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

WindowHandle share_window(SDL_Window* window) {
    // A shared_ptr built with a deleter runs it even for a null pointer, hence the test.
    return WindowHandle(window, [](SDL_Window* w) {
        if (w) SDL_DestroyWindow(w);
    });
}

Result<Instance> Instance::create() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return failf("SDL video: {}", SDL_GetError());
    // The GL library stays loaded while SDL's video runs: SDL would otherwise unload the driver
    // with the last GL window, which costs a reload and strands the driver's own heap blocks.
    if (SDL_GL_LoadLibrary(nullptr) != 0) {
        // The text is copied first, because shutting the subsystem down may replace SDL's error
        // string.
        std::string why = SDL_GetError();
        // No Video object exists yet to do this, so the reference is given back by hand.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return failf("OpenGL library: {}", why);
    }
    Instance inst;
    inst.video_ = std::make_shared<Video>();
    return inst;
}

Result<Adapter> Instance::request_adapter(const AdapterRequest& request) const {
    auto s = std::make_shared<DeviceState>();
    // The state holds on to SDL video, so the device keeps working after the Instance is gone.
    s->video = video_;
    if (request.compatible_surface) {
        s->window = request.compatible_surface->window();
    } else {
        set_window_gl_attributes();
        SDL_Window* w = SDL_CreateWindow("vesk-gpu", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                         1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!w) return failf("no window for the GL context: {}", SDL_GetError());
        s->window = share_window(w);
    }
    // Set again for the context itself: a surface's window skips the branch above, and other code
    // may have changed the global attributes since that window was made.
    set_window_gl_attributes();
    SDL_GLContext ctx = SDL_GL_CreateContext(s->window.get());
    if (!ctx) return failf("no OpenGL 4.5 core context: {}", SDL_GetError());
    s->context = ctx;
    if (SDL_GL_MakeCurrent(s->window.get(), ctx) != 0)
        return failf("OpenGL context not made current: {}", SDL_GetError());
    // epoxy packs the version as major times 10 plus minor, so 4.3 is 43 and is refused, while 4.6
    // is 46. It asks the current context, so this must follow SDL_GL_MakeCurrent.
    if (epoxy_gl_version() < 45)
        return failf("OpenGL 4.5 needed, the driver offers {}.{}", epoxy_gl_version() / 10,
                     epoxy_gl_version() % 10);

    s->info.vendor = gl_string(GL_VENDOR);
    s->info.name = gl_string(GL_RENDERER);
    s->info.driver_info = gl_string(GL_VERSION);
    s->info.device_type = device_type_of(s->info.name);
    log::target("vesk::gpu").debug("GL: {} | {} | {}", s->info.vendor, s->info.name, s->info.driver_info);

    s->has_debug = true;  // KHR_debug is core in 4.3
    s->has_anisotropy = epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic") ||
                        epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic");
    if (s->has_anisotropy) glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &s->max_anisotropy);
    s->has_offset_clamp = epoxy_has_gl_extension("GL_ARB_polygon_offset_clamp") ||
                          epoxy_has_gl_extension("GL_EXT_polygon_offset_clamp");

    glEnable(GL_DEBUG_OUTPUT);
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    glDebugMessageCallback(on_debug_message, s.get());
    // WebGPU's conventions: depth 0..1, NDC +y at row 0 of every image.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    reset_gl_state();
    // Errors raised during setup are dropped here, so that the first later check does not blame
    // its own command for them.
    while (glGetError() != GL_NO_ERROR) {
    }

    Adapter a;
    a.state_ = std::move(s);
    return a;
}

const AdapterInfo& Adapter::info() const { return state_->info; }

Result<Device> Adapter::request_device(const DeviceRequest& request) {
    if (!state_) return fail("adapter has no context");
    if (state_->has_device) return fail("adapter already serves a device");
    // The offer is the default Limits, not values read from the driver.
    const Limits have;
    const Limits& want = request.required_limits;
    if (want.max_texture_dimension_2d > have.max_texture_dimension_2d ||
        want.max_texture_dimension_3d > have.max_texture_dimension_3d ||
        want.max_texture_array_layers > have.max_texture_array_layers ||
        want.max_bind_groups > have.max_bind_groups ||
        want.max_bindings_per_group > have.max_bindings_per_group ||
        want.max_uniform_buffer_binding_size > have.max_uniform_buffer_binding_size ||
        want.max_storage_buffer_binding_size > have.max_storage_buffer_binding_size ||
        want.max_buffer_size > have.max_buffer_size || want.max_vertex_buffers > have.max_vertex_buffers ||
        want.max_vertex_attributes > have.max_vertex_attributes ||
        want.max_color_attachments > have.max_color_attachments)
        return failf("device {}: requested limits exceed what the adapter offers", quoted(request.label));
    state_->has_device = true;
    state_->label = request.label;
    // The device gets the full offer even when the request asked for less.
    state_->limits = have;
    Device d;
    // Adapter and device share one state, which is how has_device stops a second request.
    d.state_ = state_;
    return d;
}

}  // namespace vesk::gpu
