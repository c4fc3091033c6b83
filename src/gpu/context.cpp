// The GPU context: construction, surface format choice, window and scene targets, render
// scale, resize, surface re-creation and vsync.

#include <SDL2/SDL.h>

#include <cmath>

#include "core/log.h"
#include "core/numeric.h"
#include "gpu/context.h"

namespace vesk::gpu {

namespace {

log::Target& gpu_log() { return log::target("vesk::gpu"); }

// Asks for pixels, not window units, which differ on high-density displays. Negative or zero sides
// become 1, so the result can be used as a texture size.
std::array<uint32_t, 2> window_size(const WindowHandle& window) {
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window.get(), &w, &h);
    return {std::max<uint32_t>(uint32_t(std::max(w, 0)), 1), std::max<uint32_t>(uint32_t(std::max(h, 0)), 1)};
}

// Makes a single-level texture and a view of it as a pair. If the view fails the texture is
// released, so the caller has nothing to clean up on error.
Result<RenderTarget> make_target(const Device& device, std::string label, uint32_t width, uint32_t height,
                                 uint32_t samples, TextureFormat format, TextureUsage usage) {
    auto tex = device.create_texture({.label = std::move(label),
                                      .size = {width, height, 1},
                                      .mip_level_count = 1,
                                      .sample_count = samples,
                                      .format = format,
                                      .usage = usage});
    if (!tex) return std::unexpected(tex.error());
    auto view = device.create_view(*tex);
    if (!view) {
        device.release(*tex);
        return std::unexpected(view.error());
    }
    return RenderTarget{*tex, *view};
}

// Releases the view before the texture it looks at, then clears the handles so that the target no
// longer refers to them.
void release_target(const Device& device, RenderTarget& t) {
    device.release(t.view);
    device.release(t.texture);
    t = {};
}

}  // namespace

// Keeps the order of the list, so the surface's earliest sRGB format wins; the result is empty if
// there is none.
std::optional<TextureFormat> first_srgb_format(std::span<const TextureFormat> formats) {
    for (auto f : formats)
        if (is_srgb_format(f)) return f;
    return std::nullopt;
}

PresentMode present_mode_for(bool vsync) { return vsync ? PresentMode::Fifo : PresentMode::AutoNoVsync; }

// Chooses the settings without touching the GPU. Without an sRGB format it takes the first one
// offered, and a zero side is raised to 1.
Result<SurfaceConfiguration> surface_configuration(const SurfaceCapabilities& caps, uint32_t width,
                                                   uint32_t height, bool vsync) {
    if (caps.formats.empty()) return fail("the surface offers no texture format");
    if (caps.alpha_modes.empty()) return fail("the surface offers no alpha mode");
    SurfaceConfiguration c;
    c.usage = TextureUsage::RenderAttachment;
    c.format = first_srgb_format(caps.formats).value_or(caps.formats.front());
    c.width = std::max(width, 1u);
    c.height = std::max(height, 1u);
    c.present_mode = present_mode_for(vsync);
    c.desired_maximum_frame_latency = 2;
    c.alpha_mode = caps.alpha_modes.front();
    return c;
}

// Each side is scaled and rounded by itself, halves going up: 1365×768 at 0.5 gives 682.5 and 384,
// so 683×384. A side that rounds to 0 becomes 1, because a texture cannot be empty.
std::array<uint32_t, 2> scene_size_for(uint32_t width, uint32_t height, float scale) {
    auto side = [scale](uint32_t size) {
        uint32_t r = sat_cast<uint32_t>(std::round(float(size) * scale));
        return r == 0 ? 1u : r;
    };
    return {side(width), side(height)};
}

// Returns the new targets without storing them, so make_scene_targets can keep the old pair until
// both new textures exist.
Result<SceneTargets> Gpu::create_scene_targets(const Device& device, const SurfaceConfiguration& config,
                                               float scale) {
    auto [w, h] = scene_size_for(config.width, config.height, scale);
    // The colour image needs TextureBinding because the blit samples it; depth is just rendered
    // to. It shares the surface's format.
    auto color = make_target(device, "scene-color", w, h, 1, config.format,
                             TextureUsage::RenderAttachment | TextureUsage::TextureBinding);
    if (!color) return std::unexpected(color.error());
    auto depth = make_target(device, "scene-depth", w, h, 1, TextureFormat::Depth32Float,
                             TextureUsage::RenderAttachment);
    if (!depth) {
        release_target(device, *color);
        return std::unexpected(depth.error());
    }
    return SceneTargets{*color, *depth, w, h};
}

// The order matters: the adapter is chosen to suit the surface, and the configuration needs the
// capabilities of both. An early return destroys the partly built g, whose destructor copes with a
// device that was not created yet.
Result<Gpu> Gpu::create(WindowHandle window, uint32_t width, uint32_t height, bool vsync, float render_scale) {
    Gpu g;
    g.window = std::move(window);
    auto instance = Instance::create();
    if (!instance) return std::unexpected(instance.error());
    g.instance = std::move(*instance);
    auto surface = g.instance.create_surface(g.window);
    if (!surface) return std::unexpected(surface.error());
    g.surface = std::move(*surface);
    auto adapter = g.instance.request_adapter({.power_preference = PowerPreference::HighPerformance,
                                               .force_fallback_adapter = false,
                                               .compatible_surface = &g.surface});
    if (!adapter) return std::unexpected(adapter.error());
    gpu_log().info("Adapter: {}", describe(adapter->info()));
    auto device = adapter->request_device({.label = "device", .required_limits = {}});
    if (!device) return std::unexpected(device.error());
    g.device = std::move(*device);
    g.queue = g.device.queue();

    auto config = surface_configuration(g.surface.capabilities(*adapter), width, height, vsync);
    if (!config) return std::unexpected(config.error());
    g.config = *config;
    VESK_TRY(g.surface.configure(g.device, g.config));
    // Taken from the configuration, not the arguments, so that it includes the minimum of 1.
    g.surface_size = {g.config.width, g.config.height};
    g.vsync = vsync;
    g.sample_count = 1;
    VESK_TRY(g.make_window_targets());
    // Must be set before make_scene_targets, which reads the member. The value is used as passed;
    // the clamp to 0.3..1 is in set_render_scale.
    g.render_scale = render_scale;
    VESK_TRY(g.make_scene_targets());
    return g;
}

