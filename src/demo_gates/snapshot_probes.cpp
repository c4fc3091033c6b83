/*
 * Answers small questions about units from the snapshot's parallel columns, whose lengths may
 * differ, so indexes are bounded before a read.
 */
#include "demo_gates/snapshot_probes.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "geo/sphere.h"

namespace vesk::demo_gates {

uint8_t column_byte(const std::vector<uint8_t>& column, size_t i) { return i < column.size() ? column[i] : 0; }

bool unit_alive(const WorldSnapshot& s, size_t i) {
    return i < s.normal.size() && i < s.faction.size() && i < s.state.size() && s.state[i] != UNIT_DEAD;
}

bool tanker_in(const WorldSnapshot& s) {
    // unit_alive does not check the ustatus column, so the loop's bound has to cover it.
    const size_t n = std::min(s.faction.size(), s.ustatus.size());
    for (size_t i = 0; i < n; ++i)
        if (unit_alive(s, i) && s.faction[i] == 0 && s.ustatus[i] == STATUS_CARRYING_FUEL) return true;
    return false;
}

double ground_distance_from(const DVec3& p, const DVec3& n) {
    return vesk::ground_distance_m(p, n);
}

}  // namespace vesk::demo_gates
