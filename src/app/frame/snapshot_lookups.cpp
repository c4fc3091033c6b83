// The frame's lists taken from the newest snapshot, and the lookups the pointer code, the frame
// and the interface make on them: what blocks a ground point, the deposit under an extractor, a building near
// a point, the distance to a unit, and the camera on a side's first unit.

#include <algorithm>

#include <glm/geometric.hpp>

#include "core/env.h"
#include "app/app_state.h"
#include "app/lookups/frame_lists.h"
#include "scatter/rocks.h"
#include "sim_thread/sim_thread.h"
#include "world/units.h"

namespace vesk {

std::shared_ptr<const WorldSnapshot> AppState::refresh_frame_lists() {
    std::shared_ptr<const WorldSnapshot> snap = sim_snapshot();
    if (!snap) {
        frame_buildings.clear();
        frame_deposits.clear();
        return snap;
    }
    last_snapshot_tick = snap->tick;
    frame_buildings = app::frame_buildings(*snap);
    frame_deposits = snap->deposits;
    return snap;
}

std::optional<std::string_view> AppState::point_blocker(const DVec3& point) const {
    for (const Building& b : frame_buildings) {
        if (static_cast<uint32_t>(b.state.tag) == 0) continue;
        if (ground_distance_m(point, b.normal) < spec(b.kind).radius_m) return "ЗДАНИЕ";
    }
    if (rock_seed && scatter::rock_near(*rock_seed, point)) return "КАМЕНЬ";
    return std::nullopt;
}

std::optional<uint64_t> AppState::building_on_deposit(const Building& b) const {
    if (b.faction != 0 || b.kind != BuildingKind::Extractor || static_cast<uint32_t>(b.state.tag) == 0 ||
        b.carriers == 0)
        return std::nullopt;
    const std::shared_ptr<const WorldSnapshot> snap = sim_snapshot();
    if (!snap || snap->selected_count == 0) return std::nullopt;
    for (size_t i = 0; i < frame_deposits.size(); ++i) {
        const Deposit& d = frame_deposits[i];
        if (std::max(d.radius_m, 1.0) >= glm::length(b.normal - d.normal) * R) return i;
    }
    return std::nullopt;
}

bool AppState::building_near(const DVec3& point) {
    const Reply r = bus_query(query::BuildingNear{point, 4.0});
    const auto* b = std::get_if<reply::Building>(&r);
    return b && b->present;
}

double AppState::unit_distance_m(const DVec3& point, uint32_t id) {
    const Reply r = bus_query(query::UnitPose{id});
    return ground_distance_m(point, std::get<reply::Pose>(r).normal);
}

void AppState::focus_first_unit(uint8_t faction) {
    // The in-process world first: right after a world start it is the one being set up.
    const std::shared_ptr<const WorldSnapshot> snap = sim ? std::make_shared<const WorldSnapshot>(sim->snapshot())
                                                      : sim_thread ? sim_thread->snapshot_shared() : nullptr;
    if (!snap) return;
    const size_t n = std::min({snap->normal.size(), snap->faction.size(), snap->state.size()});
    for (size_t i = 0; i < n; ++i) {
        if (snap->faction[i] != faction || snap->state[i] == UNIT_DEAD) continue;
        bus.push(cmd::CameraFocus{snap->normal[i]}, CommandOrigin::system());
        if (!env::get("VESK_ALT")) bus.push(cmd::CameraSetAltitude{40.0}, CommandOrigin::system());
        return;
    }
}

}  // namespace vesk
