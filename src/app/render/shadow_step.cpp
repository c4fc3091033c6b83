// The frame's shadow step (lap "lights"): the sun shadow map's layers, the objects near the
// focus that cast into its near layer, the terrain part of the map and the globe's shadow
// parameters. Objects that cannot use the map get blob shadows (app/render/blob_step.cpp), and every
// night lamp near a building or unit adds a spot pointing away from it.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "app/app_state.h"
#include "app/render/blob_step.h"
#include "app/render/shadow_select.h"
#include "core/env.h"
#include "core/log.h"
#include "geo/sphere.h"
#include "globe/globe_renderer.h"
#include "lights/night_lamps.h"
#include "scatter/render/rock_renderer.h"
#include "scatter/render/rock_set.h"
#include "shadow_map/globe_shadow.h"
#include "shadow_map/shadow_map.h"

namespace vesk {
namespace {

constexpr float HOPPER_CASTER_HEIGHT_M = 18.0f;
constexpr float HOPPER_CASTER_RADIUS_M = 4.0f;
// The box is narrower than the building's radius: 10 m gives a box radius of 8.2 m.
constexpr float BOX_RADIUS_SHARE = 0.82f;
// A unit in this state casts no shadow and is left out of the range count.
constexpr uint8_t UNIT_GONE = 3;


// The tangent of the local-frame rule (reference axis (0, 1, 0), or (1, 0, 0) near the poles).
glm::vec3 reference_tangent(const DVec3& up) { return glm::vec3(tangent_basis(up).east); }

// Units and boxes share one capacity, so many building boxes leave less room for units, which are
// added last.
bool map_has_room(const shadow_map::Casters& c) { return c.units.size() + c.boxes.size() < c.cap; }

const char* shadow_step_on_off(bool on) { return on ? "ВКЛ" : "выкл"; }

}  // namespace

// Runs in a fixed order: the layers are placed around the focus, casters and spots are collected,
// the casters are uploaded, and then the globe receives the parameters of both layers. Buildings
// come before rocks, hoppers and units, so they get the map's room first.
void AppState::update_shadows_and_lamps(const WorldSnapshot& snap, const std::vector<DVec3>& positions) {
    if (!shadows || !globe || !terrain) return;
    shadow_map::ShadowMap& map = *shadows;
    const Terrain& ground = *terrain;
    const uint8_t level = settings::shadow_mode(settings.shadows);
    // The level sets two things: the strength, and whether it reaches the 2 that is passed on to
    // update_cascades. Level 1 thus has strength 0.85 but passes false there.
    const float strength = app::shadow_strength(level);
    // Reset before counting, so the numbers describe this frame alone.
    shadow_stats = {};
    app::BlobStep blob_step(*this);

    const DVec3 focus = camera.focus;
    // The height of the globe's cap is preferred, because that is the surface on screen. The
    // terrain's own height stands in where the cap gives none.
    const double focus_ground = globe->cap_height_at(focus).value_or(ground.height_at(focus));
    const auto& cap = globe->caps.cap();
    // Must come before the loops, since in_near_window reads the matrix this call updates. The
    // cap's angle is turned into metres along the ground by multiplying by R, and is 0 without a
    // cap.
    const bool near = map.update_cascades(
        camera, {sun, focus_ground, level >= 2, cap.has_value(), cap ? cap->cap_angle * R : 0.0});
    // A pose camera supplies its own eye. Otherwise the origin is a point straight above the
    // focus, at the camera's distance over its ground.
    const DVec3 eye = camera.is_pose() ? camera.eye() : focus * (R + camera.ground + camera.distance);
    // The subtraction is done in doubles and narrowed afterwards. Narrowing first would round
    // coordinates as large as R and make shadows jitter.
    const auto relative = [&](const DVec3& p) { return glm::vec3(p - eye); };
    const auto in_near_window = [&](const glm::vec3& base) {
        // The matrix expects positions relative to the eye, so the base must come from relative()
        // and not be a world position.
        const glm::vec4 p = map.cascades.near_view_proj * glm::vec4(base, 1.0f);
        return app::inside_near_window(p.x / p.w, p.y / p.w, p.z / p.w);
    };

    const bool debug = env::get("VESK_SHADOWDBG").has_value();
    double height_gap = 0.0;  // cap height against terrain height under the objects looked at
    const auto note_gap = [&](const DVec3& dir, double terrain_h) {
        // The cap lookup for each object is spent only when the debug report will print the
        // result.
        if (!debug) return;
        if (auto h = globe->cap_height_at(dir)) height_gap = std::max(height_gap, std::abs(*h - terrain_h));
    };

    // Without a radius nothing is collected, yet the upload and the globe's parameters below still
    // run, so the shading follows this frame's layers.
    if (const auto radius = app::shadow_radius(strength, camera.distance)) {
        for (const Building& b : frame_buildings) {
            const BuildingSpec& kind = spec(b.kind);
            // A building counts as soon as its edge is in range: with a spec radius of 20 m and a
            // shadow radius of 120 m, its centre may be 140 m away.
            if (ground_distance_m(focus, b.normal) > kind.radius_m + *radius) continue;
            ++shadow_stats.buildings_in_range;
            const double t = ground.height_at(b.normal);
            note_gap(b.normal, t);
            // A building under construction casts a shadow of its current height: at progress 0.5
            // a 30 m building casts as 15 m.
            const float m = app::building_height_factor(b.state.tag == BuildingState::Tag::Construction, b.state.progress);
            const glm::vec3 base = relative(b.normal * (R + t));
            // A building gets one kind of sun shadow. It goes into the map if the near layer is
            // on, its base is well inside the window and there is room; otherwise a spot is tried,
            // which may fail to fit and is then not counted.
            if (near && in_near_window(base) && map_has_room(map.casters)) {
                map.push_box(base, glm::vec3(b.normal), reference_tangent(b.normal), kind.height_m * m,
                             static_cast<float>(kind.radius_m) * BOX_RADIUS_SHARE);
                ++shadow_stats.buildings_shadowed;
            } else if (blob_step.building_sun(b.normal, t, static_cast<float>(kind.radius_m), kind.height_m * m)) {
                ++shadow_stats.buildings_shadowed;  // a spot is a shadow too
            }
            // Lamp spots are separate from the sun's shadow, so they are asked for even when the
            // building is in the map.
            blob_step.building_lamps(b.normal, t, static_cast<float>(kind.radius_m), kind.height_m * m);
        }
        // The rock set already holds only the rocks near the focus: each casts while the map has
        // room, and the rest count as not fitted.
        if (near && ground_effects.rocks)
            for (const scatter::RockCaster& rock : ground_effects.rocks->set.near_rocks)
                map.push_box(relative(rock.dir * (R + rock.ground)), glm::vec3(rock.dir), reference_tangent(rock.dir),
                             rock.height, rock.radius);
        for (const SnapshotHopper& h : snap.hoppers) {
            if (ground_distance_m(focus, h.normal) > *radius) continue;
            // A hopper keeps its spot while its ground point lies outside the map's window:
            // the map may not reach the ground under it.
            const double g = ground.height_at(h.normal);
            // The spot test uses the ground point while the box below stands at flying height, so
            // a hopper near the window's edge can have both.
            if (!near || !in_near_window(relative(h.normal * (R + g)))) blob_step.hopper_sun(h.normal, g, h.alt_m);
            if (!near) continue;
            map.push_box(relative(h.normal * (R + g + h.alt_m)), glm::vec3(h.normal), reference_tangent(h.normal),
                         HOPPER_CASTER_HEIGHT_M, HOPPER_CASTER_RADIUS_M);
        }
        // The shortest array sets the bound, so an index is valid in each of them even when the
        // frame's positions and the snapshot differ in length.
        const size_t units = std::min({snap.normal.size(), snap.state.size(), snap.ground_height.size(), positions.size()});
        for (size_t i = 0; i < units; ++i) {
            // Range and placement use the frame's positions, not the snapshot's normals, so the
            // shadow stays under the unit as it is drawn.
            if (snap.state[i] == UNIT_GONE || ground_distance_m(focus, positions[i]) > *radius) continue;
            ++shadow_stats.units_in_range;
            const DVec3& dir = positions[i];
            const double h = ground.height_at(dir);
            note_gap(dir, h);
            const glm::vec3 base = relative(dir * (R + h));
            if (near && in_near_window(base) && map_has_room(map.casters)) {
                map.push_unit(base, glm::vec3(dir), reference_tangent(dir), unit_scale);
                ++shadow_stats.units_shadowed;
            } else {
                // Not counted here, because whether the spot finds room is known only when
                // finish() runs after the loop.
                blob_step.unit_sun(dir, h);
            }
            blob_step.unit_lamps(dir, h);
        }
    }
    // Units left out of the shadow map count once their spot found room.
    shadow_stats.units_shadowed += blob_step.finish();

    auto& lg = log::target("vesk");
    // Comes after the last push, so the upload holds the casters of this frame. A failure here or
    // in the calls below is logged and the remaining steps still run.
    if (auto r = map.upload(gpu.queue); !r) lg.error("shadow casters: {}", r.error().to_string());
    const bool show_mask = env::get("VESK_SHADOWVIS").has_value();
    const shadow_map::LayerShading near_layer = shadow_map::near_shading(map.cascades, show_mask);
    map.mask_shown = show_mask;
    if (auto r = globe->set_object_shadow(gpu.queue, near_layer.view_proj, near_layer.strength, near_layer.step,
                                          near_layer.depth_scale, near_layer.extra);
        !r)
        lg.error("globe object shadow: {}", r.error().to_string());
    // The cap's offset is taken from the same eye as the casters, so terrain and objects share one
    // origin in the map.
    if (auto r = map.set_terrain_cap(gpu.queue, globe->cap_offset(eye), globe->index_count); !r)
        lg.error("shadow terrain cap: {}", r.error().to_string());
    const shadow_map::LayerShading far_layer = shadow_map::far_shading(map.cascades, strength > 0.0f);
    if (auto r = globe->set_terrain_shadow(gpu.queue, far_layer.view_proj, far_layer.strength, far_layer.step,
                                           far_layer.depth_scale, far_layer.extra);
        !r)
        lg.error("globe terrain shadow: {}", r.error().to_string());

    // What follows only reports to stderr and changes no state.
    if (!debug) return;
    const uint32_t in_map = static_cast<uint32_t>(map.casters.units.size() + map.casters.boxes.size());
    std::fputs(fmt::format("ТЕНИ: пятен {} (не влезло {}) · каскад {} (объектов в карте {}, не влезло {}) · зданий в "
                           "колонии {}, юнитов {} · сила {:.2f} · высота камеры {:.0f} м · синус высоты солнца {:.2f} · "
                           "расхождение видимой и расчётной высоты {:.2f} м\n",
                           blob_step.spots(), blob_step.dropped(), shadow_step_on_off(near), in_map, map.dropped(), frame_buildings.size(), positions.size(),
                           strength, camera.distance, map.cascades.sun_height, height_gap)
                   .c_str(),
               stderr);
    std::fputs(fmt::format("ЛАМПЫ: источников в кадре {}\n", lamps ? lamps->sources().size() : 0).c_str(), stderr);
    // Ground metres covered by one texel of the far layer; a larger extent means coarser terrain
    // shadows.
    const float texel = map.cascades.far_extent_m / static_cast<float>(shadow_map::MAP_SIZE);
    std::fputs(fmt::format("ТЕНИ-РЕЛЬЕФ: каскад {} · окно {:.0f} м · тексель {:.1f} м · индексов шапки {} · в ближней "
                           "карте тессарин {} и коробок {}\n",
                           shadow_step_on_off(map.cascades.far_active), 2048.0f * texel, texel, globe->index_count,
                           map.casters.units.size(), map.casters.boxes.size())
                   .c_str(),
               stderr);
}

}  // namespace vesk
