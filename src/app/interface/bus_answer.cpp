// The application's entry point to the query answerer: what the app knows becomes the sources.

#include <cmath>

#include <glm/geometric.hpp>

#include "app/app_state.h"
#include "app/lookups/frame_helpers.h"
#include "map_layers/sampling.h"
#include "map_pack/pack.h"

namespace vesk {

namespace {

// The map pack at a point, while the running world samples the pack.
reply::MapSample map_sample(const AppState& s, const DVec3& point) {
    if (!s.pack_terrain || !s.pack || !s.tile_cache) return {};
    const double len = glm::length(point);
    if (!(len > 0.0) || !std::isfinite(len)) return {};
    auto g = map_layers::sample_ground(*s.pack, *s.tile_cache, point / len, s.pack->layer_max_lod(LayerKind::Height));
    if (!g) return {};
    return reply::MapSample{true,     g->height_m, g->mask_r, g->bare, g->mask_a, g->class_id,
                            app::geologic_unit_name(g->class_id)};
}

}  // namespace

Reply AppState::bus_query(const Query& q) {
    if (auto* m = std::get_if<query::MapSample>(&q)) return map_sample(*this, m->point);
    // Only the unit and state questions need a snapshot; the in-process world builds one.
    const bool needs_world = std::holds_alternative<query::NearestFreeUnit>(q) ||
                             std::holds_alternative<query::UnitPose>(q) || std::holds_alternative<query::State>(q) ||
                             std::holds_alternative<query::VisibleUnits>(q) ||
                             std::holds_alternative<query::AiScreen>(q);
    const std::shared_ptr<const WorldSnapshot> snap = needs_world ? sim_snapshot() : nullptr;
    QuerySources src;
    src.snapshot = snap.get();
    src.frame_buildings = frame_buildings;
    src.terrain = terrain.get();
    src.camera = &camera;
    src.ghost_present = build_ghost.has_value();
    src.ghost_placeable = build_ghost && build_ghost->placeable();
    src.build_status = build_status.text;
    src.own_side = own_side;
    src.screenshot_paths = &screenshot_paths;
    src.screenshot_requested = &screenshot_requested;
    src.ui_rects = ui.buttons;
    return bus_query::answer(src, q);
}

}  // namespace vesk
