#pragma once
// The autoplay benchmark: a restless player's camera over a running world (a new pan gesture
// every 1.2 s, zooming in and out in 0.8 s swings) while the frame rate is measured from 3 s to
// 33 s after start-up; then one result line and the end of the process. Pure: the frame's step
// (app/frame/autoplay_step.cpp) pushes the commands and ends the run.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "app/state/frame_stats.h"
#include "command/command.h"

namespace vesk::app {

inline constexpr float AUTOPLAY_MEASURE_FROM_S = 3.0f;
inline constexpr float AUTOPLAY_END_AFTER_S = 33.0f;
inline constexpr float AUTOPLAY_GESTURE_S = 1.2f;
inline constexpr float AUTOPLAY_ZOOM_SWING_S = 0.8f;
inline constexpr double AUTOPLAY_CAMERA_M = 2500.0;

struct AutoplayBench {
    double sum = 0.0;
    float min = std::numeric_limits<float>::max();
    float max = 0.0f;
    uint32_t frames = 0;
    float pan_started_at = 0.0f;
    float zoom_dir = 1.0f;
    float zoom_flipped_at = 0.0f;
    bool panning = false;
    bool initialized = false;
    glm::vec2 last_ndc{0.0f};
};

// The application's pointer as the benchmark drags it.
struct AutoplayPointer {
    bool down = false;
    float travel = 0.0f;
};

// What one frame asks of the application: set-up on the first frame, the commands to push
// (origin System) in order, the cursor to centre, and the result line that ends the run.
struct AutoplayFrame {
    bool setup = false;
    bool centre_cursor = false;
    std::vector<Command> commands;
    std::optional<std::string> result;
};

// One frame at t seconds after start-up. The figures fold each frame's own rate from the
// window (`fps_now`), not the window's average, so a single stall shows in the lowest rate.
AutoplayFrame autoplay_frame(AutoplayBench& b, AutoplayPointer& pointer, float t, const FpsWindow& rates);

// The first frame's march order: every unit selected and sent a degrees east of the focus.
std::vector<Command> autoplay_march(uint32_t units, const DVec3& focus, double degrees);

// The result line; a run without a sample reports min as the largest float, max and avg as 0.
std::string autoplay_result(const AutoplayBench& b);

}  // namespace vesk::app
