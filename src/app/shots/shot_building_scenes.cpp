/*
 * Stages close-up views on a simulation and aims the camera at them: a gate with a unit by its
 * ramp, a laser fight, a single building and the nearest deposit. Small parsers turn switch text
 * into kinds, states and numbers, falling back to defaults instead of failing. The staging
 * functions then change the world or camera in place and return a line of text for the caller to
 * print. Positions are unit vectors from the planet's centre, so metres along the ground are
 * divided by R before they are added to a direction.
 */
#include "app/shots/shot_building_scenes.h"

#include <cmath>
#include <limits>
#include <utility>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "app/shots/shot_switches.h"
#include "app/world_start/world_config.h"
#include "command/command.h"
#include "core/number_text.h"
#include "core/numeric.h"
#include "geo/sphere.h"
#include "simulation/simulation.h"
#include "simulation/snapshot.h"
#include "world/kind_scales.h"

namespace vesk::app {
namespace {

constexpr float SHOT_BUILDING_SCENES_SHOT_TICK_DT = 1.0f / 30.0f;
constexpr double GATE_EYE_FORWARD_M = 2.0;
constexpr double GATE_EYE_HEIGHT_M = 2.4;
constexpr double GATE_LOOK_HEIGHT_M = 1.0;
constexpr double BSHOT_EYE_HEIGHT_M = 1.8;
constexpr double BSHOT_LOOK_HEIGHT_M = 2.5;

// Height above the radius R; without terrain the bare sphere is used.
double ground(const Simulation& world, const DVec3& p) { return world.terrain ? world.terrain->height_at(p) : 0.0; }

std::optional<double> parse_text(const std::optional<std::string>& value) {
    return value ? parse_finite(*value) : std::nullopt;
}

std::string_view trim_ascii(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Returns at least one piece, even for empty text, which is what lets building_shot read the first
// piece unchecked. "CEX, Side" becomes "cex" and "side".
std::vector<std::string> pieces_of(std::string_view value) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        const size_t comma = value.find(',', start);
        out.push_back(ascii_lower(trim_ascii(
            value.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start))));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return out;
}

BuildingKind shot_kind(std::string_view word) {
    static constexpr std::pair<std::string_view, BuildingKind> KINDS[] = {
        {"cex", BuildingKind::Fabricator},        {"pad", BuildingKind::LandingPad},
        {"co2", BuildingKind::Compressor},        {"h2o", BuildingKind::Electrolyzer},
        {"ch4", BuildingKind::Sabatier},          {"fuel", BuildingKind::FuelPlant},
        {"reactor", BuildingKind::Reactor},       {"factory", BuildingKind::TessFactory},
        {"workshop", BuildingKind::Fabricator},   {"sabatier", BuildingKind::Sabatier},
        {"extractor", BuildingKind::Extractor},   {"warehouse", BuildingKind::Warehouse},
        {"fuelplant", BuildingKind::FuelPlant},   {"compressor", BuildingKind::Compressor},
        {"electrolyzer", BuildingKind::Electrolyzer},
    };
    for (const auto& [name, kind] : KINDS)
        if (word == name) return kind;
    // An unknown or empty word selects the main base, so a mistyped kind still gives a picture.
    return BuildingKind::MainBase;
}

// h made tangent at n; east of the basis when it points along n.
DVec3 tangent_heading(const DVec3& n, const DVec3& h) {
    // Subtracting the part of h along n leaves the part lying in the ground plane. If almost
    // nothing is left, dividing by its length would blow up, so east stands in.
    const DVec3 t = h - glm::dot(h, n) * n;
    const double len = glm::length(t);
    return len > 1e-12 ? t / len : tangent_basis(n).east;
}

void shot_building_scenes_set_pose(Camera& camera, const DVec3& eye, const DVec3& target, const DVec3& up) {
    camera.mode = PoseMode{eye, target, up, WIDE_FOV};
}

}  // namespace

BuildingKind gate_kind(const std::optional<std::string>& value) {
    if (value == "hq") return BuildingKind::MainBase;
    if (value == "factory") return BuildingKind::TessFactory;
    if (value == "workshop") return BuildingKind::Fabricator;
    return BuildingKind::Warehouse;
}

// Finds the point out_m metres beyond the kind's first ramp and the heading that looks back at the
// building; none for a kind without ramps.
std::optional<RampSpot> ramp_spot(BuildingKind kind, const DVec3& n, const DVec3& h, double out_m) {
    const auto [gate_ramps, gate_count] = ramps(kind);
    if (gate_count == 0) return std::nullopt;
    const DVec3 s = glm::normalize(glm::cross(h, n));
    const double k = horizontal_kind_scale(kind);
    const double gx = gate_ramps[0].x, gz = gate_ramps[0].z;
    // The sign pushes the point away from the building on whichever side the ramp lies. With gz =
    // -5, k = 2 and out_m = 10, forward is -10 - 10 = -20 m, and the facing is +h, back towards
    // the centre.
    const double sign = gz >= 0.0 ? 1.0 : -1.0;
    const double forward = out_m * sign + gz * k, sideways = gx * k;
    return RampSpot{glm::normalize(n + (sideways / R) * s + (forward / R) * h), -sign * h};
}

