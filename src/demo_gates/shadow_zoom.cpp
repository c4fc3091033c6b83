#include "demo_gates/shadow_zoom.h"

#include <filesystem>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "demo_gates/gate_files.h"

namespace vesk::demo_gates {
namespace {

enum : uint32_t { START = 0, AIM = 1, REST_LOW = 2, ZOOM_OUT = 3, REST_HIGH = 4, ZOOM_IN = 5, REST_END = 6, DONE = 7 };

void shadow_zoom_advance(ShadowZoom& g, uint32_t step) {
    g.step = step;
    g.elapsed = 0.0f;
}

void shadow_zoom_picture(ShadowZoom& g, GatePort& port, std::string_view label) {
    (void)make_folder(g.dir);  // a folder that cannot be made shows as a missing picture
    const std::string path = shadow_zoom_picture_path(g.dir, g.pictures, label);
    g.pictures += 1;
    (void)screenshot(port, path);
}

// A moving phase: one zoom step every frame and a picture each quarter second of it until
// `last` pictures exist; `first` is the number the phase's pictures start after.
void zoom_phase(ShadowZoom& g, GatePort& port, double factor, uint32_t first, uint32_t last, std::string_view label,
                uint32_t next) {
    port.push(cmd::CameraZoom{factor});
    if (g.pictures < last && g.elapsed > static_cast<float>(g.pictures - first) * SHADOWZOOM_PICTURE_EVERY_S)
        shadow_zoom_picture(g, port, label);
    if (g.elapsed > SHADOWZOOM_MOVE_S) shadow_zoom_advance(g, next);
}

}  // namespace

std::string shadow_zoom_picture_path(const std::string& folder, uint32_t number, std::string_view label) {
    return (std::filesystem::path(folder) / fmt::format("{:02}_{}.png", number, label)).string();
}

void note_camera_point(ShadowZoom& g, const DVec3& eye) {
    if (g.previous_eye) {
        const double d = glm::distance(eye, *g.previous_eye);
        if (d > g.fastest_step_m) g.fastest_step_m = d;
    }
    g.previous_eye = eye;
}

std::string shadow_zoom_result_line(const ShadowZoom& g) {
    return fmt::format("SHADOWZOOM_RESULT кадров {} · самый быстрый шаг камеры {:.1f} м/кадр · папка {}", g.pictures,
                       g.fastest_step_m, g.dir);
}

void shadow_zoom_step(ShadowZoom& g, GatePort& port, const ZoomView& view) {
    const bool playing = port.screen().playing;
    if (playing) note_camera_point(g, view.eye);
    switch (g.step) {
        case START:
            if (!(g.elapsed > SHADOWZOOM_PLAY_AFTER_S)) return;
            port.push(cmd::UiPress{UiButton{UiButtonKind::MenuPlay}});
            shadow_zoom_advance(g, AIM);
            return;
        case AIM:
            if (!(g.elapsed > SHADOWZOOM_AIM_AFTER_S) || !playing) return;
            // A world without units is still zoomed over, from wherever the camera looks.
            if (view.first_unit) port.push(cmd::CameraFocus{*view.first_unit});
            port.push(cmd::CameraSetAltitude{SHADOWZOOM_LOW_ALT_M});
            shadow_zoom_advance(g, REST_LOW);
            return;
        case REST_LOW:
            if (!(g.elapsed > SHADOWZOOM_REST_S)) return;
            shadow_zoom_picture(g, port, "покой-низко");
            shadow_zoom_advance(g, ZOOM_OUT);
            return;
        case ZOOM_OUT:
            zoom_phase(g, port, SHADOWZOOM_OUT_FACTOR, 0, SHADOWZOOM_OUT_END, "отъезд", REST_HIGH);
            return;
        case REST_HIGH:
            if (!(g.elapsed > SHADOWZOOM_REST_S)) return;
            shadow_zoom_picture(g, port, "покой-высоко");
            shadow_zoom_advance(g, ZOOM_IN);
            return;
        case ZOOM_IN:
            zoom_phase(g, port, SHADOWZOOM_IN_FACTOR, SHADOWZOOM_OUT_END, SHADOWZOOM_IN_END, "наезд", REST_END);
            return;
        case REST_END:
            if (!(g.elapsed > SHADOWZOOM_REST_S)) return;
            shadow_zoom_picture(g, port, "покой-итог");
            // The line and the end wait one frame: the last picture is written at the end of this one.
            g.result = shadow_zoom_result_line(g);
            shadow_zoom_advance(g, DONE);
            return;
        case DONE: {
            GateEnd end;
            end.line = g.result;
            end.code = EXIT_OK;
            port.end(end);
            return;
        }
        default: return;
    }
}

}  // namespace vesk::demo_gates
