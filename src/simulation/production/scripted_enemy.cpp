// The scripted enemy's two phases: the script (factory trigger and base growth) and the
// waves (spawning up to the cap, the strike point, the gathering and attack phases).

#include "simulation/production/scripted_enemy.h"

#include <optional>

#include "core/log.h"
#include "core/numeric.h"
#include "simulation/production/power.h"
#include "simulation/simulation.h"
#include "simulation/snapshot.h"
#include "world/building_frame.h"

namespace vesk {
namespace simulation {
namespace {

// The first finished side-1 unit factory, in building order.
std::optional<size_t> first_enemy_factory(const std::vector<Building>& buildings) {
    for (size_t i = 0; i < buildings.size(); i++) {
        const Building& b = buildings[i];
        if (side_index(b.faction) == 1 && b.kind == BuildingKind::TessFactory && b.state.is_operational()) return i;
    }
    return std::nullopt;
}

// A new side-1 site of the kind at (a, b) metres from the enemy base.
Building enemy_site(const DVec3& base, BuildingKind kind, double a_m, double b_m, bool face_north) {
    const TangentBasis basis = tangent_basis(base);
    const DVec3 at = offset_on_sphere(base, basis.east, basis.north, a_m / R, b_m / R);
    Building b = Building::create(kind, at, face_north ? basis.north : basis.east, BuildingState::construction(0.0f));
    b.faction = 1;
    b.carriers = 0;
    return b;
}

}  // namespace
}  // namespace simulation

void Simulation::run_enemy_script() {
    if (enemy_trigger_done == 0) {
        if (const auto factory = simulation::first_enemy_factory(buildings)) {
            const GateRally gr = building_frame(buildings[*factory]);
            enemy_ai_on = 1;
            declare_war(1, "явно включён скриптовый противник");
            enemy_gate = normalize(gr.gate);
            enemy_rally = normalize(gr.rally);
            enemy_base = normalize(enemy_base);
            enemy_next_spawn_tick = sat_add(tick, simulation::ENEMY_FIRST_SPAWN_DELAY);
            enemy_trigger_done = 1;
            log::target("vesk::simulation").info("ВРАГ: фабрика готова — ИИ-командир включён (в sim, тик {})", tick);
        }
    }

    if (wave_state == 0 && tick >= simulation::ENEMY_WAREHOUSE_TICK) {
        wave_state = 1;
        add_building(simulation::enemy_site(enemy_base, BuildingKind::Warehouse, -30.0, 22.0, false));
    } else if (wave_state == 1 && tick >= simulation::ENEMY_SECOND_FACTORY_TICK) {
        wave_state = 2;
        add_building(simulation::enemy_site(enemy_base, BuildingKind::TessFactory, 30.0, 20.0, true));
    }
}

void Simulation::run_enemy_waves() {
    uint64_t alive = 0;
    for (size_t u = 0; u < units.size(); u++) {
        if (units.faction[u] == 1 && units.live(u)) alive++;
    }
    const uint32_t cap = simulation::enemy_wave_cap(tick, 1);

    if (alive < cap && tick >= enemy_next_spawn_tick) {
        spawn_unit(enemy_gate, enemy_rally, 1, simulation::ENEMY_SPAWN_SCATTER_M);
        const uint64_t pause =
            alive < simulation::ENEMY_FEW_ALIVE ? simulation::ENEMY_SPAWN_QUICK : simulation::ENEMY_SPAWN_SLOW;
        enemy_next_spawn_tick = sat_add(tick, pause);
    }

    if (tick % simulation::ENEMY_STRIKE_REFRESH == 0) {
        DVec3 sum(0.0, 0.0, 0.0);
        bool any = false;
        for (size_t u = 0; u < units.size(); u++) {
            if (units.faction[u] != 0 || !units.live(u)) continue;
            sum += units.normal[u];
            any = true;
        }
        // Units spread evenly round the planet sum to nothing; the base is the only sound aim then.
        enemy_strike_point = any ? try_normalize(sum).value_or(enemy_base) : enemy_base;
    }

    const bool attack = tick % simulation::ENEMY_WAVE_CYCLE >= simulation::ENEMY_ATTACK_FROM;
    if (attack != (enemy_attack_phase != 0)) {
        enemy_attack_phase = attack ? 1 : 0;
        log::target("vesk::simulation")
            .info("ВРАГ: {} (живых {}, потолок {}, тик {})", attack ? "ВОЛНА АТАКИ на игрока" : "отбой — сбор у базы",
                  alive, cap, tick);
    }
    home_sites[1] = attack ? enemy_strike_point : enemy_base;
}

}  // namespace vesk