std::string gate_view(Simulation& world, Camera& camera, BuildingKind kind, const std::optional<std::string>& onramp,
                      const std::optional<std::string>& side_text) {
    const std::string_view name = debug_name(kind);
    const WorldSnapshot snap = world.snapshot();
    const SnapshotBuilding* building = nullptr;
    for (const SnapshotBuilding& b : snap.buildings)
        if (b.kind == kind) {
            building = &b;
            break;
        }
    // Returns before anything is changed, so the camera and the units stay as they were.
    if (!building || !world.terrain) return fmt::format("GATEFP: здание {} в сейве НЕ найдено", name);

    const DVec3 n = building->normal;
    const DVec3 h = tangent_heading(n, building->heading);
    const DVec3 s = glm::normalize(glm::cross(h, n));
    std::optional<uint32_t> hero;
    // Picks the closest faction 0 unit within HERO_RANGE_M of the building; the strict comparison
    // keeps the earlier one on a tie.
    double hero_m = std::numeric_limits<double>::max();
    UnitColumns& u = world.units;
    for (size_t i = 0; i < u.size(); ++i) {
        if (u.faction[i] != 0) continue;
        const double d = ground_distance_m(u.normal[i], n);
        if (d <= HERO_RANGE_M && d < hero_m) {
            hero = static_cast<uint32_t>(i);
            hero_m = d;
        }
    }
    if (onramp && hero) {
        // Setting the switch is enough to move the unit: text that is not a number means the
        // default distance.
        if (const auto spot = ramp_spot(kind, n, h, parse_finite(*onramp).value_or(GATE_RAMP_DEFAULT_M))) {
            u.normal[*hero] = spot->position;
            u.heading[*hero] = spot->facing;
            // The position was written straight into the columns, so a few ticks let the
            // simulation respond to it before the view is set up.
            for (uint32_t i = 0; i < GATE_PLACE_TICKS; ++i) world.step(SHOT_BUILDING_SCENES_SHOT_TICK_DT);
        }
    }
    // Read again after those ticks, because the unit may have moved. Without a unit the view
    // centres on the building itself.
    const DVec3 g = hero ? u.normal[*hero] : n;
    const double w = parse_text(side_text).value_or(GATE_SIDE_DEFAULT_M);
    // The eye stands w metres to the side of the subject and 2 m along the building's heading. Its
    // height comes from the terrain under the eye, not under the subject, so a slope does not bury
    // it.
    const DVec3 q = glm::normalize(g + (w / R) * s + (GATE_EYE_FORWARD_M / R) * h);
    shot_building_scenes_set_pose(camera, q * (ground(world, q) + R + GATE_EYE_HEIGHT_M), g * (ground(world, g) + R + GATE_LOOK_HEIGHT_M),
             n);
    // The distance was measured before any move to the ramp; -1.0 means no unit was in range.
    return fmt::format("GATEFP: {} найден; герой-тессарина в {:.1f} м от здания", name, hero ? hero_m : -1.0);
}

std::string laser_demo(Simulation& world, Camera& camera) {
    const WorldSnapshot before = world.snapshot();
    const DVec3 p = moved_along(camera.focus, ground_tangents(camera.focus).east, LASER_ENEMY_EAST_M);
    world.apply(std::vector<Command>{cmd::SetEnemyAi{p, p, p, true}});
    // Stops at the first tick with a fire pair, so the beams are still in the world when it is
    // drawn. If none appears, the wait ends after LASER_WAIT_TICKS.
    for (uint32_t i = 0; i < LASER_WAIT_TICKS; ++i) {
        world.step(SHOT_BUILDING_SCENES_SHOT_TICK_DT);
        if (!world.snapshot().fire_pairs.empty()) break;
    }
    const WorldSnapshot after = world.snapshot();
    size_t enemies = 0;
    for (size_t i = 0; i < after.faction.size(); ++i)
        if (after.faction[i] == 1 && after.state[i] != UNIT_DEAD) ++enemies;
    camera.distance = camera.target_distance = LASER_CAMERA_M;
    return fmt::format("LASERDEMO: тик {}→{} юнитов {}→{} врагов={} лучей={}", before.tick, after.tick,
                       before.normal.size(), after.normal.size(), enemies, after.fire_pairs.size());
}

