#pragma once
// The shot's walking-unit scenes on the in-process world: the single-unit demo
// (VESK_TESSDEMO) with its close camera, the group walk of every player unit (VESK_LEGS) and the
// trajectory test of the first 40 (VESK_TEST, VESK_TRAJFAR). They act by commands and ticks.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "camera/camera.h"
#include "geo/sphere.h"
#include "terrain/terrain.h"

namespace vesk {
struct Simulation;
}

namespace vesk::app {

inline constexpr double DEMO_WALK_M = 120.0;
inline constexpr double GROUP_WALK_M = 400.0;
inline constexpr double GROUP_CAMERA_NORTH_M = 10.0;
inline constexpr double GROUP_CAMERA_M = 7.0;
inline constexpr size_t TRAJECTORY_UNITS = 40;
inline constexpr uint32_t TRAJECTORY_TICKS = 160;
inline constexpr double TRAJECTORY_STEP = 0.00006490632836701578;  // 220 m as an angle
inline constexpr double TRAJECTORY_CAMERA_M = 520.0;
inline constexpr float DEMO_FOV = 0.7679449f;

// A patch of ground of a wanted roughness: gentle looks for a relief of about 0.35 m over a
// 0.7 m square, steep for the largest; both prefer candidates near the centre.
enum class SiteMode : uint8_t { Gentle, Steep };
struct SiteSearch {
    double score = 0.0;
    DVec3 point{0.0, 1.0, 0.0};
    double relief = 0.0;
};
// The highest minus the lowest of four heights 0.36 m east or west and 0.34 m north or south.
double patch_relief(const Terrain& terrain, const DVec3& p);
// Candidates on a (2k + 1)² grid of `step` metres around the centre, i from −k (outer) and j
// from −k (inner); a strictly lower score replaces the best.
SiteSearch search_site(const Terrain& terrain, const DVec3& centre, int k, double step_m, SiteMode mode);

// What the demo's value asks for, lower-cased: a steep site ("cliff…"), standing still (only
// the exact word "stand") and the view name (after an optional "cliff-").
struct DemoRequest {
    bool cliff = false;
    bool stand = false;
    std::string view;
};
DemoRequest demo_request(std::string_view value);

struct DemoUnit {
    uint32_t unit = 0;
    double relief = 0.0;
    std::string view;
};
// Clears the scene, spawns one player unit on the site found around the focus, faces it east
// and, unless it stands or is on a cliff, sends it 120 m east.
DemoUnit stage_demo_unit(Simulation& world, const DVec3& focus, const DemoRequest& request);
// The close camera on the demo unit, and its "TESSDEMO view=…" line.
std::string demo_camera(Camera& camera, const Simulation& world, const DemoUnit& demo);

// Player units (faction 0) in index order, the live and dead alike; at most `limit`.
std::vector<uint32_t> player_units(const Simulation& world, size_t limit = SIZE_MAX);
// normalise(sum of positions); none for no unit.
std::optional<DVec3> centroid(const Simulation& world, const std::vector<uint32_t>& ids);

// Every player unit selected and sent 400 m east of their centre.
void order_group_walk(Simulation& world);
// The close camera over the live player units: 10 m north of their centre, 7 m away (or `alt`).
void group_walk_camera(Camera& camera, const Simulation& world, std::optional<double> alt);

// The first 40 player units sent 220 m east (or by `far_deg` degrees), 160 ticks run, then the
// camera halfway between the group and its target (on the group with `far_deg`), 520 m away
// (or `alt`).
void run_trajectory_test(Simulation& world, Camera& camera, std::optional<double> far_deg, std::optional<double> alt);

}  // namespace vesk::app
