#pragma once
// Questions the bus answers at once, on the main thread: self-tests, demos, the frame's
// scripted drivers and tools observe the game only through these replies. A query changes
// nothing, except `Screenshot`, which asks the frame for an image.
//
// Angles are degrees (lon = atan2(x, z), lat = asin(y)), lengths metres. Variants are only ever
// appended: their order is part of the bus protocol.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "geo/sphere.h"
#include "camera/camera.h"
#include "menu/ui_canvas.h"
#include "world/ai_view.h"
#include "world/records.h"
#include "simulation/snapshot.h"
#include "terrain/terrain.h"

namespace vesk {

// One entry of the visible-units reply: (unit id, direction, lon, lat, faction).
using VisibleUnit = std::tuple<uint32_t, DVec3, double, double, uint8_t>;

namespace query {

// 0: the live free unit of side 0 nearest the camera focus.
struct NearestFreeUnit {};
// 1
struct UnitPose {
    uint32_t id = 0;
};
// 2
struct CameraPose {};
// 3: the build ghost's last verdict.
struct PlacementValid {};
// 4: `point` need not be normalised.
struct BuildingNear {
    DVec3 point{0.0, 1.0, 0.0};
    double radius_m = 0.0;
};
// 5
struct Screenshot {
    std::string path;
};
// 6
struct State {};
// 7
struct UiList {};
// 8: none means both sides.
struct VisibleUnits {
    std::optional<uint8_t> faction;
};
// 9
struct MapSample {
    DVec3 point{0.0, 1.0, 0.0};
};
// 10
struct AiScreen {
    uint8_t faction = 0;
};

}  // namespace query

using Query = std::variant<query::NearestFreeUnit, query::UnitPose, query::CameraPose, query::PlacementValid,
                           query::BuildingNear, query::Screenshot, query::State, query::UiList,
                           query::VisibleUnits, query::MapSample, query::AiScreen>;

namespace reply {

// 0
struct Unit {
    std::optional<uint32_t> id;
    std::optional<DVec3> normal;
    double lon = 0.0;
    double lat = 0.0;
    bool operator==(const Unit&) const = default;
};
// 1
struct Pose {
    DVec3 normal{0.0, 0.0, 1.0};
    double lon = 0.0;
    double lat = 0.0;
    double ground_m = 0.0;
    bool operator==(const Pose&) const = default;
};
// 2
struct Camera {
    double lon = 0.0;
    double lat = 0.0;
    double altitude_m = 0.0;
    bool operator==(const Camera&) const = default;
};
// 3
struct Placement {
    bool valid = false;
    std::string message;
    bool operator==(const Placement&) const = default;
};
// 4: `kind` is the kind's display name.
struct Building {
    bool present = false;
    std::optional<std::string> kind;
    bool operational = false;
    bool operator==(const Building&) const = default;
};
// 5
struct Screenshot {
    std::string path;
    bool ok = false;
    bool operator==(const Screenshot&) const = default;
};
// 6
struct State {
    std::string json;
    bool operator==(const State&) const = default;
};
// 7
struct Ui {
    std::string json;
    bool operator==(const Ui&) const = default;
};
// 8: (unit id, direction, lon, lat, faction) per unit.
struct Units {
    std::vector<VisibleUnit> units;
    bool operator==(const Units&) const = default;
};
// 9
struct MapSample {
    bool ok = false;
    float height_m = 0.0f;
    float slope = 0.0f;
    float buildability = 0.0f;
    float ice_probability = 0.0f;
    uint16_t material_id = 0;
    std::string material_name;
    bool operator==(const MapSample&) const = default;
};
// 10
struct AiScreen {
    std::optional<AiWorldView> view;
    bool operator==(const AiScreen&) const = default;
};

}  // namespace reply

using Reply = std::variant<reply::Unit, reply::Pose, reply::Camera, reply::Placement, reply::Building,
                           reply::Screenshot, reply::State, reply::Ui, reply::Units, reply::MapSample,
                           reply::AiScreen>;

// "Name { field: value, ... }" (bare name without fields); `units` elements in tuple form.
std::string debug_text(const Query& q);
std::string debug_text(const Reply& r);

// What the answers are made of. Everything is read-only except the screenshot request.
struct QuerySources {
    const WorldSnapshot* snapshot = nullptr;         // the newest; null while no world exists
    std::span<const Building> frame_buildings;       // the frame building list, world order
    const Terrain* terrain = nullptr;                // the loaded world's terrain, if any
    const Camera* camera = nullptr;                  // the main camera; never null when answering
    bool ghost_present = false;                      // build mode shows a ghost
    bool ghost_placeable = false;                    // its last placement verdict passed
    std::string_view build_status;                   // the build-mode status line
    uint8_t own_side = 0;                            // the side the player acts for
    std::vector<std::string>* screenshot_paths = nullptr;  // the pending screenshots, in request order
    bool* screenshot_requested = nullptr;
    std::span<const UiRect> ui_rects;                // this frame's registered buttons, in order
};

namespace bus_query {


// One answer; never fails: bad input and a missing world give the fallback or empty reply.
Reply answer(const QuerySources& src, const Query& q);

// The groups of queries, as `answer` calls them.
reply::Unit nearest_free_unit(const WorldSnapshot* s, const DVec3& focus);
reply::Pose unit_pose(const WorldSnapshot* s, uint32_t id);
reply::Units visible_units(const WorldSnapshot* s, const Camera& camera, std::optional<uint8_t> faction);
// The same for a camera given by its focus and orbit distance.
reply::Units visible_units(const WorldSnapshot* s, const DVec3& focus, double distance, std::optional<uint8_t> faction);
reply::AiScreen ai_screen(const WorldSnapshot* s, uint8_t faction);
reply::Camera camera_pose(const Camera& camera, const Terrain* terrain);
reply::Building building_near(std::span<const Building> buildings, const DVec3& point, double radius_m);
reply::State state(const WorldSnapshot* s, size_t frame_building_count, uint8_t own_side);
// The registered buttons as a JSON list: id in its debug form, corners in pixels.
std::string ui_list_json(std::span<const UiRect> rects);

}  // namespace bus_query
}  // namespace vesk
