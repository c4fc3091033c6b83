#include "app/gates/snapshot_gate_steps.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/app_state.h"
#include "app/gates/gate_frame.h"
#include "app/ground_points.h"
#include "demo_gates/port_watch.h"
#include "demo_gates/snapshot_probes.h"
#include "simulation/simulation.h"

namespace vesk::app {
namespace {

// The watching gates of the third block read the snapshot the frame hands them, not a copy of
// their own: a frame snapshot that differs from the world's newest shows which one they saw.
TEST(SnapshotGateSteps, ThirdBlockGatesReadTheFramesSnapshot) {
    AppState s;
    s.sim = Simulation::create(0, 7, glm::vec3(test::SITE));  // the start unit of side 0, no status
    const std::string dir = (std::filesystem::path(::testing::TempDir()) / "third_block").string();
    s.gates->fuel.enabled = true;
    s.gates->fuel.dir = dir;
    s.gates->isru.enabled = true;
    s.gates->isru.dir = dir;
    s.gates->port_watch.enabled = true;
    s.gates->port_watch.kind = 6;  // the landing pad

    WorldSnapshot frame = *s.sim_snapshot();
    ASSERT_FALSE(demo_gates::tanker_in(frame));
    frame.tick = 900;
    frame.ustatus.at(0) = demo_gates::STATUS_CARRYING_FUEL;

    third_gate_block(s, frame, 0.05f);
    EXPECT_TRUE(s.gates->fuel.tanker_seen) << "FUELTEST saw the frame's tanker";
    EXPECT_TRUE(s.gates->isru.tanker_seen) << "ISRUTEST saw the frame's tanker";
    EXPECT_EQ(s.gates->port_watch.deadline, 900u + demo_gates::PORTWATCH_WAIT_TICKS) << "from the frame's tick";
    EXPECT_EQ(s.gate_snapshot, nullptr) << "the frame's snapshot is lent only while the block runs";
}

}  // namespace
}  // namespace vesk::app
