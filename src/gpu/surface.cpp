// The window surface: its configuration, the frame's image and presentation.
// The image is a texture of the layer (rows top first like every texture); present() copies it
// onto the window's default framebuffer, turning it upright, and swaps.

#include <SDL2/SDL.h>

#include <algorithm>

#include "core/log.h"
#include "gpu/state.h"

namespace vesk::gpu {

struct SurfaceState {
    // Declared first so that it is destroyed last: members go in reverse order, so the reference
    // to the window is dropped before the one that keeps the video system up.
    std::shared_ptr<void> video;
    WindowHandle window;
    // Weak, so a surface does not keep its device alive. The destructor, current_texture() and
    // present() each have to cope with a device that is already gone.
    std::weak_ptr<DeviceState> device;
    SurfaceConfiguration config;
    bool configured = false;
    Texture texture;

    SurfaceState() = default;
    SurfaceState(const SurfaceState&) = delete;
    SurfaceState& operator=(const SurfaceState&) = delete;
    ~SurfaceState() {
        if (auto d = device.lock()) release_texture(use(d), texture);
    }
};

namespace {

// The one fixed offer for every adapter and device. configure() checks requests against this same
// list, so a mode or format added here is accepted there at once.
SurfaceCapabilities gl_surface_capabilities() {
    return SurfaceCapabilities{
        .formats = {TextureFormat::Bgra8UnormSrgb, TextureFormat::Bgra8Unorm, TextureFormat::Rgba8UnormSrgb,
                    TextureFormat::Rgba8Unorm},
        .present_modes = {PresentMode::Fifo, PresentMode::Immediate},
        .alpha_modes = {CompositeAlphaMode::Opaque},
        .usages = TextureUsage::RenderAttachment | TextureUsage::CopySrc | TextureUsage::CopyDst |
                  TextureUsage::TextureBinding,
    };
}

}  // namespace

Result<Surface> Instance::create_surface(WindowHandle window) const {
    if (!window) return fail("surface: no window");
    if (!(SDL_GetWindowFlags(window.get()) & SDL_WINDOW_OPENGL))
        return fail("surface: the window was not created for OpenGL (SDL_WINDOW_OPENGL)");
    Surface s;
    s.state_ = std::make_shared<SurfaceState>();
    s.state_->video = video_;
    s.state_->window = std::move(window);
    return s;
}

SurfaceCapabilities Surface::capabilities(const Adapter&) const { return gl_surface_capabilities(); }
SurfaceCapabilities Surface::capabilities(const Device&) const { return gl_surface_capabilities(); }

const WindowHandle& Surface::window() const { return state_->window; }

// All checks come before any GL call, so a rejected configuration changes nothing. Calling it
// again, for example after a resize, replaces the image and the framebuffer.
Result<void> Surface::configure(const Device& device, const SurfaceConfiguration& config) const {
    DeviceState& d = *device.state();
    SurfaceState& ss = *state_;
    if (d.window != ss.window) return fail("Surface::configure: the device's context lives on another window");
    const auto caps = gl_surface_capabilities();
    if (std::find(caps.formats.begin(), caps.formats.end(), config.format) == caps.formats.end())
        return failf("Surface::configure: format {} is not offered", format_name(config.format));
    if (config.width == 0 || config.height == 0 || config.width > d.limits.max_texture_dimension_2d ||
        config.height > d.limits.max_texture_dimension_2d)
        return failf("Surface::configure: size {}×{} is outside 1..{}", config.width, config.height,
                     d.limits.max_texture_dimension_2d);
    // Any requested bit outside the offered set fails. The offer is 16|1|2|4 = 23, so
    // StorageBinding (8) leaves 8 & ~23 = 8 and is refused.
    if ((uint32_t(config.usage) & ~uint32_t(caps.usages)) != 0)
        return fail("Surface::configure: usage not offered");
    // The automatic modes resolve to a concrete one and cannot fail; AutoNoVsync takes the first
    // offered of Immediate, Mailbox and Fifo, which is Immediate with the present list. Only an
    // explicit request for Mailbox can reach the error below.
    PresentMode mode = config.present_mode;
    if (mode == PresentMode::AutoVsync) mode = PresentMode::Fifo;
    if (mode == PresentMode::AutoNoVsync) {
        auto offered = [&](PresentMode m) {
            return std::find(caps.present_modes.begin(), caps.present_modes.end(), m) != caps.present_modes.end();
        };
        mode = offered(PresentMode::Immediate) ? PresentMode::Immediate
               : offered(PresentMode::Mailbox) ? PresentMode::Mailbox
                                               : PresentMode::Fifo;
    }
    if (mode == PresentMode::Mailbox) return fail("Surface::configure: present mode Mailbox is not offered");

    // SDL applies the swap interval to the current context, so this has to come first. A driver
    // that refuses the interval only causes a debug message; configuration goes on.
    SDL_GL_MakeCurrent(ss.window.get(), d.context);
    if (SDL_GL_SetSwapInterval(mode == PresentMode::Fifo ? 1 : 0) != 0)
        log::target("vesk::gpu").debug("swap interval not applied: {}", SDL_GetError());

    Device dev = device;
    // The image gets all four offered usages, whatever subset config.usage asked for.
    TextureDesc td{.label = "surface",
                   .size = {config.width, config.height, 1},
                   .format = config.format,
                   .usage = TextureUsage::RenderAttachment | TextureUsage::CopySrc | TextureUsage::CopyDst |
                            TextureUsage::TextureBinding,
                   .view_formats = config.view_formats};
    // The new image is created before the old one is released, so if creation fails the previous
    // image, framebuffer and configuration stay in place.
    auto tex = dev.create_texture(td);
    if (!tex) return std::unexpected(tex.error().context("Surface::configure"));
    release_texture(d, ss.texture);
    ss.texture = *tex;
    // The framebuffer is kept in the device state and still refers to the old image, so it is
    // rebuilt around the new one.
    if (d.present_framebuffer) glDeleteFramebuffers(1, &d.present_framebuffer);
    glCreateFramebuffers(1, &d.present_framebuffer);
    glNamedFramebufferTexture(d.present_framebuffer, GL_COLOR_ATTACHMENT0, d.textures.get(tex->id)->name, 0);
    glNamedFramebufferReadBuffer(d.present_framebuffer, GL_COLOR_ATTACHMENT0);
    ss.device = device.state();
    ss.config = config;
    ss.configured = true;
    return check_gl(d, "Surface::configure");
}

// Hands out the same texture until the next configure(); nothing is acquired or waited for here. A
// size mismatch is no error: the caller gets the image with the suboptimal flag set and may
// reconfigure.
Result<SurfaceTexture> Surface::current_texture() const {
    SurfaceState& ss = *state_;
    if (!ss.configured || ss.device.expired()) return fail("Surface::current_texture: the surface is not configured");
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(ss.window.get(), &w, &h);
    bool suboptimal = uint32_t(w) != ss.config.width || uint32_t(h) != ss.config.height;
    return SurfaceTexture{ss.texture, suboptimal};
}

void Surface::present() const {
    SurfaceState& ss = *state_;
    auto d = ss.device.lock();
    if (!ss.configured || !d) return;
    use(d);
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(ss.window.get(), &w, &h);
    // A blit still obeys context state such as the scissor test, so the state left by earlier
    // passes is reset first.
    reset_gl_state();
    // Raw bytes: the image already holds encoded sRGB values.
    glDisable(GL_FRAMEBUFFER_SRGB);
    // The destination rectangle runs from y = h to 0, which flips the image: with h = 600, image
    // row 0 lands at window y 600, the top edge in GL. If the window was resized since
    // configure(), the image is stretched with linear filtering; equal sizes copy texel for texel.
    glBlitNamedFramebuffer(d->present_framebuffer, 0, 0, 0, GLint(ss.config.width), GLint(ss.config.height), 0,
                           h, w, 0, GL_COLOR_BUFFER_BIT,
                           (uint32_t(w) == ss.config.width && uint32_t(h) == ss.config.height) ? GL_NEAREST
                                                                                              : GL_LINEAR);
    // sRGB conversion is left on after every present, whatever it was before.
    glEnable(GL_FRAMEBUFFER_SRGB);
    SDL_GL_SwapWindow(ss.window.get());
    if (auto ok = check_gl(*d, "Surface::present"); !ok)
        log::target("vesk::gpu").error("{}", ok.error().to_string());
}

}  // namespace vesk::gpu