// Makes both targets at the size in config and replaces the old pair once both exist, so a failure
// leaves the previous targets usable. config and sample_count must be set beforehand.
Result<void> Gpu::make_window_targets() {
    // Copyable both ways: the shot's warm-up keeps the ground they hold and puts it back.
    constexpr TextureUsage usage = TextureUsage::RenderAttachment | TextureUsage::CopySrc | TextureUsage::CopyDst;
    auto depth = make_target(device, "depth", config.width, config.height, sample_count,
                             TextureFormat::Depth32Float, usage);
    if (!depth) return std::unexpected(depth.error());
    auto msaa = make_target(device, "msaa-color", config.width, config.height, sample_count, config.format, usage);
    if (!msaa) {
        release_target(device, *depth);
        return std::unexpected(msaa.error());
    }
    release_window_targets();
    depth_target = *depth;
    msaa_target = *msaa;
    return {};
}

Result<void> Gpu::make_scene_targets() {
    auto made = create_scene_targets(device, config, render_scale);
    if (!made) return std::unexpected(made.error());
    release_scene_targets();
    scene_color = made->color;
    scene_depth = made->depth;
    scene_size = {made->width, made->height};
    return {};
}

void Gpu::release_window_targets() {
    release_target(device, depth_target);
    release_target(device, msaa_target);
}

void Gpu::release_scene_targets() {
    release_target(device, scene_color);
    release_target(device, scene_depth);
}

Gpu::~Gpu() {
    // Without device state no target was ever made through it, for example when create stopped
    // before the device.
    if (!device.state()) return;
    release_window_targets();
    release_scene_targets();
}

// Returns true just when the scene targets were replaced, which tells the caller to rebuild what
// refers to them. A scale of 0.2 is raised to 0.3.
bool Gpu::set_render_scale(float scale) {
    float s = nmin(1.0f, nmax(0.3f, scale));
    // Compares the clamped value, so repeated requests beyond a limit, or tiny steps under 0.001,
    // do not reallocate the textures.
    if (std::fabs(s - render_scale) < 0.001f) return false;
    float previous = render_scale;
    render_scale = s;
    // The member was changed first because make_scene_targets reads it; on failure it goes back to
    // match the targets still in use.
    if (auto ok = make_scene_targets(); !ok) {
        render_scale = previous;
        gpu_log().error("{}", ok.error().to_string());
        return false;
    }
    gpu_log().info("Масштаб рендера сцены: x{:.2f} ({}x{})", s, scene_size[0], scene_size[1]);
    return true;
}

// Builds and configures a new surface for the same window before replacing the old one. If either
// step fails, the surface, config and sizes stay as they were.
bool Gpu::recreate_surface() {
    auto fresh = instance.create_surface(window);
    if (!fresh) {
        gpu_log().error("Пересоздание surface не удалось: {}", fresh.error().to_string());
        return false;
    }
    auto [w, h] = window_size(window);
    // Copies the current settings, so the format and present mode carry over and only the size is
    // read afresh from the window.
    SurfaceConfiguration next = config;
    next.width = w;
    next.height = h;
    if (auto ok = fresh->configure(device, next); !ok) {
        gpu_log().error("Пересоздание surface не удалось: {}", ok.error().to_string());
        return false;
    }
    surface = std::move(*fresh);
    config = next;
    surface_size = {w, h};
    // Runs after config is updated, since both functions take their size from it. An error here is
    // logged and the result is still true: the surface itself was replaced.
    if (auto ok = make_window_targets(); !ok) gpu_log().error("{}", ok.error().to_string());
    if (auto ok = make_scene_targets(); !ok) gpu_log().error("{}", ok.error().to_string());
    gpu_log().info("Surface пересоздана: {}×{}", w, h);
    return true;
}

bool Gpu::resize(uint32_t width, uint32_t height) {
    // A zero side, as a minimised window may report, is refused before anything changes.
    if (width == 0 || height == 0) return false;
    SurfaceConfiguration next = config;
    next.width = width;
    next.height = height;
    // Configures with a copy, so a refusal leaves config and surface_size describing the last
    // accepted size.
    if (auto ok = surface.configure(device, next); !ok) {
        gpu_log().error("{}", ok.error().to_string());
        return false;
    }
    config = next;
    surface_size = {width, height};
    if (auto ok = make_window_targets(); !ok) gpu_log().error("{}", ok.error().to_string());
    if (auto ok = make_scene_targets(); !ok) gpu_log().error("{}", ok.error().to_string());
    return true;
}

void Gpu::set_vsync(bool on) {
    vsync = on;
    PresentMode wanted = present_mode_for(on);
    // Asking for the mode already in use returns here, without reconfiguring the surface or
    // writing a log line.
    if (config.present_mode == wanted) return;
    config.present_mode = wanted;
    if (auto ok = surface.configure(device, config); !ok) gpu_log().error("{}", ok.error().to_string());
    gpu_log().info("Vsync переключён на лету: {}", on ? "ВКЛ (FIFO)" : "ВЫКЛ");
}

}  // namespace vesk::gpu
