#include "simulation/logistics/building_removal.h"

#include <cstdint>
#include <vector>

#include "simulation/logistics/job_kinds.h"
#include "simulation/simulation.h"
#include "world/units.h"

namespace vesk::simulation {

namespace {

constexpr uint8_t FIRST_ISRU_LOAD_KIND = 10;

bool always(const UnitColumns&, size_t) { return true; }

// job_target names a building only for the two ISRU legs; other kinds hold other indices.
bool isru_job(const UnitColumns& c, size_t u) {
    return c.job_kind[u] == JOB_ISRU_FETCH || c.job_kind[u] == JOB_ISRU_DELIVER;
}

void drop_attack(Simulation& sim, size_t u) { sim.units.attack_building[u] = -1; }

struct BuildingIndexColumn {
    std::vector<int32_t> UnitColumns::*column;
    bool (*names_building)(const UnitColumns&, size_t u);
    void (*cancel)(Simulation&, size_t u);
};

// Every unit column holding a building index.
constexpr BuildingIndexColumn BUILDING_INDEX_COLUMNS[] = {
    {&UnitColumns::attack_building, always, drop_attack},
    {&UnitColumns::isru_from, always, cancel_isru_route},
    {&UnitColumns::isru_to, always, cancel_isru_route},
    {&UnitColumns::job_target, isru_job, cancel_isru_route},
};

}  // namespace

void cancel_isru_route(Simulation& sim, size_t u) {
    UnitColumns& c = sim.units;
    c.isru_from[u] = -1;
    c.isru_to[u] = -1;
    c.isru_substance[u] = 0;
    // Job (0, -1): a changed job restarts the port visit.
    if (c.job_kind[u] != 0 || c.job_target[u] != -1) {
        c.job_kind[u] = 0;
        c.job_target[u] = -1;
        c.service[u] = 0;
        c.detour_port[u] = -1;
        c.phase[u] = 0;
    }
    if (c.load_kind[u] >= FIRST_ISRU_LOAD_KIND) {
        c.load[u] = 0.0f;
        c.load_kind[u] = 0;
    }
}

void renumber_building_indices(Simulation& sim, size_t removed) {
    UnitColumns& c = sim.units;
    const int64_t gone = static_cast<int64_t>(removed);
    const size_t n = c.size();
    for (size_t u = 0; u < n; u++) {
        // Cancels first, each at most once, so that a cancel clearing several columns of one
        // route is not run again for its other ends.
        void (*done[std::size(BUILDING_INDEX_COLUMNS)])(Simulation&, size_t) = {};
        size_t done_count = 0;
        for (const BuildingIndexColumn& col : BUILDING_INDEX_COLUMNS) {
            if (!col.names_building(c, u) || (c.*col.column)[u] != gone) continue;
            bool seen = false;
            for (size_t k = 0; k < done_count; k++) seen = seen || done[k] == col.cancel;
            if (seen) continue;
            done[done_count++] = col.cancel;
            col.cancel(sim, u);
        }
        for (const BuildingIndexColumn& col : BUILDING_INDEX_COLUMNS) {
            int32_t& v = (c.*col.column)[u];
            if (col.names_building(c, u) && v > gone) v -= 1;
        }
    }
}

void remove_building(Simulation& sim, size_t b) {
    if (b >= sim.buildings.size()) return;
    sim.buildings.erase(sim.buildings.begin() + static_cast<std::ptrdiff_t>(b));
    if (b < sim.building_damage.size()) {
        sim.building_damage.erase(sim.building_damage.begin() + static_cast<std::ptrdiff_t>(b));
    }
    renumber_building_indices(sim, b);
}

}  // namespace vesk::simulation
