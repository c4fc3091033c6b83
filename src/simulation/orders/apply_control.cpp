// Arms of the match and enemy switches, resource grants, the AI look camera, debug spawning
// and the avatar (first-person control of one unit); Simulation::debug_spawn.

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "core/log.h"
#include "core/numeric.h"
#include "simulation/orders/apply_arms.h"
#include "simulation/simulation.h"

namespace vesk {

namespace {

inline constexpr uint32_t DEBUG_SPAWN_MAX = 4096;
inline constexpr double SPIRAL_REACH = 7.670747897920047e-5;  // rad (260 m)
inline constexpr double APPLY_CONTROL_GOLDEN_ANGLE = 2.399963229728653;     // rad
// Place x lies sqrt(x) * 3.2 m from the centre, which keeps the density even. A full batch of 4096
// on empty ground stays within 204.8 m, inside SPIRAL_REACH, so a following call counts those
// units if they have not moved away.
inline constexpr double SPIRAL_STEP_M = 3.2;

}  // namespace

// Places units around the centre on a golden-angle spiral. A count above DEBUG_SPAWN_MAX is cut to
// it, and label serves only the log line.
void Simulation::debug_spawn(const DVec3& centre, uint32_t count, uint8_t faction, std::string_view label) {
    const DVec3 c = normalize(centre);
    const uint32_t n = std::min(count, DEBUG_SPAWN_MAX);
    // Units already standing here take the first places of the spiral.
    uint64_t x = 0;
    for (size_t u = 0; u < units.size(); u++) {
        if (units.live(u) && ground_angle(units.normal[u], c) < SPIRAL_REACH) x++;
    }
    const uint64_t first = x;
    const TangentBasis cb = tangent_basis(c);
    const uint8_t side = faction != 0 ? 1 : 0;
    units.reserve(units.size() + n);
    for (uint32_t i = 0; i < n; i++, x++) {
        // With 25 units already here, the first new one gets x = 25 and stands 16 m out; on empty
        // ground x = 0 is the centre itself.
        const double xf = static_cast<double>(x);
        const double a = xf * APPLY_CONTROL_GOLDEN_ANGLE;
        const double r = std::sqrt(xf) * SPIRAL_STEP_M;
        const DVec3 p = offset_on_sphere(c, cb.east, cb.north, r * std::cos(a) / R, r * std::sin(a) / R);
        spawn_unit(p, p, side, 0.0);
    }
    log::target("vesk::simulation")
        .info("{}: +{} тессарин у центра (спираль с {}), всего {} (тик {})", label, n, first, units.size(), tick);
}

namespace simulation {

namespace {

int8_t sign_of(int8_t v) { return static_cast<int8_t>((v > 0) - (v < 0)); }

// Grants may be negative but never push a stock past the float range.
float add_stock(float stock, float amount) { return std::clamp(stock + amount, -F32_MAX, F32_MAX); }

}  // namespace

// Switching off also stores the three points and sets the next spawn tick 90 ahead; only switching
// on declares war.
void apply_arm(Simulation& sim, const cmd::SetEnemyAi& c) {
    sim.enemy_ai_on = c.enabled ? 1 : 0;
    if (c.enabled) sim.declare_war(1, "команда SetEnemyAi");
    sim.enemy_gate = normalize(c.gate);
    sim.enemy_rally = normalize(c.rally);
    sim.enemy_base = normalize(c.base);
    sim.enemy_next_spawn_tick = sat_add(sim.tick, uint64_t{90});
}

void apply_arm(Simulation& sim, const cmd::SetMatchMode& c) {
    sim.match_mode = c.on ? 1 : 0;
    log::target("vesk::simulation").info("BUS SetMatchMode: симметричный матч = {} (тик {})", c.on, sim.tick);
}

// A negative amount can take a stock below zero, as only the float range bounds it.
void apply_arm(Simulation& sim, const cmd::GrantResources& c) {
    Resources& r = sim.factions[side_index(c.faction)].resources;
    r.metal = add_stock(r.metal, c.metal);
    r.regolith = add_stock(r.regolith, c.regolith);
    r.water = add_stock(r.water, c.water);
}

// Sets a goal for the camera and clears settled_since_tick, so an earlier settling does not count
// for the new view. Altitude is held between 15 m and 24,000 km.
void apply_arm(Simulation& sim, const cmd::AiCameraLook& c) {
    const size_t s = side_index(c.faction);
    AiLookCamera& cam = sim.ai_cameras[s];
    cam.target = normalize(c.focus);
    cam.target_altitude_m = std::clamp(c.altitude_m, 15.0, 24'000'000.0);
    cam.settled_since_tick.reset();
    sim.ai_look_commanded[s] = 1;
}

void apply_arm(Simulation& sim, const cmd::DebugSpawn& c) { sim.debug_spawn(c.center, c.count, c.faction, "BUS DebugSpawn"); }

void apply_arm(Simulation& sim, const cmd::AvatarCtl& c) {
    UnitColumns& u = sim.units;
    const size_t id = c.id;
    if (id >= u.size() || !u.live(id)) return;
    // Only the first command of a takeover strips the task, move order, targets and group; later
    // ones just steer, so repeated input does not reset the pitch.
    if (u.avatar[id] == 0) {
        u.avatar[id] = 1;
        sim.clear_unit_task(id);
        u.has_move[id] = 0;
        u.attack_unit[id] = -1;
        u.attack_building[id] = -1;
        u.group[id] = 0;
        u.shot_target[id] = -1;
        u.state[id] = UNIT_IDLE;
        u.avatar_pitch[id] = 0.0f;
    }
    u.avatar_fwd[id] = sign_of(c.fwd);
    u.avatar_strafe[id] = sign_of(c.strafe);
    if (c.turn != 0.0f) {
        const double turn = c.turn;
        const DVec3& n = u.normal[id];
        const DVec3 h = u.heading[id];
        // Rotates the heading about the surface normal. The heading is taken as perpendicular to
        // the normal, so two terms suffice: a turn of pi/2 gives cross(n, h), to the left seen
        // from above. normalize keeps rounding from building up over many turns.
        u.heading[id] = normalize(std::cos(turn) * h + std::sin(turn) * glm::cross(n, h));
    }
    // Steps add up to a limit of 1.4 rad, about 80 degrees: 1.3 plus 0.3 stays at 1.4.
    if (c.pitch != 0.0f) u.avatar_pitch[id] = std::clamp(u.avatar_pitch[id] + c.pitch, -1.4f, 1.4f);
}

void apply_arm(Simulation& sim, const cmd::AvatarFire& c) {
    UnitColumns& u = sim.units;
    const size_t id = c.id;
    if (id >= u.size() || !u.live(id) || u.avatar[id] == 0) return;
    u.avatar_fire[id] = 1;
    sim.declare_war(u.faction[id], "выстрел аватара");
}

void apply_arm(Simulation& sim, const cmd::AvatarRelease& c) {
    UnitColumns& u = sim.units;
    const size_t id = c.id;
    // No live test here: a dead unit loses its avatar flags too, and only the state change is kept
    // for live ones. The pitch stays until the next takeover zeroes it.
    if (id >= u.size() || u.avatar[id] == 0) return;
    u.avatar[id] = 0;
    u.avatar_fwd[id] = 0;
    u.avatar_strafe[id] = 0;
    u.avatar_fire[id] = 0;
    if (u.live(id)) u.state[id] = UNIT_IDLE;
}

}  // namespace simulation
}  // namespace vesk
