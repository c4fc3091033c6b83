/*
 * Plays a scripted camera by turning the time into commands, and gathers frame rates as it goes.
 * State between frames lives in the bench and the pointer, so the same two must be passed each
 * time, with t never running backwards.
 */
#include "app/state/autoplay.h"

#include <cmath>
#include <numbers>

#include <fmt/format.h>
#include <glm/geometric.hpp>

namespace vesk::app {
namespace {

constexpr double ZOOM_RATE = -0.14;
constexpr double ZOOM_STEP = 0.22;
constexpr uint32_t MEASURED_SECONDS = 30;

}  // namespace

AutoplayFrame autoplay_frame(AutoplayBench& b, AutoplayPointer& pointer, float t, const FpsWindow& rates) {
    const float fps = rates.fps_now;
    AutoplayFrame out;
    if (!b.initialized) {
        b.initialized = true;
        out.setup = true;
    }
    // Sampling comes before the end test, so the first frame past the end still counts. Rates of 1
    // or less are left out of every figure.
    if (t > AUTOPLAY_MEASURE_FROM_S && fps > 1.0f) {
        b.min = std::min(b.min, fps);
        b.max = std::max(b.max, fps);
        b.sum += static_cast<double>(fps);
        b.frames += 1;
    }
    if (t > AUTOPLAY_END_AFTER_S) {
        out.result = autoplay_result(b);
        return out;
    }

    const bool gesture_over = b.panning && t - b.pan_started_at > AUTOPLAY_GESTURE_S;
    // The old pan ends before the new one begins in the same frame. If the pointer is already up,
    // no end is sent.
    if (gesture_over && pointer.down) {
        out.commands.push_back(cmd::CameraPanEnd{});
        pointer.down = false;
    }
    if (gesture_over || !b.panning) {
        pointer.down = true;
        pointer.travel = 0.0f;
        out.commands.push_back(cmd::CameraPanBegin{glm::vec2(0.0f)});
        b.panning = true;
        b.pan_started_at = t;
        out.centre_cursor = true;
    }

    const glm::vec2 p(0.5f * std::sin(3.1f * t), 0.38f * std::sin(4.3f * t));
    if (pointer.down) {
        pointer.travel += glm::length(p - b.last_ndc);
        out.commands.push_back(cmd::CameraPanDrag{p});
    }
    b.last_ndc = p;

    if (t - b.zoom_flipped_at > AUTOPLAY_ZOOM_SWING_S) {
        b.zoom_dir = -b.zoom_dir;
        b.zoom_flipped_at = t;
    }
    // Sent every frame, so the zoom speed follows the frame rate. The factor is exp(-0.0308),
    // about 0.970, in one direction and about 1.031 in the other; equal numbers of frames cancel
    // out.
    out.commands.push_back(cmd::CameraZoom{std::exp(ZOOM_RATE * static_cast<double>(b.zoom_dir) * ZOOM_STEP)});
    return out;
}

std::vector<Command> autoplay_march(uint32_t units, const DVec3& focus, double degrees) {
    // Takes the units to be indices 0 to units - 1, so the count must not exceed the units that
    // exist.
    std::vector<uint32_t> ids(units);
    for (uint32_t i = 0; i < units; ++i) ids[i] = i;
    const double a = degrees * std::numbers::pi / 180.0;
    const DVec3 target = glm::normalize(std::cos(a) * focus + std::sin(a) * tangent_basis(focus).east);
    return {cmd::Select{std::move(ids), false}, cmd::Move{target}};
}

std::string autoplay_result(const AutoplayBench& b) {
    // Without a sample min and max keep their start values (the largest float and 0), so a run
    // that never measured reads as one at once.
    const double avg = b.frames > 0 ? b.sum / static_cast<double>(b.frames) : 0.0;
    return fmt::format("AUTOPLAY_RESULT min={} max={} avg={:.1f} frames={} (бой 1000x1000 + панорама + зум, {} c)",
                       b.min, b.max, avg, b.frames, MEASURED_SECONDS);
}

}  // namespace vesk::app
