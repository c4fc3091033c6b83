/*
 * Puts walking units into a simulation and aims the camera at them. Positions are unit directions
 * on a sphere of radius R, so a length in metres becomes an angle when divided by R. The demo
 * passes from the parsed request to the staged unit and then to its camera; the group walk has one
 * function for the order and one for the camera. Those two scenes run no ticks here, whereas the
 * trajectory test steps the world itself between its order and its camera.
 */
#include "app/shots/shot_unit_scenes.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "app/shots/shot_switches.h"
#include "command/command.h"
#include "simulation/simulation.h"

namespace vesk::app {
namespace {

constexpr float SHOT_UNIT_SCENES_SHOT_TICK_DT = 1.0f / 30.0f;
constexpr double PATCH_EAST_M = 0.36;
constexpr double PATCH_NORTH_M = 0.34;
constexpr double GENTLE_RELIEF_M = 0.35;
constexpr double DISTANCE_WEIGHT = 0.0005;
constexpr double STEEP_DISTANCE_SHARE = 0.0001;

// Without terrain the ground is the bare sphere at height 0, so the cameras also work in such a
// world.
double shot_unit_scenes_ground(const Simulation& world, const DVec3& p) { return world.terrain ? world.terrain->height_at(p) : 0.0; }

// A unit's facing made tangent at its position; a basis tangent when it points up or down.
DVec3 tangent_facing(const DVec3& position, const DVec3& facing) {
    // Subtracting the part along the position leaves the part along the ground. The length test
    // comes before the division because a nearly vertical facing leaves almost nothing to
    // normalise.
    const DVec3 t = facing - glm::dot(facing, position) * position;
    const double len = glm::length(t);
    if (len > 1e-12) return t / len;
    return ground_tangents(position).east;
}

struct ViewPlacement {
    DVec3 direction;
    double distance_m;
    double eye_height_m;
};

// Any other name gets the side view, including "stand", "cliff" and an empty text. "high" looks
// from the same side, but closer and from 2.7 m up.
ViewPlacement view_placement(std::string_view view, const DVec3& facing, const DVec3& side) {
    if (view == "rear") return {-facing, 3.2, 1.25};
    if (view == "front") return {facing, 3.2, 1.25};
    if (view == "high") return {side, 3.0, 2.7};
    return {side, 3.2, 1.25};
}

}  // namespace

double patch_relief(const Terrain& terrain, const DVec3& p) {
    const GroundTangents t = ground_tangents(p);
    double lo = std::numeric_limits<double>::max(), hi = std::numeric_limits<double>::lowest();
    for (const double e : {PATCH_EAST_M, -PATCH_EAST_M})
        for (const double n : {PATCH_NORTH_M, -PATCH_NORTH_M}) {
            // Offsets are divided by R because p has length 1; normalising puts the corner back on
            // the sphere. Corner heights of 10.0, 10.1, 10.2 and 10.5 give a relief of 0.5.
            const double h = terrain.height_at(glm::normalize(p + (e / R) * t.east + (n / R) * t.north));
            lo = std::min(lo, h);
            hi = std::max(hi, h);
        }
    return hi - lo;
}

// The lowest score wins. In Gentle mode a relief of 0.45 at i = 3, j = 4 scores 0.0025 + 0.10 =
// 0.1025 and beats a relief of 0.50 at the centre, which scores 0.15. In Steep mode the same
// distance adds only 0.00000025 to the negated relief, so it decides little more than ties. The
// cost grows with the square of k: k = 40 means 6561 patches of four height reads each.
SiteSearch search_site(const Terrain& terrain, const DVec3& centre, int k, double step_m, SiteMode mode) {
    const GroundTangents t = ground_tangents(centre);
    SiteSearch best{std::numeric_limits<double>::max(), centre, 0.0};
    for (int i = -k; i <= k; ++i)
        for (int j = -k; j <= k; ++j) {
            const DVec3 p = glm::normalize(centre + (i * step_m / R) * t.east + (j * step_m / R) * t.north);
            const double z = patch_relief(terrain, p);
            const double near = DISTANCE_WEIGHT * std::sqrt(static_cast<double>(i * i + j * j));
            const double score =
                mode == SiteMode::Gentle ? near + std::abs(z - GENTLE_RELIEF_M) : near * STEEP_DISTANCE_SHARE - z;
            if (score < best.score) best = {score, p, z};
        }
    return best;
}

// "Cliff-Rear" gives a steep site and the view "rear". Plain "cliff" stays whole as the view name
// and so ends up as the side view.
DemoRequest demo_request(std::string_view value) {
    const std::string lower = ascii_lower(value);
    DemoRequest r;
    r.cliff = lower.size() > 4 && lower.starts_with("cliff");
    r.stand = lower == "stand";
    r.view = lower.starts_with("cliff-") ? lower.substr(6) : lower;
    return r;
}

DemoUnit stage_demo_unit(Simulation& world, const DVec3& focus, const DemoRequest& request) {
    SiteSearch site;
    if (world.terrain && request.cliff) {
        // Searches from coarse to fine, each pass centred on the last winner. The first reaches
        // 100 km each way in 2500 m steps, the second 2560 m in 80 m steps, the third 128 m in 4 m
        // steps. Each reach exceeds the step before it, so no gap is left around a winner; keep
        // that when changing the numbers.
        site = search_site(*world.terrain, focus, 40, 2500.0, SiteMode::Steep);
        site = search_site(*world.terrain, site.point, 32, 80.0, SiteMode::Steep);
        site = search_site(*world.terrain, site.point, 32, 4.0, SiteMode::Steep);
    } else if (world.terrain) {
        site = search_site(*world.terrain, focus, 8, 7.0, SiteMode::Gentle);
    } else {
        site.point = focus;
    }
    UnitColumns& u = world.units;
    // Earlier units are marked dead in place, not removed, so the columns keep their length and
    // indices stay valid.
    for (size_t i = 0; i < u.size(); ++i) {
        u.state[i] = UNIT_DEAD;
        u.health[i] = 0.0f;
    }
    world.apply(std::vector<Command>{cmd::DebugSpawn{site.point, 1, 0}});
    // Relies on the spawn having added its unit at the end of the columns; the index must
    // therefore be read after apply and before anything else spawns.
    const auto unit = static_cast<uint32_t>(u.size() - 1);
    const DVec3 position = u.normal[unit];
    const DVec3 east = ground_tangents(position).east;
    u.heading[unit] = east;
    if (!request.cliff) {
        if (request.stand) {
            world.apply(std::vector<Command>{cmd::ClearSelection{}});
        } else {
            // Position and east are perpendicular unit vectors, so this point on their great
            // circle already has length 1. The move acts on the selection, so selecting comes
            // first and clearing last.
            const double a = DEMO_WALK_M / R;
            const DVec3 target = std::cos(a) * position + std::sin(a) * east;
            world.apply(std::vector<Command>{cmd::Select{{unit}, false}, cmd::Move{target}, cmd::ClearSelection{}});
        }
    }
    return {unit, site.relief, request.view};
}

std::string demo_camera(Camera& camera, const Simulation& world, const DemoUnit& demo) {
    const DVec3 position = world.units.normal[demo.unit];
    const DVec3 facing = tangent_facing(position, world.units.heading[demo.unit]);
    // For a unit standing upright this is its right-hand side.
    const DVec3 side = glm::normalize(glm::cross(facing, position));
    const ViewPlacement v = view_placement(demo.view, facing, side);
    const double a = v.distance_m / R;
    const DVec3 q = glm::normalize(std::cos(a) * position + std::sin(a) * v.direction);
    const double g = shot_unit_scenes_ground(world, position);
    // The eye height counts from the ground under the eye, not under the unit, so that on a slope
    // the camera keeps its height above the terrain. The target is 0.58 m above the unit's own
    // ground.
    const DVec3 eye = q * (R + shot_unit_scenes_ground(world, q) + v.eye_height_m);
    const DVec3 target = position * (R + g + 0.58);
    camera.mode = PoseMode{eye, target, position, DEMO_FOV};
    camera.ground = g;
    camera.focus = position;
    return fmt::format("TESSDEMO view={} unit={} перепад_стоп={:.3f} м ground={:.2f} м", demo.view, demo.unit,
                       demo.relief, g);
}

std::vector<uint32_t> player_units(const Simulation& world, size_t limit) {
    std::vector<uint32_t> ids;
    for (size_t i = 0; i < world.units.size() && ids.size() < limit; ++i)
        if (world.units.faction[i] == 0) ids.push_back(static_cast<uint32_t>(i));
    return ids;
}

std::optional<DVec3> centroid(const Simulation& world, const std::vector<uint32_t>& ids) {
    if (ids.empty()) return std::nullopt;
    DVec3 sum{0.0};
    for (const uint32_t i : ids) sum += world.units.normal[i];
    const double len = glm::length(sum);
    // Directions that cancel out, such as two opposite ones, have no centre. The negated test also
    // rejects a NaN length.
    if (!(len > 0.0)) return std::nullopt;
    return sum / len;
}

namespace {

// Leaves out dead units so that they don't pull the camera away from the living. With none alive
// there is no centre, and both callers then keep the focus they had.
std::optional<DVec3> live_player_centre(const Simulation& world) {
    std::vector<uint32_t> live;
    for (const uint32_t i : player_units(world))
        if (world.units.live(i)) live.push_back(i);
    return centroid(world, live);
}

}  // namespace

void order_group_walk(Simulation& world) {
    const std::vector<uint32_t> ids = player_units(world);
    world.apply(std::vector<Command>{cmd::Select{ids, false}});
    // With no player unit nothing is selected and nothing walks.
    if (const auto c = centroid(world, ids))
        world.apply(std::vector<Command>{cmd::Move{moved_along(*c, ground_tangents(*c).east, GROUP_WALK_M)}});
}

void group_walk_camera(Camera& camera, const Simulation& world, std::optional<double> alt) {
    if (const auto m = live_player_centre(world))
        camera.focus = moved_along(*m, ground_tangents(*m).north, GROUP_CAMERA_NORTH_M);
    camera.distance = camera.target_distance = alt.value_or(GROUP_CAMERA_M);
}

void run_trajectory_test(Simulation& world, Camera& camera, std::optional<double> far_deg, std::optional<double> alt) {
    const std::vector<uint32_t> ids = player_units(world, TRAJECTORY_UNITS);
    world.apply(std::vector<Command>{cmd::Select{ids, false}});
    const std::optional<DVec3> c = centroid(world, ids);
    std::optional<DVec3> target;
    if (c) {
        const DVec3 e = ground_tangents(*c).east;
        if (far_deg) {
            const double theta = *far_deg * 3.14159265358979323846 / 180.0;
            // Cosine and sine keep the angle exact for large values: 90 degrees lands on e itself.
            // The short step below can simply be added along the tangent and normalised.
            target = glm::normalize(std::cos(theta) * *c + std::sin(theta) * e);
        } else {
            target = glm::normalize(*c + TRAJECTORY_STEP * e);
        }
        world.apply(std::vector<Command>{cmd::Move{*target}});
    }
    for (uint32_t i = 0; i < TRAJECTORY_TICKS; ++i) world.step(SHOT_UNIT_SCENES_SHOT_TICK_DT);
    // The centre is measured after the ticks, over all live player units and not just those
    // ordered. Without a target or a survivor the camera stays untouched, distance included.
    // Normalising the sum of two directions gives the point halfway between them.
    if (const auto m = live_player_centre(world); m && target) {
        camera.focus = far_deg ? *m : glm::normalize(*target + *m);
        camera.distance = camera.target_distance = alt.value_or(TRAJECTORY_CAMERA_M);
    }
}

}  // namespace vesk::app
