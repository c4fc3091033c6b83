/*
 * Applies window events to the AppState: std::visit picks the Handler overload for the event's
 * type, and input events go on to the app::on_* functions. Events that arrive while no state
 * exists are dropped.
 */
#include <cmath>

#include "core/log.h"
#include "app/loop/app.h"
#include "app/controls/keyboard.h"
#include "app/controls/pointer_input.h"

namespace vesk {
namespace {

struct Handler {
    AppState& s;
    EventLoop& loop;

    void operator()(const window_ev::Resized& e) {
        // The bind group is rebuilt only when gpu.resize returns true. With rendering inactive the
        // GPU part is skipped, but the platform size below is still kept current.
        if (s.rendering_active && s.gpu.resize(e.width, e.height)) s.rebuild_blit_bind_group();
        s.platform.resize(e.width, e.height);
    }

    void operator()(const window_ev::CloseRequested&) { loop.exit(); }

    void operator()(const window_ev::ScaleFactorChanged& e) {
        auto scale = static_cast<float>(e.scale);
        // A scale of zero or less keeps the previous one.
        if (scale > 0.0f) s.platform.dpi_scale = scale;
        auto& lg = log::target("vesk");
        if (lg.should_log(log::Level::info))
            lg.info("DPI изменился: ×{:.2f}, ui_scale={:.2f}", s.platform.dpi_scale, s.platform.ui_scale());
    }

    void operator()(const window_ev::RedrawRequested&) {
        // Each drawn frame requests the next, so returning here breaks the chain; drawing restarts
        // only after a new redraw request.
        if (!s.rendering_active) return;
        s.frame();
        if (s.quit) loop.exit();
        else loop.request_redraw();
    }

    void operator()(const KeyEvent& e) { app::on_key(s, e); }

    void operator()(const window_ev::Wheel& e) { app::on_wheel(s, e.lines); }

    void operator()(const window_ev::CursorMoved& e) { app::on_cursor_moved(s, e); }

    void operator()(const window_ev::MouseInput& e) { app::on_mouse_button(s, e); }

    void operator()(const window_ev::Touch& e) { app::on_touch(s, e); }
};

}  // namespace

void App::window_event(EventLoop& loop, const WindowEvent& event) {
    if (!state) return;
    std::visit(Handler{*state, loop}, event);
}

}  // namespace vesk