// "reactor,side,90,40" is a side view from azimuth 90 at 40 m, and "reactor,top,300" a top view
// from 300 m. A second piece other than "side" means top, so "reactor,300" uses the default
// altitude: the number is read from the third piece.
BuildingShot building_shot(std::string_view value) {
    const std::vector<std::string> pieces = pieces_of(value);
    BuildingShot shot;
    shot.kind = shot_kind(pieces[0]);
    shot.side = pieces.size() >= 2 && pieces[1] == "side";
    const auto number = [&](size_t i) { return i < pieces.size() ? parse_finite(pieces[i]) : std::nullopt; };
    if (shot.side) {
        shot.azimuth_deg = number(2).value_or(0.0);
        // Left empty when not given; stage_building_shot then derives the distance from the kind's
        // radius.
        shot.distance_m = number(3);
    } else {
        shot.altitude_m = number(2).value_or(BSHOT_TOP_DEFAULT_M);
    }
    return shot;
}

BuildingState building_shot_state(const std::optional<std::string>& progress) {
    // "0.4" is a building site at 0.4 and "-2" one at 0. "1" or more, NaN, unreadable text and a
    // missing value all give an operational building.
    if (progress)
        if (const auto v = number_text::parse_f32(*progress); v && *v < 1.0f)
            return BuildingState::construction(std::max(*v, 0.0f));
    return BuildingState::operational();
}

uint8_t building_shot_faction(const std::optional<std::string>& value) {
    return value ? parse_u8(*value).value_or(0) : 0;
}

std::string stage_building_shot(Simulation& world, Camera& camera, const BuildingShot& shot, BuildingState state,
                                uint8_t faction) {
    const DVec3 f = camera.focus;
    const GroundTangents t = ground_tangents(f);
    Building b = Building::create(shot.kind, f, t.north, state);
    b.faction = faction;
    world.buildings.push_back(b);
    // Damage is kept in a list parallel to the buildings, so both must grow together. The derived
    // data is refreshed after that because the building was added directly, not by a command.
    world.building_damage.push_back(0.0f);
    world.refresh_derived();
    world.reset_economy_defaults();
    const std::string_view name = debug_name(shot.kind);
    if (!shot.side) {
        // An earlier view may have left a fixed pose, under which the altitude would not decide
        // the view.
        camera.mode = OrbitMode{};
        camera.distance = camera.target_distance = shot.altitude_m;
        return fmt::format("VESK_BSHOT: {} top alt={} м", name, shortest(shot.altitude_m));
    }
    const double a = shot.azimuth_deg / DEG_PER_RAD;
    const double d = shot.distance_m.value_or(spec(shot.kind).radius_m * BSHOT_SIDE_RADII);
    // Azimuth 0 looks from the north and 90 from the east.
    const DVec3 u = glm::normalize(t.north * std::cos(a) + t.east * std::sin(a));
    // A step of d metres along the great circle from f towards u. d / R is the angle, so the eye
    // stays on the sphere at any distance.
    const DVec3 q = glm::normalize(std::cos(d / R) * f + std::sin(d / R) * u);
    const double g = ground(world, f);
    shot_building_scenes_set_pose(camera, q * (ground(world, q) + R + BSHOT_EYE_HEIGHT_M), f * (g + R + BSHOT_LOOK_HEIGHT_M), f);
    camera.ground = g;
    return fmt::format("VESK_BSHOT: {} side az={}° dist={:.1f} м", name, shortest(shot.azimuth_deg), d);
}

// Unknown text gives no filter, so deposits of every kind are considered.
std::optional<DepositKind> deposit_filter(const std::optional<std::string>& value) {
    if (value == "ore") return DepositKind::Ore;
    if (value == "ice") return DepositKind::Ice;
    if (value == "regolith") return DepositKind::Regolith;
    return std::nullopt;
}

std::string aim_at_deposit(Camera& camera, const std::vector<Deposit>& deposits, std::optional<DepositKind> kind) {
    const Deposit* best = nullptr;
    double best_angle = std::numeric_limits<double>::max();
    for (const Deposit& d : deposits) {
        if (kind && d.kind != *kind) continue;
        const double angle = ground_angle(d.normal, camera.focus);
        if (angle < best_angle) {
            best = &d;
            best_angle = angle;
        }
    }
    // With no match the camera keeps its focus. The count covers the whole list, so it can be
    // above zero when the filter ruled everything out.
    if (!best) return fmt::format("VESK_DEPDBG: залежей в поле нет ({} всего)", deposits.size());
    camera.focus = best->normal;
    return fmt::format("VESK_DEPDBG: камера наведена на залежь {} (всего {} в поле)", debug_name(best->kind),
                       deposits.size());
}

}  // namespace vesk::app
