#pragma once
// The program's GPU context: the window surface and its configuration, device and queue,
// the window-sized targets ("depth", "msaa-color") and the offscreen scene targets
// ("scene-color", "scene-depth") the world is drawn into below render scale 0.999.
// Main thread only. Log target "vesk::gpu".

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "core/result.h"
#include "gpu/layer.h"

namespace vesk::gpu {

// A texture with its default view.
struct RenderTarget {
    Texture texture{};
    TextureView view{};
};

struct SceneTargets {
    RenderTarget color{};  // "scene-color"
    RenderTarget depth{};  // "scene-depth"
    uint32_t width = 1;
    uint32_t height = 1;
};

// The first sRGB variant in the list (a format whose non-sRGB counterpart differs from it).
std::optional<TextureFormat> first_srgb_format(std::span<const TextureFormat> formats);

// What construction configures for a surface with these capabilities: the first sRGB format
// or else the first format, the first alpha mode, the size (each at least 1), the present mode
// of the vsync flag. An empty format or alpha-mode list is an error.
Result<SurfaceConfiguration> surface_configuration(const SurfaceCapabilities& caps, uint32_t width,
                                                   uint32_t height, bool vsync);

// Present mode for a vsync choice: first-in-first-out when on, else the automatic no-vsync
// mode (the surface resolves it to immediate, else mailbox, else first-in-first-out).
PresentMode present_mode_for(bool vsync);

// Scene size for a surface size and scale: round half away from zero, saturate, 0 becomes 1.
std::array<uint32_t, 2> scene_size_for(uint32_t width, uint32_t height, float scale);

struct Gpu {
    // Declared first so the window outlives the surface and device made on it.
    WindowHandle window{};
    Instance instance{};
    Surface surface{};
    Device device{};
    Queue queue{};
    SurfaceConfiguration config{};
    RenderTarget depth_target{};               // "depth"
    RenderTarget msaa_target{};                // "msaa-color"
    RenderTarget scene_color{};                // "scene-color"
    RenderTarget scene_depth{};                // "scene-depth"
    std::array<uint32_t, 2> surface_size{1, 1};
    uint32_t sample_count = 1;
    std::array<uint32_t, 2> scene_size{1, 1};
    float render_scale = 1.0f;
    bool vsync = false;

    // Instance, surface, adapter ("Adapter: {}"), device "device", surface configuration, window
    // targets and scene targets at `render_scale` (clamped to 0.3..1.0 by the caller).
    static Result<Gpu> create(WindowHandle window, uint32_t width, uint32_t height, bool vsync,
                              float render_scale);

    static Result<SceneTargets> create_scene_targets(const Device& device,
                                                     const SurfaceConfiguration& config, float scale);

    // Clamps to 0.3..1.0; a change of 0.001 or more replaces the scene targets and logs
    // "Масштаб рендера сцены: x{:.2} ({}x{})". Returns true when the targets were replaced
    // (the caller then rebuilds the blit's bind group).
    bool set_render_scale(float scale);
    // Re-makes the surface on the window; on failure logs and keeps everything. True on success.
    bool recreate_surface();
    // Ignores a zero size; otherwise reconfigures and re-makes window and scene targets.
    // True when the targets were replaced.
    bool resize(uint32_t width, uint32_t height);
    void set_vsync(bool on);

    Gpu() = default;
    Gpu(Gpu&&) = default;
    Gpu& operator=(Gpu&&) = default;
    ~Gpu();

private:
    Result<void> make_window_targets();
    Result<void> make_scene_targets();
    void release_window_targets();
    void release_scene_targets();
};

}  // namespace vesk::gpu
