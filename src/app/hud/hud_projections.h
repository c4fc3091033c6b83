#pragma once
// Projecting world points for the HUD: the shared screen mapping, the texts of arrival
// times, the selection ring's size and where the readouts start. Pure helpers; the frame's
// projections over the snapshot are in app/hud/projections.cpp.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "app/state/hud_markers.h"
#include "geo/sphere.h"
#include "world/records.h"

namespace vesk {

// Camera-relative projection of world points onto a W × H window.
struct ScreenProjection {
    glm::mat4 view_proj{1.0f};
    DVec3 eye{0.0};
    float width = 1.0f;
    float height = 1.0f;

    // NDC of a world point in metres; none behind the camera (clip w ≤ 0).
    std::optional<glm::vec2> ndc(const DVec3& point) const;
    glm::vec2 pixel(glm::vec2 ndc) const;
};

// "{}Ч {:02}М {:02}С" past an hour, "{}М {:02}С" past a minute, else "{}С".
std::string eta_text(uint32_t seconds);
// A hopper's arrival label: "ХОППЕР - " and the time, the f32 seconds saturated.
std::string hopper_eta_text(float eta_s);

// The point halfway along a polyline of directions (lengths are central angles).
DVec3 polyline_midpoint(std::span<const DVec3> points);
// The great-circle midpoint; none when the two (almost) coincide.
std::optional<DVec3> great_circle_midpoint(const DVec3& a, const DVec3& b);

// The ring around a selected object of radius_m centred on the ground at dir (ground metres).
SelectionMarker selection_marker(const ScreenProjection& proj, const DVec3& dir, double ground_m, double radius_m,
                                 glm::vec4 colour);

// The interface scale: the window scale factor in 1..3 softened, ×1.4 on a mobile platform.
float hud_scale(float scale_factor, bool mobile);
// Pixels from the top of the window to the first HUD readout.
float readouts_top_offset(float width, float height, float scale, bool collapsed);

// A preview route from `from` to `to` around obstacle circles (radians): the two points when
// the straight line is clear, else a flow-field path shortened to its clear segments.
std::vector<DVec3> route_around(const DVec3& from, const DVec3& to, std::span<const Circle> obstacles);

}  // namespace vesk
