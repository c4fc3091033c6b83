/*
 * Routes each window event to the `Handler` overload for its type, which changes the app state or
 * pushes a command onto the bus. Cursor moves store the position that a later left press reads.
 * Redraws drive the frame loop: each drawn frame asks for the next until the app quits.
 */
#include <cmath>

#include "core/log.h"
#include "app/app.h"
#include "app/keyboard.h"

namespace vesk {
namespace {

struct Handler {
    AppState& s;
    EventLoop& loop;

    // A left press in the strategic view: an interface button first (in the menus too), then
    // the build ghost's placement while playing.
    void left_press() {
        const glm::vec2 p = s.ndc(s.cursor_pos.x, s.cursor_pos.y);
        // A press on a button ends here, so it does not also confirm the ghost behind it.
        if (s.ui.hit_test(p.x, p.y) != UI_BUTTON_NONE) {
            s.pointer_press(p, CommandOrigin::pc());
            return;
        }
        if (!s.playing) return;
        if (s.build_mode) s.bus.push(cmd::BuildConfirm{}, CommandOrigin::pc());
    }

    void operator()(const window_ev::Resized& e) {
        // The blit bind group is rebuilt only when the resize reports success; the platform takes
        // the new size even while rendering is inactive.
        if (s.rendering_active && s.gpu.resize(e.width, e.height)) s.rebuild_blit_bind_group();
        s.platform.resize(e.width, e.height);
    }

    void operator()(const window_ev::CloseRequested&) { loop.exit(); }

    void operator()(const window_ev::ScaleFactorChanged& e) {
        auto scale = static_cast<float>(e.scale);
        // A scale of zero or less is ignored and the previous one stays.
        if (scale > 0.0f) s.platform.dpi_scale = scale;
        auto& lg = log::target("vesk");
        if (lg.should_log(spdlog::level::info))
            lg.info("DPI изменился: ×{:.2f}, ui_scale={:.2f}", s.platform.dpi_scale, s.platform.ui_scale());
    }

    void operator()(const window_ev::RedrawRequested&) {
        // No new redraw is requested here, so the loop rests until something else asks for one.
        if (!s.rendering_active) return;
        s.frame();
        if (s.quit) loop.exit();
        else loop.request_redraw();
    }

    void operator()(const KeyEvent& e) { app::on_key(s, e); }

    void operator()(const window_ev::Wheel& e) { app::on_wheel(s, e.lines); }

    void operator()(const window_ev::CursorMoved& e) {
        // Stored before the mode checks, since presses in menus need the position too.
        s.cursor_pos = {e.x, e.y};
        if (!s.strategic_view() || !s.playing) return;
        if (s.build_mode) s.bus.push(cmd::BuildMove{s.ndc(e.x, e.y)}, CommandOrigin::pc());
    }

    void operator()(const window_ev::MouseInput& e) {
        if (s.strategic_view()) {
            if (e.button == window_ev::MouseButton::Left && e.pressed) left_press();
            return;
        }
        // Firing already works during the flight in, but not during the flight back.
        bool first_person = s.view_mode == ViewMode::EnterFirstPerson || s.view_mode == ViewMode::FirstPerson;
        if (first_person && e.button == window_ev::MouseButton::Left && e.pressed)
            s.bus.push(cmd::AvatarFire{s.avatar}, CommandOrigin::pc());
    }
};

}  // namespace

void App::window_event(EventLoop& loop, const WindowEvent& event) {
    // Events that arrive before the state exists are dropped.
    if (!state) return;
    std::visit(Handler{*state, loop}, event);
}

}  // namespace vesk
