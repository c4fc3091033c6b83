/*
 * Turns a world snapshot into per-unit draw instances, split into a near and a far list. rebuild
 * drops units that are gone, hidden, beyond the horizon or off screen, then fits the near ones to
 * the ground through foot_contacts. Positions are worked out in double precision and become floats
 * once they are relative to the eye. The remaining functions supply the mesh scale, the cargo
 * override and two debug lines.
 */
#include "units/render/unit_instances.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include "core/env.h"
#include "core/number_text.h"
#include "unit_meshes/unit_meshes.h"

namespace vesk::units {
namespace {

// A column shorter than the unit list reads as 0 for the units it lacks.
uint8_t column_byte(const std::vector<uint8_t>& column, size_t i) { return i < column.size() ? column[i] : 0; }

// Forward along the tangent plane, with the shader's fallback when the heading is vertical.
DVec3 tangent_forward(const DVec3& n, const DVec3& heading) {
    if (auto f = try_normalize(heading - n * glm::dot(heading, n))) return *f;
    // Near the y axis the reference switches to x, so the cross product cannot shrink towards
    // zero.
    const DVec3 reference = std::abs(n.y) > 0.92 ? DVec3(1.0, 0.0, 0.0) : DVec3(0.0, 1.0, 0.0);
    return normalize(glm::cross(reference, n));
}

}  // namespace

// Scales the longest side of the rigid parts to 2 units: an extent of 1.25 would give 1.6. Leg
// vertices are skipped because their positions are inputs to the shader's posing, not places on
// the unit.
float measured_unit_scale() {
    const Mesh m = mesh::unit_mesh();
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
    for (const MeshVertex& v : m.vertices) {
        if (v.anim.x >= 0.0f) continue;
        lo = glm::min(lo, v.pos);
        hi = glm::max(hi, v.pos);
    }
    const glm::vec3 extent = hi - lo;
    return 2.0f / std::max({extent.x, extent.y, extent.z});
}

// Accepts one to three decimal digits after an optional plus sign: "+7" and "007" give 7, while
// "256", "-1" and "1a" give nothing. A plain "0" is a real override that forces empty loads.
std::optional<uint8_t> cargo_override(std::optional<std::string> text) {
    if (!text || text->empty()) return std::nullopt;
    std::string_view digits = *text;
    if (digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty() || digits.size() > 3) return std::nullopt;
    unsigned value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 255) return std::nullopt;
    return static_cast<uint8_t>(value);
}

double ground_under(const Terrain& terrain, std::span<const structures::WalkableSurface> surfaces, const DVec3& dir) {
    const double h = terrain.height_at(dir);
    // The higher surface wins, so a deck that dips below the terrain does not pull feet
    // underground.
    if (auto deck = structures::surface_height_at(surfaces, dir)) return std::max(h, *deck);
    return h;
}

FootContacts foot_contacts(const Terrain& terrain, std::span<const structures::WalkableSurface> surfaces,
                           const DVec3& n, const DVec3& heading, float scale) {
    const DVec3 forward = tangent_forward(n, heading);
    const DVec3 right = glm::cross(forward, n);
    FootContacts out;
    out.centre = ground_under(terrain, surfaces, n);
    // front-left, rear-right, front-right, rear-left
    const double along[4] = {FOOT_FORWARD, -FOOT_FORWARD, FOOT_FORWARD, -FOOT_FORWARD};
    const double side[4] = {-FOOT_RIGHT, FOOT_RIGHT, FOOT_RIGHT, -FOOT_RIGHT};
    for (int k = 0; k < 4; ++k) {
        // Scaled offsets in metres are divided by R to suit the unit sphere, then normalised back
        // onto it.
        const DVec3 foot = normalize(n + (along[k] * scale * forward + side[k] * scale * right) / R);
        const double h = ground_under(terrain, surfaces, foot) - out.centre;
        // Heights are relative to the ground under the centre; the clamp bounds them at cliffs and
        // deck edges.
        out.contact[k] = static_cast<float>(std::clamp(h, -CONTACT_LIMIT_M, CONTACT_LIMIT_M));
    }
    return out;
}

UnitHorizon unit_horizon(const Camera& camera) {
    UnitHorizon h;
    h.eye = camera.eye();
    if (camera.is_pose()) {
        h.altitude = std::max(glm::length(h.eye) - R - camera.ground, POSE_MIN_ALTITUDE_M);
    } else {
        h.altitude = camera.distance;
    }
    // The horizon angle is widened by 1.3 and a further 0.05 rad, so units that stand up beyond
    // the horizon are kept. At zero altitude the limit is still cos(0.05), about 0.99875.
    h.cull_cos = std::cos(1.3 * std::acos(std::clamp(R / (R + h.altitude), -1.0, 1.0)) + 0.05);
    return h;
}

