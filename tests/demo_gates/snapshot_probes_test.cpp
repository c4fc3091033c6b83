#include "demo_gates/snapshot_probes.h"

#include <gtest/gtest.h>

#include "gate_states.h"

namespace vesk::demo_gates {
namespace {

using testing::units_snapshot;

// A tanker trip is a live side-0 unit with the carrying-fuel status; a wreck that kept its
// last status, the other side's carrier or a unit cut off by a short column is none.
TEST(SnapshotProbes, TankerIsALiveOwnUnitCarryingFuel) {
    struct Case {
        const char* name;
        uint8_t faction;
        uint8_t state;
        bool short_state_column;
        bool tanker;
    };
    const Case cases[] = {
        {"live own carrier", 0, 1, false, true},
        {"dead own carrier", 0, UNIT_DEAD, false, false},
        {"other side's carrier", 1, 1, false, false},
        {"state column ends before it", 0, 1, true, false},
    };
    for (const Case& c : cases) {
        WorldSnapshot s = units_snapshot(2);
        s.ustatus[1] = STATUS_CARRYING_FUEL;
        s.faction[1] = c.faction;
        s.state[1] = c.state;
        if (c.short_state_column) s.state.resize(1);
        EXPECT_EQ(tanker_in(s), c.tanker) << c.name;
    }
}

}  // namespace
}  // namespace vesk::demo_gates
