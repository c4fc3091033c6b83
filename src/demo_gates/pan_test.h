#pragma once
// PANTEST: a game started over a fixed spot, sixty scripted pan gestures of the player's mouse,
// and every frame's move of the camera focus measured: one jump above 8 × the altitude means
// the pan broke away, a total below 3 × the altitude means the gestures did not move the camera.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <glm/vec2.hpp>

#include "demo_gates/gate_port.h"
#include "demo_gates/gate_records.h"
#include "geo/sphere.h"

namespace vesk::demo_gates {

inline constexpr double PAN_DEFAULT_LON_DEG = 19.92343;
inline constexpr double PAN_DEFAULT_LAT_DEG = 15.05622;
inline constexpr double PAN_DEFAULT_ALT_M = 326.0;
inline constexpr double PAN_MIN_ALT_M = 5.0;
inline constexpr uint32_t PAN_FIRST_GESTURE_FRAME = 60;
inline constexpr uint32_t PAN_GESTURES = 60;
inline constexpr uint32_t PAN_GESTURE_FRAMES = 16;
inline constexpr uint32_t PAN_RESULT_FRAME = PAN_FIRST_GESTURE_FRAME + PAN_GESTURES * PAN_GESTURE_FRAMES;
inline constexpr uint32_t PAN_RELEASE_PHASE = 13;
inline constexpr double PAN_BREAK_PER_ALT = 8.0;  // a single step above this × altitude broke away
inline constexpr double PAN_LIVE_PER_ALT = 3.0;   // a summed shift below this × altitude stood still
inline constexpr double PAN_JUMP_LINE_M = 500.0;

// Where the gate flies: the focus direction and the camera's altitude.
struct PanAim {
    DVec3 focus{0.0, 0.0, 1.0};
    double altitude_m = PAN_DEFAULT_ALT_M;
};

// Longitude and latitude in degrees: the first two comma-separated pieces (trimmed) that read
// as finite decimal numbers; none without two such pieces.
std::optional<std::pair<double, double>> pan_degrees(std::string_view text);
// The aim from the values of VESK_FOCUS, VESK_PANAT and VESK_ALT (none: unset): VESK_PANAT
// wins over VESK_FOCUS when it holds two numbers; the altitude is at least 5 m.
PanAim pan_aim(const std::optional<std::string>& focus, const std::optional<std::string>& pan_at,
               const std::optional<std::string>& altitude);
// The same read from the environment; the gate reads it anew every frame.
PanAim pan_aim_from_env();

// Gesture g: its start point (NDC), step amplitude and direction.
struct PanGesture {
    glm::vec2 start{0.0f};
    float amplitude = 0.0f;
    glm::vec2 direction{0.0f};
};
PanGesture pan_gesture(uint32_t g);
// The pointer command of a gesture's phase (0 press, even phases 2..12 drag, 13 release).
std::optional<Command> pan_pointer_command(const PanGesture& gesture, uint32_t phase);

std::string pan_jump_line(double step_m, uint32_t g, uint32_t phase, const PanGesture& gesture);
std::string pan_result_line(const PanTestGate& g, double altitude_m, double ground_m, double distance_m);
inline constexpr std::string_view PAN_STILL_LINE =
    "PANTEST: ПАНОРАМА НЕ ДВИГАЕТ КАМЕРУ — жесты приняты, фокус на месте";

// The main camera as the gate reads it, before and after the bus runs.
struct PanCameraReading {
    DVec3 focus{0.0, 0.0, 1.0};
    double ground_m = 0.0;    // terrain height under the focus
    double distance_m = 0.0;  // the camera's distance from the focus
};
struct PanCamera {
    virtual ~PanCamera() = default;
    virtual PanCameraReading read() = 0;
};

// One frame of the gate while it is on; the result frame ends the run.
void pan_test_step(PanTestGate& g, GatePort& port, PanCamera& camera, const PanAim& aim);

}  // namespace vesk::demo_gates
