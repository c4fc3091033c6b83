// The query answerer: the dispatch, the camera, placement, building, screenshot, interface,
// and map and state queries.

#include "bus/bus_query.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "core/numeric.h"
#include "bus/state_json.h"
#include "geo/sphere.h"

namespace vesk {

namespace bus_query {

namespace {


// Merges the lambdas of `answer` into one visitor. A query type without a matching lambda then
// fails to compile instead of going unanswered.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

}  // namespace

reply::Camera camera_pose(const Camera& camera, const Terrain* terrain) {
    if (const auto* pose = std::get_if<PoseMode>(&camera.mode)) {
        const double d = glm::length(pose->eye);
        const double inv = 1.0 / d;
        // An eye at the planet's centre makes `inv` infinite, so the focus direction stands in for
        // one that cannot be computed.
        const DVec3 dir = std::isnormal(inv) ? pose->eye * inv : camera.focus;
        const double ground = terrain ? terrain->height_at(dir) : camera.ground;
        // Height is measured from the terrain under the eye, or from the camera's own ground value
        // without terrain, and an eye below ground reports 0.
        return {longitude_deg_of(dir), latitude_deg_of(dir), nmax(d - R - ground, 0.0)};
    }
    // In the other modes the altitude is the orbit distance from the focus, not a height above
    // ground.
    return {longitude_deg_of(camera.focus), latitude_deg_of(camera.focus), camera.distance};
}

reply::Building building_near(std::span<const Building> buildings, const DVec3& point, double radius_m) {
    // Distances below are chords between direction vectors, so the radius in metres is scaled down
    // by R to compare with them.
    const double limit = radius_m / R;
    const Building* best = nullptr;
    double best_d = 0.0;
    for (const Building& b : buildings) {
        if (static_cast<uint32_t>(b.state.tag) == 0) continue;  // a ghost is no building
        const double d = glm::length(b.normal - point);
        // Written as a negation so that a NaN distance is rejected too. The limit itself is
        // excluded, so a radius of zero finds nothing.
        if (!(d < limit)) continue;
        // The strict comparison keeps the earlier building in the list when two are equally near.
        if (!best || d < best_d) {
            best = &b;
            best_d = d;
        }
    }
    // The default reply has `present` false and no kind, which tells "none found" apart from a
    // building that is not operational.
    if (!best) return {};
    return {true, std::string(spec(best->kind).name), best->state.is_operational()};
}

reply::State state(const WorldSnapshot* s, size_t frame_building_count, uint8_t own_side) {
    // Without a world there is nothing to count; an empty object still parses as JSON.
    if (!s) return {"{}"};
    return {bus::state_json(*s, frame_building_count, own_side)};
}

std::string ui_list_json(std::span<const UiRect> rects) {
    std::string out = "[";
    for (const UiRect& r : rects) {
        // The opening bracket is one character, so a longer string means an entry is already there
        // and needs a comma. An empty list gives "[]".
        if (out.size() > 1) out += ',';
        out += fmt::format(R"({{"id":"{}","x0":{},"y0":{},"x1":{},"y1":{}}})", debug_text(r.id), shortest(r.x0),
                           shortest(r.y0), shortest(r.x1), shortest(r.y1));
    }
    out += ']';
    return out;
}

Reply answer(const QuerySources& src, const Query& q) {
    // Dereferenced before the dispatch, so the camera must be set even for queries that do not use
    // it.
    const Camera& camera = *src.camera;
    return std::visit(
        Overloaded{
            [&](const query::NearestFreeUnit&) -> Reply { return nearest_free_unit(src.snapshot, camera.focus); },
            [&](const query::UnitPose& u) -> Reply { return unit_pose(src.snapshot, u.id); },
            [&](const query::CameraPose&) -> Reply { return camera_pose(camera, src.terrain); },
            [&](const query::PlacementValid&) -> Reply {
                // Without a ghost the stored verdict and status line are ignored, because they may
                // describe an earlier one.
                if (!src.ghost_present) return reply::Placement{false, "НЕТ ПРИЗРАКА"};
                return reply::Placement{src.ghost_placeable, std::string(src.build_status)};
            },
            [&](const query::BuildingNear& b) -> Reply {
                return building_near(src.frame_buildings, b.point, b.radius_m);
            },
            [&](const query::Screenshot& s) -> Reply {
                // Every request is written: a second one in a frame adds its picture.
                if (src.screenshot_paths) src.screenshot_paths->push_back(s.path);
                // Path and flag are separate optional outputs. The reply is given as soon as the
                // request is noted, before any image is made in this function.
                if (src.screenshot_requested) *src.screenshot_requested = true;
                return reply::Screenshot{s.path, true};
            },
            [&](const query::State&) -> Reply {
                return state(src.snapshot, src.frame_buildings.size(), src.own_side);
            },
            [&](const query::UiList&) -> Reply { return reply::Ui{ui_list_json(src.ui_rects)}; },
            [&](const query::VisibleUnits& v) -> Reply { return visible_units(src.snapshot, camera, v.faction); },
            // The application answers map samples itself (it holds the pack); here the default.
            [&](const query::MapSample&) -> Reply { return reply::MapSample{}; },
            [&](const query::AiScreen& a) -> Reply { return ai_screen(src.snapshot, a.faction); },
        },
        q);
}

}  // namespace bus_query

}  // namespace vesk
