// Building and list references of saved units: renumbering on save, range checks on restore.

#include "simulation/save/restore_refs.h"

namespace vesk::simulation {

bool job_targets_building(uint8_t job_kind) {
    return job_kind == JOB_ISRU_FETCH || job_kind == JOB_ISRU_DELIVER;
}

int32_t renumbered_building(int32_t ref, std::span<const int32_t> renumber) {
    if (ref < 0) return ref;
    const size_t i = static_cast<size_t>(ref);
    return i < renumber.size() ? renumber[i] : -1;
}

void renumber_building_refs(SavedUnit& unit, std::span<const int32_t> renumber) {
    unit.isru_from = renumbered_building(unit.isru_from, renumber);
    unit.isru_to = renumbered_building(unit.isru_to, renumber);
    if (job_targets_building(unit.job_kind)) unit.job_target = renumbered_building(unit.job_target, renumber);
}

int32_t index_within(int32_t ref, size_t size, int32_t sentinel) {
    if (ref < 0) return ref == sentinel ? ref : -1;
    return static_cast<size_t>(ref) < size ? ref : -1;
}

int32_t checked_job_target(uint8_t job_kind, int32_t target, const FactionState& side, size_t building_count) {
    switch (job_kind) {
        case 1:
        case 5:
        case 6: return index_within(target, side.colony_centres.size());
        case 2:
        case 3: return index_within(target, side.workshops.size());
        case 4: return index_within(target, side.factory_gates.size());
        case 7: return index_within(target, side.fuel_plants.size());
        case 8: return index_within(target, side.landing_pads.size());
        case JOB_ISRU_FETCH: return index_within(target, building_count, ISRU_FROM_STORES);
        case JOB_ISRU_DELIVER: return index_within(target, building_count);
        case 0: return target;  // no job: nothing reads the target
        default: return -1;     // a kind the jobs never use has no list to point into
    }
}

}  // namespace vesk::simulation
