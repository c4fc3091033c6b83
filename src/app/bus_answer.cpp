// The application's entry point to the query answerer: what the app knows becomes the sources.

#include "app/app_state.h"

namespace vesk {

Reply AppState::bus_query(const Query& q) {
    // Only the unit and state questions need a snapshot; copying one for the others is waste.
    const bool needs_world = std::holds_alternative<query::NearestFreeUnit>(q) ||
                             std::holds_alternative<query::UnitPose>(q) || std::holds_alternative<query::State>(q) ||
                             std::holds_alternative<query::VisibleUnits>(q) ||
                             std::holds_alternative<query::AiScreen>(q);
    const std::optional<WorldSnapshot> snap = needs_world ? sim_snapshot() : std::nullopt;
    QuerySources src;
    src.snapshot = snap ? &*snap : nullptr;
    src.frame_buildings = frame_buildings;
    src.terrain = terrain.get();
    src.camera = &camera;
    src.ghost_present = build_ghost.has_value();
    src.ghost_placeable = build_ghost && build_ghost->placeable();
    src.build_status = build_status.text;
    src.own_side = own_side;
    src.screenshot_path = &screenshot_path;
    src.screenshot_requested = &screenshot_requested;
    src.ui_rects = ui.buttons;
    return bus_query::answer(src, q);
}

}  // namespace vesk
