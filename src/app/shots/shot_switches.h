#pragma once
// The shot's switches as plain values: the parse rules of the VESK_* variables that configure
// `vesk --shot` (output size, camera, pre-steps, detail window, interface scale), each a pure
// function of the texts so that the rules are tested without a window.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "geo/sphere.h"

namespace vesk::app {

inline constexpr uint32_t MIN_SHOT_EDGE = 64;
inline constexpr uint32_t DEFAULT_PRE_STEPS = 90;
// Fewer pre-steps after the single-unit demo, so its unit is caught at the start of its walk.
inline constexpr uint32_t DEMO_PRE_STEPS = 8;
inline constexpr float MIN_SHOT_UI_SCALE = 0.5f;
inline constexpr float MAX_SHOT_UI_SCALE = 4.0f;

// A plain unsigned 32-bit decimal: digits with one optional leading "+", no blanks, no sign
// "-", no overflow.
std::optional<uint32_t> parse_u32(std::string_view text);
// The same rule for one byte.
std::optional<uint8_t> parse_u8(std::string_view text);

// Every comma-separated piece, trimmed, that parses as a finite decimal; the others dropped.
std::vector<double> number_list(std::string_view list);
// The two numbers of a list, none unless exactly two remain.
std::optional<std::pair<double, double>> two_numbers(std::string_view list);

// Width × height when both parse as u32 and both are at least 64; none keeps the window size.
std::optional<std::pair<uint32_t, uint32_t>> shot_size(const std::optional<std::string>& width,
                                                       const std::optional<std::string>& height);
// VESK_SHOTW × VESK_SHOTH by the rule above.
std::optional<std::pair<uint32_t, uint32_t>> shot_size_from_env();

// East and north unit tangents at a direction: the reference axis is (0, 1, 0), or (1, 0, 0)
// near the poles (|y| > 0.92); east = normalise(axis × p), north = p × east.
struct GroundTangents {
    DVec3 east;
    DVec3 north;
};
GroundTangents ground_tangents(const DVec3& p);
// The direction d metres from p along the unit tangent t.
DVec3 moved_along(const DVec3& p, const DVec3& t, double metres);

// The unit direction at longitude, latitude in degrees.
DVec3 focus_at_degrees(double longitude, double latitude);
// The focus after a pan of `east` and `north` metres along the ground.
DVec3 panned_focus(const DVec3& focus, double east, double north);

// Pre-step ticks before the scene is photographed: none with VESK_SCALECMP, else VESK_PRESTEPS
// when it parses (0 runs none), else 8 after the single-unit demo, else 90.
uint32_t pre_step_count(const std::optional<std::string>& presteps, bool scale_cmp, bool demo_ran);

// The detail window is built only over the map pack's terrain and without VESK_NOWIN.
bool shot_builds_detail_window(bool pack_terrain, bool no_window);

// An explicit scale when it parses as a 32-bit float, else the default; clamped to 0.5 … 4.
float shot_ui_scale(const std::optional<std::string>& explicit_scale, float default_scale);

// Lower-cases ASCII letters only.
std::string ascii_lower(std::string_view text);

}  // namespace vesk::app