// Refills both lists from nothing. Columns read without column_byte, and the directions and
// headings, must have an entry for each unit.
void UnitBatch::rebuild(const UnitFrameInput& in) {
    near.clear();
    far.clear();
    const WorldSnapshot& s = *in.snapshot;
    const UnitHorizon horizon = unit_horizon(*in.camera);
    const glm::mat4 view_proj = in.camera->view_proj(in.aspect);
    const DVec3 focus = in.camera->focus;
    const Terrain& terrain = *s.terrain;
    const size_t count = s.normal.size();
    for (size_t m = 0; m < count; ++m) {
        // The same state value that the footprint ring names TRACK_RING_UNIT_GONE.
        if (s.state[m] == 3) continue;
        if (in.first_person && in.avatar && *in.avatar == m) continue;
        if (column_byte(s.port_busy, m) != 0) continue;
        const DVec3& n = in.directions[m];
        if (glm::dot(focus, n) < horizon.cull_cos) continue;
        glm::vec3 p = glm::vec3(n * (R + s.ground_height[m]) - horizon.eye);
        const glm::vec4 clip = view_proj * glm::vec4(p, 1.0f);
        // w is tested first, so points behind the camera are dropped before the divisions.
        if (clip.w <= 0.0f || std::abs(clip.x / clip.w) > SCREEN_MARGIN || std::abs(clip.y / clip.w) > SCREEN_MARGIN)
            continue;
        const double dist_sq = glm::dot(glm::dvec3(p), glm::dvec3(p));
        const bool is_near = dist_sq <= NEAR_SQ_M2;
        UnitInstance u{};
        // Near units pay for five ground lookups and stand on the result; far ones keep the
        // snapshot height and zero contacts.
        if (is_near) {
            const FootContacts feet = foot_contacts(terrain, in.surfaces, n, in.headings[m], scale);
            u.contact_in = feet.contact;
            p = glm::vec3(n * (R + feet.centre) - horizon.eye);
        }
        float motion = 0.0f;
        // Beyond the animation distance motion stays 0; -1 marks a unit with a site flag, in place
        // of a speed.
        if (dist_sq <= ANIMATE_SQ_M2) motion = column_byte(s.unit_site_flags, m) != 0 ? -1.0f : s.anim_speed[m];
        // Selection wins when a unit is both selected and targeted.
        const uint8_t highlight = s.selected[m] != 0 ? 1 : (s.targeted[m] != 0 ? 2 : 0);
        const uint8_t code = cargo ? *cargo : column_byte(s.load_marks, m);
        u.pos_scale = glm::vec4(p, scale);
        u.up_in = glm::vec4(glm::vec3(n), s.anim_phase[m]);
        u.fwd_in = glm::vec4(glm::vec3(in.headings[m]), motion);
        u.team = glm::vec4(TEAM_COLOURS[s.faction[m] & 1], static_cast<float>(highlight));
        u.cargo_in = glm::vec4(static_cast<float>(code), 0.0f, 0.0f, 0.0f);
        (is_near ? near : far).push_back(u);
        // Once capacity is reached, units later in snapshot order are left out.
        if (total() >= capacity) break;
    }
}

// The first count reads the snapshot and the second applies the override, both without culling:
// ten empty units with override 2 give 0 and 10.
std::string cargo_debug_line(const WorldSnapshot& s, const UnitBatch& batch) {
    const size_t units = s.normal.size();
    const auto with_cargo = std::count_if(s.load_marks.begin(), s.load_marks.end(), [](uint8_t c) { return c != 0; });
    size_t in_instances = 0;
    std::vector<int> first;
    for (size_t i = 0; i < units; ++i) {
        const uint8_t code = batch.cargo ? *batch.cargo : (i < s.load_marks.size() ? s.load_marks[i] : 0);
        if (code != 0) ++in_instances;
        if (first.size() < 8) first.push_back(code);
    }
    return fmt::format("CARGODBG: снимок юнитов={} с грузом={} (в инстансах {}), первые коды={}\n", units, with_cargo,
                       in_instances, first);
}

// The snapshot must hold at least one unit, since front() is read. The clamps keep rounding just
// above 1 from turning acos into NaN.
std::string scale_compare_line(const WorldSnapshot& s, const Camera& camera, const UnitBatch& batch) {
    double nearest = std::numeric_limits<double>::infinity();
    for (const DVec3& n : s.normal)
        nearest = std::min(nearest, std::acos(std::clamp(glm::dot(camera.focus, n), -1.0, 1.0)) * R);
    const double first = std::acos(std::clamp(glm::dot(camera.focus, s.normal.front()), -1.0, 1.0)) * R;
    return fmt::format("UNITS render: count={}, alt={:.0f}, юнит0 в {:.1f} м от фокуса, ближайший в {:.1f} м\n",
                       batch.total(), camera.distance, first, nearest);
}

}  // namespace vesk::units
