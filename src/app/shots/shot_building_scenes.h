#pragma once
// The shot's scenes around buildings and deposits on the in-process world: the person-height
// view beside a building's gate (VESK_GATEFP), the laser demo (VESK_LASERDEMO), a building of any
// kind placed at the focus and framed (VESK_BSHOT) and the camera on the nearest deposit
// (VESK_DEPDBG). Each returns its diagnostic line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "camera/camera.h"
#include "world/records.h"

namespace vesk {
struct Simulation;
}

namespace vesk::app {

inline constexpr double HERO_RANGE_M = 60.0;
inline constexpr double GATE_RAMP_DEFAULT_M = 3.0;
inline constexpr double GATE_SIDE_DEFAULT_M = 8.0;
inline constexpr uint32_t GATE_PLACE_TICKS = 3;
inline constexpr float WIDE_FOV = 0.87266463f;
inline constexpr uint32_t LASER_WAIT_TICKS = 600;
inline constexpr double LASER_ENEMY_EAST_M = 14.0;
inline constexpr double LASER_CAMERA_M = 55.0;
inline constexpr double BSHOT_TOP_DEFAULT_M = 60.0;
inline constexpr double BSHOT_SIDE_RADII = 2.6;

// VESK_GATEKIND, exact: "hq" MainBase, "factory" TessFactory, "workshop" Fabricator, else Warehouse.
BuildingKind gate_kind(const std::optional<std::string>& value);
// Where a unit stands `out_m` metres out on the kind's first gate of a building at n facing h
// (both unit vectors), facing the building; none for a kind without gates.
struct RampSpot {
    DVec3 position;
    DVec3 facing;
};
std::optional<RampSpot> ramp_spot(BuildingKind kind, const DVec3& n, const DVec3& h, double out_m);

// The gate view on the first building of the kind: beside the nearest player unit within 60 m
// (placed on the ramp `onramp` metres out when asked), or beside the building itself.
std::string gate_view(Simulation& world, Camera& camera, BuildingKind kind, const std::optional<std::string>& onramp,
                      const std::optional<std::string>& side);

// Wakes the enemy commander 14 m east of the focus and ticks until the first beam (at most 600).
std::string laser_demo(Simulation& world, Camera& camera);

// The building shot's value: kind, then "side" with azimuth and distance, or a top view with
// its altitude as the third piece.
struct BuildingShot {
    BuildingKind kind = BuildingKind::MainBase;
    bool side = false;
    double azimuth_deg = 0.0;
    std::optional<double> distance_m;
    double altitude_m = BSHOT_TOP_DEFAULT_M;
};
BuildingShot building_shot(std::string_view value);
// Below 1.0 a construction at max(value, 0); otherwise operational.
BuildingState building_shot_state(const std::optional<std::string>& progress);
uint8_t building_shot_faction(const std::optional<std::string>& value);
// Places the building at the focus, facing north, and frames it.
std::string stage_building_shot(Simulation& world, Camera& camera, const BuildingShot& shot, BuildingState state,
                                uint8_t faction);

// VESK_DEPKIND, exact: "ore", "ice" or "regolith"; none for any kind.
std::optional<DepositKind> deposit_filter(const std::optional<std::string>& value);
// The focus moved onto the nearest deposit of the kind; the camera stays when there is none.
std::string aim_at_deposit(Camera& camera, const std::vector<Deposit>& deposits, std::optional<DepositKind> kind);

}  // namespace vesk::app
