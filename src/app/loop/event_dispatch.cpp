/*
 * Translates SDL events into the game's window events and hands them to App::window_event;
 * suspend, resume and relative mouse motion go to App methods directly. Cursor and finger
 * positions are converted to physical pixels on the way, so the handlers behind window_event need
 * no knowledge of window units. Mouse events that SDL derives from touches are dropped, since the
 * finger events carry the same gesture. Event types without a case are ignored.
 */
#include <SDL2/SDL.h>

#include "app/loop/app.h"
#include "platform/window_metrics.h"

namespace vesk {
namespace {

// Mouse positions arrive in window units; the game works in physical pixels.
double pixel_ratio(Uint32 window_id) {
    // The lookup gives null for an id that belongs to no window; the ratio 1.0 then leaves the
    // position as it came.
    SDL_Window* w = SDL_GetWindowFromID(window_id);
    return w ? platform::window_metrics(w).scale_factor : 1.0;
}

window_ev::MouseButton mouse_button(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_LEFT: return window_ev::MouseButton::Left;
        case SDL_BUTTON_RIGHT: return window_ev::MouseButton::Right;
        case SDL_BUTTON_MIDDLE: return window_ev::MouseButton::Middle;
        case SDL_BUTTON_X1: return window_ev::MouseButton::Back;
        case SDL_BUTTON_X2: return window_ev::MouseButton::Forward;
        default: return window_ev::MouseButton::Other;
    }
}

}  // namespace

void App::dispatch_event(const SDL_Event& e, EventLoop& loop) {
    switch (e.type) {
        case SDL_QUIT: window_event(loop, window_ev::CloseRequested{}); break;
        case SDL_APP_DIDENTERBACKGROUND: suspended(); break;
        case SDL_APP_DIDENTERFOREGROUND:
            if (is_suspended_) resumed(loop);
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: window_event(loop, window_ev::CloseRequested{}); break;
                case SDL_WINDOWEVENT_MINIMIZED: suspended(); break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_SHOWN:
                    // These events also reach a window that was not suspended, such as SHOWN for a
                    // new window or MAXIMIZED from its normal size, so resumed is called only
                    // while the suspended flag is set.
                    if (is_suspended_) resumed(loop);
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED: {
                    SDL_Window* w = SDL_GetWindowFromID(e.window.windowID);
                    auto m = platform::window_metrics(w);
                    // The scale goes out before the size, so dpi_scale is already current when
                    // Resized reaches platform.resize. Without a state there is no stored scale to
                    // compare with, and window_event would drop the event anyway.
                    if (state && m.scale_factor != static_cast<double>(state->platform.dpi_scale))
                        window_event(loop, window_ev::ScaleFactorChanged{m.scale_factor});
                    window_event(loop, window_ev::Resized{m.width, m.height});
                    break;
                }
                case SDL_WINDOWEVENT_DISPLAY_CHANGED: {
                    auto m = platform::window_metrics(SDL_GetWindowFromID(e.window.windowID));
                    window_event(loop, window_ev::ScaleFactorChanged{m.scale_factor});
                    break;
                }
                default: break;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // One keystroke can produce two KeyEvents: this one with the physical code and the
            // named key, and another from SDL_TEXTINPUT that carries only the text. Auto-repeated
            // key-downs pass through as further presses.
            KeyEvent k;
            k.code = key_code_from_scancode(e.key.keysym.scancode);
            k.named = named_key_from_keycode(e.key.keysym.sym);
            k.pressed = e.type == SDL_KEYDOWN;
            window_event(loop, k);
            break;
        }
        case SDL_TEXTINPUT: {
            // The space bar already arrived as the named key Space.
            if (std::string_view(e.text.text) == " ") break;
            KeyEvent k;
            k.text = e.text.text;
            window_event(loop, k);
            break;
        }
        case SDL_MOUSEWHEEL: {
            float y = e.wheel.preciseY;
            // SDL reports the opposite sign under flipped scrolling, so a flipped 1.5 goes on as
            // -1.5.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
            window_event(loop, window_ev::Wheel{y});
            break;
        }
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // the touch itself arrives as a finger
            double r = pixel_ratio(e.motion.windowID);
            // The relative motion stays in SDL's own units; only the absolute position is scaled.
            // At a ratio of 2, a cursor at x = 100 is reported as 200.
            mouse_motion(e.motion.xrel, e.motion.yrel);
            window_event(loop, window_ev::CursorMoved{e.motion.x * r, e.motion.y * r});
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            window_event(loop, window_ev::MouseInput{mouse_button(e.button.button), e.type == SDL_MOUSEBUTTONDOWN});
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Finger positions are fractions of the window; the game works on the surface.
            if (!state) break;
            const auto phase = e.type == SDL_FINGERDOWN   ? window_ev::TouchPhase::Started
                               : e.type == SDL_FINGERUP ? window_ev::TouchPhase::Ended
                                                        : window_ev::TouchPhase::Moved;
            // The size is the configured surface's, not the window's: a finger at x = 0.5 on a
            // surface 1920 wide lands at 960.
            const double w = state->gpu.config.width;
            const double h = state->gpu.config.height;
            window_event(loop, window_ev::Touch{static_cast<uint64_t>(e.tfinger.fingerId), phase,
                                                static_cast<double>(e.tfinger.x) * w, static_cast<double>(e.tfinger.y) * h});
            break;
        }
        default: break;
    }
}

}  // namespace vesk
