#pragma once
// SHADOWZOOM: starts a game, lowers the camera over the first unit, zooms out and back in and
// takes eleven numbered pictures (at rest, while moving out, at rest high, while moving in,
// at rest again), so shadows can be compared still and in motion. It also keeps the fastest
// move of the camera point between two playing frames. It has no failure of its own.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "demo_gates/gate_port.h"
#include "demo_gates/gate_records.h"
#include "geo/sphere.h"

namespace vesk::demo_gates {

inline constexpr float SHADOWZOOM_PLAY_AFTER_S = 0.5f;
inline constexpr float SHADOWZOOM_AIM_AFTER_S = 1.5f;
inline constexpr float SHADOWZOOM_REST_S = 1.2f;
inline constexpr float SHADOWZOOM_MOVE_S = 1.6f;
inline constexpr float SHADOWZOOM_PICTURE_EVERY_S = 0.25f;
inline constexpr double SHADOWZOOM_LOW_ALT_M = 60.0;
inline constexpr double SHADOWZOOM_OUT_FACTOR = 1.035;
inline constexpr double SHADOWZOOM_IN_FACTOR = 0.967;
// The picture numbers that end each moving phase: four pictures each.
inline constexpr uint32_t SHADOWZOOM_OUT_END = 5;
inline constexpr uint32_t SHADOWZOOM_IN_END = 10;

// What the frame shows the gate; no bus question answers these.
struct ZoomView {
    DVec3 eye{0.0};                   // the camera point: the pose eye, else above the focus
    std::optional<DVec3> first_unit;  // the first unit's smoothed display position
};

// "NN_label.png" in the folder.
std::string shadow_zoom_picture_path(const std::string& folder, uint32_t number, std::string_view label);
// Remembers the camera point of a playing frame and raises the fastest step by its distance
// from the previous one (a NaN distance changes nothing).
void note_camera_point(ShadowZoom& g, const DVec3& eye);
std::string shadow_zoom_result_line(const ShadowZoom& g);

void shadow_zoom_step(ShadowZoom& g, GatePort& port, const ZoomView& view);

}  // namespace vesk::demo_gates
