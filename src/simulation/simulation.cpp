// Simulation state and world creation: Simulation::create, adding a building,
// obstacles, the economy preset and the environment switches read at creation.

#include "simulation/simulation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "core/env.h"
#include "world/rng.h"

namespace vesk {
namespace {

constexpr double LANDING_OFFSET = 2.655258887741555e-5;       // 90 m
constexpr double INITIAL_SCATTER = 3.245316418350789e-5;      // 110 m
constexpr double WALL_RADIUS = 7.670747897920047e-6;          // 26 m
constexpr uint64_t LOCAL_RNG_XOR = 0x9e3779b97f4a7c15ULL;
constexpr float TWO_PI_F = 6.2831855f;

// c minus its component along p, normalised; the east of p's tangent basis when degenerate.
DVec3 face_toward(const DVec3& p, const DVec3& c) {
    const DVec3 g = c - glm::dot(c, p) * p;
    const double len = glm::length(g);
    if (len < 1e-12) return tangent_basis(p).east;
    return g / len;
}

}  // namespace

namespace simulation {

uint64_t match_limit_from_env() {
    return env::get_u64("VESK_MATCH_LIMIT").value_or(DEFAULT_MATCH_LIMIT_TICKS);
}

}  // namespace simulation

Simulation Simulation::create(uint64_t units_per_side, uint64_t seed, const glm::vec3& site) {
    Simulation sim;

    // 1-2. The landing direction and the two sides' landing sites.
    const DVec3 c = normalize(DVec3(site));
    const TangentBasis cb = tangent_basis(c);
    std::array<DVec3, 2> sites;
    if (units_per_side > 0) {
        sites[0] = normalize(c - LANDING_OFFSET * cb.east);
        sites[1] = normalize(c + LANDING_OFFSET * cb.east);
    } else {
        sites[0] = c;
        sites[1] = normalize(c + LANDING_OFFSET * cb.east);
    }

    // 3-4. Initial units from a local generator.
    uint64_t local = seed ^ LOCAL_RNG_XOR;
    sim.units.reserve(units_per_side == 0 ? 1 : static_cast<size_t>(2 * units_per_side));
    if (units_per_side == 0) {
        UnitRecord r;
        r.normal = c;
        r.heading = cb.north;
        sim.units.push(r);
    } else {
        for (size_t side = 0; side < 2; side++) {
            const DVec3& s = sites[side];
            const TangentBasis sb = tangent_basis(s);
            for (uint64_t k = 0; k < units_per_side; k++) {
                const float u1 = rng::next_f32(local);
                const float u2 = rng::next_f32(local);
                const double r = std::sqrt(static_cast<double>(u1)) * INITIAL_SCATTER;
                const double a = static_cast<double>(u2) * (2.0 * std::numbers::pi);
                UnitRecord rec;
                rec.normal = normalize(s + r * std::cos(a) * sb.east + r * std::sin(a) * sb.north);
                rec.heading = face_toward(rec.normal, c);
                rec.faction = static_cast<uint8_t>(side);
                sim.units.push(rec);
            }
        }
    }
    // Creation values that differ from a spawned unit's; the animation phases last.
    for (size_t i = 0; i < sim.units.size(); i++) {
        sim.units.state[i] = UNIT_IDLE;
        sim.units.has_move[i] = 0;
        sim.units.home_colony[i] = 0;
        sim.units.move_target[i] = DVec3(0.0, 0.0, 1.0);
        sim.units.group_target[i] = DVec3(0.0, 0.0, 1.0);
        sim.units.prev_normal[i] = DVec3(0.0, 0.0, 1.0);
        sim.units.exit_point[i] = DVec3(0.0, 0.0, 1.0);
        sim.units.unjam_anchor[i] = DVec3(0.0, 0.0, 1.0);
    }
    for (size_t i = 0; i < sim.units.size(); i++) {
        sim.units.anim_phase[i] = rng::next_f32(local) * TWO_PI_F;
    }

    // 5. The wall of obstacles between the two sides.
    if (units_per_side > 0) {
        for (int k = -2; k <= 2; k++) {
            const double off = static_cast<double>(k) * 40.0 / R;
            sim.pre_obstacles.push_back(Circle{normalize(c + off * cb.north), WALL_RADIUS});
        }
    }
    sim.obstacles = sim.pre_obstacles;

    // 6. One cluster grid over the landing area.
    sim.cluster_grids.emplace_back();
    sim.cluster_grids.back().reset(c, 600.0, 8.0);
    sim.neighbour_buffer.reserve(64);

    // 7. Flat terrain until the world start installs the real one.
    sim.terrain = std::make_shared<const Terrain>(Terrain::flat_terrain());

    // 8-9. Both sides' economies, cameras and the scripted enemy's points.
    for (size_t side = 0; side < 2; side++) {
        sim.factions[side] = FactionState::at_site(sites[side]);
        AiLookCamera& cam = sim.ai_cameras[side];
        cam.focus = sites[side];
        cam.target = sites[side];
        cam.altitude_m = 600.0;
        cam.target_altitude_m = 600.0;
        cam.settled_since_tick = 0;
        sim.home_sites[side] = sites[0];
    }
    sim.enemy_gate = sites[0];
    sim.enemy_rally = sites[0];
    sim.enemy_base = sites[0];
    sim.enemy_strike_point = sites[0];
    sim.enemy_next_spawn_tick = 0;

    // 10. Constants and flags are the member defaults; seed stays 0.
    sim.seed = 0;

    // 11-13. Switches and the world generator.
    sim.match_limit_ticks = simulation::match_limit_from_env();
    sim.no_flow = env::flag("VESK_NOFLOW") ? 1 : 0;
    sim.no_sync = env::flag("VESK_NOSYNC") ? 1 : 0;
    sim.rng_state = seed ^ WORLD_RNG_XOR;

    // 14. The port table (fallback ports at the home sites).
    sim.rebuild_ports();
    return sim;
}

void Simulation::add_building(const Building& b) {
    buildings.push_back(b);
    building_damage.push_back(0.0f);
    refresh_derived();
}

void Simulation::rebuild_obstacles() {
    pre_obstacles.clear();
    obstacles = command_obstacles;
    obstacles.insert(obstacles.end(), post_obstacles.begin(), post_obstacles.end());
    std::fill(units.contacts_built.begin(), units.contacts_built.end(), uint8_t{0});
}

void Simulation::reset_economy_defaults() {
    for (Building& b : buildings) b.powered = 1;
    for (size_t side = 0; side < 2; side++) {
        FactionState& f = factions[side];
        bool has_factory = false;
        for (const Building& b : buildings) {
            if (side_index(b.faction) == side && b.kind == BuildingKind::TessFactory) has_factory = true;
        }
        if (has_factory) {
            f.factory_queue = 5;
            f.factory_metal = 100.0f;
            f.tessarin_rate = 1.0f / 60.0f;
            f.factory_progress = 0.62f;
        }
        for (size_t i = 0; i < f.workshops.size(); i++) {
            if (i < f.workshop_regolith.size()) f.workshop_regolith[i] = 30.0f;
            else f.workshop_regolith.resize(i + 1, 30.0f);
            if (i < f.workshop_enabled.size()) f.workshop_enabled[i] = 1;
            if (i < f.workshop_cycle.size()) f.workshop_cycle[i] = 0.62f;
        }
    }
}

}  // namespace vesk
