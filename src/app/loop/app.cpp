/*
 * Carries the program through start, suspension and return. The first resume creates the window,
 * then the state, and in shot mode captures and leaves the loop; later resumes find the state and
 * only renew the surface. Drawing sustains itself: about_to_wait asks for the next frame while
 * rendering_active is set, suspended clears that flag, and resumed sets it and requests a frame
 * again.
 */
#include "app/loop/app.h"

#include <SDL2/SDL.h>

#include "core/env.h"
#include "app/shots/shot.h"
#include "core/log.h"
#include "platform/window_icon.h"
#include "platform/window_metrics.h"

namespace vesk {
namespace {

constexpr int WINDOWED_WIDTH = 1280;
constexpr int WINDOWED_HEIGHT = 800;

Result<gpu::WindowHandle> create_window(bool windowed) {
    // SDL applies GL attributes when a window is created, so they must be set before it.
    gpu::set_window_gl_attributes();
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE;
    int w = WINDOWED_WIDTH, h = WINDOWED_HEIGHT;
    if (!windowed) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* window = SDL_CreateWindow("Tessarin", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window) return failf("окно не создано: {}", SDL_GetError());
    platform::apply_window_icon(window);
    return gpu::share_window(window);
}

void store_surface_size(AppState& s) {
    // A minimised window can report zero size; at least 1 keeps the aspect division valid. A
    // square surface counts as landscape.
    s.platform.width = std::max(s.gpu.config.width, 1u);
    s.platform.height = std::max(s.gpu.config.height, 1u);
    s.platform.aspect = static_cast<float>(s.platform.width) / static_cast<float>(s.platform.height);
    s.platform.orientation = s.platform.height > s.platform.width ? Orientation::Portrait : Orientation::Landscape;
}

}  // namespace

// An unset variable or any value other than "0" means fullscreen, unless a shot is taken.
bool windowed_mode(bool shot) { return shot || env::get("VESK_FULLSCREEN") == "0"; }

void App::resumed(EventLoop& loop) {
    auto& lg = log::target("vesk");
    is_suspended_ = false;
    if (state) {
        AppState& s = *state;
        // The blit's bind group is rebuilt only when the surface really was re-created.
        if (s.gpu.recreate_surface()) s.rebuild_blit_bind_group();
        store_surface_size(s);
        s.rendering_active = true;
        // The saves folder may have changed while the app was away.
        s.show_saves_folder();
        loop.request_redraw();
        lg.info("Возврат в приложение: поверхность пересоздана, рендер продолжен");
        return;
    }

    auto window = create_window(windowed_mode(shot_path.has_value()));
    if (!window) {
        // Without a window there is nothing to run: stop like a failed start-up.
        lg.error("init failed: {}", window.error().to_string());
        init_failed = true;
        loop.exit();
        return;
    }
    auto built = AppState::create(*window, args);
    if (!built) {
        lg.error("init failed: {}", built.error().to_string());
        init_failed = true;
        loop.exit();
        return;
    }
    // The state must be in place before the capture, which draws from it.
    state.emplace(std::move(*built));
    loop.request_redraw();
    if (shot_path) {
        // A failed capture ends the program with code 1, so scripts see it.
        if (auto shot = app::run_shot(*state, *shot_path); !shot) {
            lg.error("capture failed: {}", shot.error().to_string());
            exit_code = 1;
        }
        loop.exit();
    }
}

void App::suspended() {
    is_suspended_ = true;
    // Suspension can arrive before the first resume has built a state.
    if (!state) return;
    state->rendering_active = false;
    log::target("vesk").info("Приложение свёрнуто: рендер приостановлен до возврата");
}

void App::about_to_wait(EventLoop& loop) {
    if (state && state->rendering_active) loop.request_redraw();
}

void App::mouse_motion(double dx, double dy) {
    if (!state || state->strategic_view()) return;
    // Motion is added up, so several events before the look is consumed all count; the strategic
    // view ignores them.
    state->look_delta += glm::vec2(static_cast<float>(dx), static_cast<float>(dy));
}

}  // namespace vesk
