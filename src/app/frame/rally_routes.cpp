/*
 * Keeps one route per rallying factory, from the factory's gate to its rally point, by comparing a
 * flat list of numbers with the one stored at the last rebuild.
 */
#include "app/frame/rally_routes.h"

#include "world/building_frame.h"

namespace vesk::app {
namespace {

// The `has_value` test here is what allows both loops below to dereference `b.rally`.
bool rallies(const Building& b) {
    return b.faction == 0 && b.kind == BuildingKind::TessFactory && b.state.is_operational() && b.rally.has_value();
}

void push(std::vector<double>& out, const DVec3& v) {
    out.push_back(v.x);
    out.push_back(v.y);
    out.push_back(v.z);
}

}  // namespace

std::vector<double> rally_pairs_of(const std::vector<Building>& buildings) {
    std::vector<double> out;
    for (const Building& b : buildings) {
        if (!rallies(b)) continue;
        push(out, b.normal);
        push(out, *b.rally);
    }
    push(out, DVec3(static_cast<double>(buildings.size()), 0.0, 0.0));
    push(out, DVec3(0.0));
    return out;
}

void refresh_rally_routes(AppState& s) {
    std::vector<double> pairs = rally_pairs_of(s.frame_buildings);
    if (pairs == s.rally_pairs) return;
    // The new key is stored before the rebuild, so later frames with equal numbers return early.
    s.rally_pairs = std::move(pairs);
    s.rally_routes.clear();
    for (const Building& b : s.frame_buildings) {
        if (!rallies(b)) continue;
        s.rally_routes.push_back({*b.rally, s.route_preview(building_frame(b).gate, *b.rally)});
    }
}

}  // namespace vesk::app
