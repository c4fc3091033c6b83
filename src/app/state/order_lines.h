#pragma once
// What the strategic view draws of the player's orders: the lines of the own side's group
// moves and gathers and the great-circle arcs of its hoppers in automatic flight. Also the
// camera follow's focus and the normalised selection frame. Pure: the frame stores the
// results (app/frame/control_frame.cpp).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <glm/vec2.hpp>

#include "geo/sphere.h"
#include "markers/marker_geometry.h"
#include "simulation/snapshot.h"

namespace vesk {

// One line for the marker renderer: where it ends and the points it runs through.
using MarkerLine = markers::MarkerOrder;

// Arc points per metre of flight, and the bounds of a hopper arc's segment count.
inline constexpr double HOPPER_ARC_SEGMENT_M = 25'000.0;
inline constexpr uint32_t HOPPER_ARC_MIN_SEGMENTS = 16;
inline constexpr uint32_t HOPPER_ARC_MAX_SEGMENTS = 96;
// Camera follow works only this close.
inline constexpr double FOLLOW_RANGE_M = 600.0;

// The side whose orders are drawn: none while two AI commanders play or a language model
// plays side 0; else the player's side.
std::optional<uint8_t> order_line_side(bool ai_observer, bool llm_plays_side0, uint8_t own_side);
// The great-circle arc from p to the flight target t; empty when they (almost) coincide.
std::vector<DVec3> hopper_arc(const DVec3& p, const DVec3& t);
// The side's order routes in snapshot order, then its hoppers' arcs; nothing without a side.
std::vector<MarkerLine> build_order_lines(const WorldSnapshot& snap, std::optional<uint8_t> side);
// The centre of the selected live units (positions by unit index); none when none is selected.
std::optional<DVec3> follow_focus(std::span<const DVec3> positions, std::span<const uint8_t> selected,
                                  std::span<const uint8_t> life);
// Min x, min y, max x, max y of the two corners.
std::array<float, 4> normalised_frame(glm::vec2 a, glm::vec2 b);

}  // namespace vesk
