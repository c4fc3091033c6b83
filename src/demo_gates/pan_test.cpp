/*
 * Measures how far the camera focus moves in each frame while scripted mouse drags go through the
 * command bus. The frame counter alone drives the run: Play, a wait for the game, aiming, a
 * settling pause, then the gestures and the result. Each gesture frame reads the focus, pushes its
 * commands, runs the bus and reads the focus again. The largest step and the summed shift build up
 * in the gate record, and pan_finish judges both against multiples of the altitude.
 */
#include "demo_gates/pan_test.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "core/env.h"
#include "core/numeric.h"
#include "core/number_text.h"

namespace vesk::demo_gates {
namespace {

constexpr std::array<float, 3> AMPLITUDES{0.01f, 0.05f, 0.15f};
constexpr std::array<glm::vec2, 4> DIRECTIONS{glm::vec2(1.0f, 0.0f), glm::vec2(-1.0f, 0.4f), glm::vec2(0.0f, -1.0f),
                                              glm::vec2(0.6f, 0.8f)};

std::string_view pan_trimmed(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

void go_focus(GatePort& port, const DVec3& focus) { port.push(cmd::CameraFocus{focus}, CommandOrigin::system()); }

void pan_finish(const PanTestGate& g, GatePort& port, PanCamera& camera, double altitude_m) {
    const PanCameraReading cam = camera.read();
    const std::string result = pan_result_line(g, altitude_m, cam.ground_m, cam.distance_m);
    GateEnd end;
    end.stream = ResultStream::StdErr;
    // Stillness is tested first, because a camera that hardly moved would also pass the break
    // test. At 326 m altitude the sum must reach 978 m and no step may exceed 2608 m. The
    // measurements are printed separately here, since the end line carries the stillness message.
    if (g.total_shift_m < PAN_LIVE_PER_ALT * altitude_m) {
        port.print_err(result);
        end.line = std::string(PAN_STILL_LINE);
        end.code = EXIT_FAIL;
    } else {
        end.line = result;
        end.code = g.worst_step_m > PAN_BREAK_PER_ALT * altitude_m ? EXIT_FAIL : EXIT_OK;
    }
    port.end(end);
}

void gesture_frame(PanTestGate& g, GatePort& port, PanCamera& camera, const PanAim& aim, uint32_t i) {
    // Frame 37 of the series is gesture 2, phase 5.
    const uint32_t gi = i / PAN_GESTURE_FRAMES;
    const uint32_t phase = i % PAN_GESTURE_FRAMES;
    const PanGesture gesture = pan_gesture(gi);
    const DVec3 before = camera.read().focus;
    // The focus goes back to the aim before the press, so every gesture starts from the same
    // place.
    if (phase == 0) go_focus(port, aim.focus);
    if (auto c = pan_pointer_command(gesture, phase)) port.push(std::move(*c), CommandOrigin::pc());
    port.run_bus();
    const double step = vesk::ground_distance_m(before, camera.read().focus);
    // Phase 0 is left out because its step is the return to the aim, not movement caused by a
    // drag. Phases without a command still count, so motion after the release is measured too.
    if (phase != 0) g.total_shift_m += step;
    // A jump is printed only when it also sets a new maximum, which keeps the log short.
    if (step > g.worst_step_m) {
        g.worst_step_m = step;
        if (step > PAN_JUMP_LINE_M) port.print_err(pan_jump_line(step, gi, phase, gesture));
    }
}

}  // namespace

// Pieces that do not read as finite numbers are skipped rather than ending the search: "19.9, abc,
// 15" gives 19.9 and 15. Anything after the second number is ignored.
std::optional<std::pair<double, double>> pan_degrees(std::string_view text) {
    std::vector<double> found;
    while (found.size() < 2) {
        const size_t comma = text.find(',');
        const std::string_view piece = pan_trimmed(text.substr(0, comma));
        if (auto v = number_text::parse_f64(piece); v && std::isfinite(*v)) found.push_back(*v);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    if (found.size() < 2) return std::nullopt;
    return std::pair{found[0], found[1]};
}

PanAim pan_aim(const std::optional<std::string>& focus, const std::optional<std::string>& pan_at,
               const std::optional<std::string>& altitude) {
    // The default spot stays when neither text holds two numbers.
    std::pair<double, double> at{PAN_DEFAULT_LON_DEG, PAN_DEFAULT_LAT_DEG};
    if (auto ll = pan_at ? pan_degrees(*pan_at) : std::nullopt) at = *ll;
    else if (auto ll2 = focus ? pan_degrees(*focus) : std::nullopt) at = *ll2;
    PanAim aim;
    aim.focus = direction_of_lonlat(at.first, at.second);
    // An infinite or NaN altitude is no number a camera can fly at.
    if (auto a = altitude ? number_text::parse_f64(*altitude) : std::nullopt; a && std::isfinite(*a))
        aim.altitude_m = std::max(*a, PAN_MIN_ALT_M);
    return aim;
}

PanAim pan_aim_from_env() { return pan_aim(env::get("VESK_FOCUS"), env::get("VESK_PANAT"), env::get("VESK_ALT")); }

// Amplitude and direction together repeat every 12 gestures and the start point every 20, so the
// 60 gestures are all different. Gesture 7 starts at (0, -0.3) with amplitude 0.05 and direction
// (0, -1).
PanGesture pan_gesture(uint32_t g) {
    PanGesture p;
    p.start = {0.3f * static_cast<float>(g % 5) - 0.6f, 0.3f * static_cast<float>((g / 5) % 4) - 0.6f};
    p.amplitude = AMPLITUDES[g % 3];
    p.direction = DIRECTIONS[(g / 3) % 4];
    return p;
}

std::optional<Command> pan_pointer_command(const PanGesture& gesture, uint32_t phase) {
    if (phase == 0) return cmd::CameraPanBegin{gesture.start};
    if (phase == PAN_RELEASE_PHASE) return cmd::CameraPanEnd{};
    if (phase % 2 == 0 && phase <= 12) {
        // Each drag gives the pointer's position from the start point, not an increment. Phase 4
        // of gesture 7 has k = 2 and lands at (0, -0.4); phase 12 is the sixth and last drag.
        const float k = static_cast<float>(phase / 2);
        return cmd::CameraPanDrag{gesture.start + k * gesture.amplitude * gesture.direction};
    }
    return std::nullopt;
}

std::string pan_jump_line(double step_m, uint32_t g, uint32_t phase, const PanGesture& gesture) {
    return fmt::format("PANTEST: скачок {} м (заход {}, шаг {}, amp {}, dir ({},{}))", shortest(step_m), g, phase,
                       shortest(gesture.amplitude), shortest(gesture.direction.x), shortest(gesture.direction.y));
}

// The altitude feeds only the two thresholds; the figure printed after "alt" is the camera's
// measured distance from the focus.
std::string pan_result_line(const PanTestGate& g, double altitude_m, double ground_m, double distance_m) {
    return fmt::format(
        "PANTEST_RESULT worst_step={:.1f} м (порог срыва {:.1f} м); суммарный сдвиг {:.1f} м (порог живости {:.1f} м); "
        "ground {:.1f} alt {:.1f}",
        g.worst_step_m, PAN_BREAK_PER_ALT * altitude_m, g.total_shift_m, PAN_LIVE_PER_ALT * altitude_m, ground_m,
        distance_m);
}

void pan_test_step(PanTestGate& g, GatePort& port, PanCamera& camera, const PanAim& aim) {
    const uint32_t n = g.frames;
    g.frames = n + 1;
    if (n == 0) {
        port.push(cmd::UiPress{UiButton::MenuPlay}, CommandOrigin::system());
        port.run_bus();
        return;
    }
    // No time-out: until the game plays, every frame is the first one after Play.
    if (!port.screen().playing) {
        // Holding the counter at 1 makes the aiming below run on the first frame that plays. If
        // play stops later, the gate comes back to this point as well.
        g.frames = 1;
        return;
    }
    if (n == 1) {
        go_focus(port, aim.focus);
        port.push(cmd::CameraSetAltitude{aim.altitude_m}, CommandOrigin::system());
        port.run_bus();
        return;
    }
    // Frames 2 to 59 send nothing and leave the camera time to settle. Gestures fill frames 60 to
    // 1019, and frame 1020 gives the result.
    if (n < PAN_FIRST_GESTURE_FRAME) return;
    if (n >= PAN_RESULT_FRAME) return pan_finish(g, port, camera, aim.altitude_m);
    gesture_frame(g, port, camera, aim, n - PAN_FIRST_GESTURE_FRAME);
}

}  // namespace vesk::demo_gates
