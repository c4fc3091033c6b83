#pragma once
// The building and list references a saved unit holds, shared by the save (which renumbers
// them when destroyed buildings are dropped) and the restore (which clears those that point
// past their lists, since a save file is outside input).

#include <cstddef>
#include <cstdint>
#include <span>

#include "simulation/logistics/job_kinds.h"
#include "world/records.h"
#include "world/save_state.h"

namespace vesk::simulation {

// True when the job kind's job_target holds a building index.
bool job_targets_building(uint8_t job_kind);

// A building reference after the buildings were renumbered (new index per old index, -1 for
// a dropped building): negative values are kept, an index past the old list becomes -1.
int32_t renumbered_building(int32_t ref, std::span<const int32_t> renumber);

// isru_from, isru_to and a building-targeting job_target renumbered.
void renumber_building_refs(SavedUnit& unit, std::span<const int32_t> renumber);

// An index into a list of `size` entries, or -1 when it points past it; negative values
// other than `sentinel` become -1 too.
int32_t index_within(int32_t ref, size_t size, int32_t sentinel = -1);

// The job_target of a unit with this job kind, checked against the list it indexes.
int32_t checked_job_target(uint8_t job_kind, int32_t target, const FactionState& side, size_t building_count);

}  // namespace vesk::simulation
