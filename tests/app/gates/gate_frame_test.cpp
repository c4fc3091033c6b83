/*
 * Checks how test gates advance in a frame: gate_clock holds a gate back while its pause runs out,
 * and advance_gates returns, in order, the names of the gates that stepped at one of three places
 * in the frame. Some gates are turned on through StartupSwitches and others through the enabled
 * flag in their record, so the tests fill both. Pause and step live in the records between calls,
 * which lets a test change one and look at the next frame. The screenshot test goes through
 * bus_query::answer and needs no gates.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include <chrono>

#include "app/state/frame_stats.h"
#include "app/gates/gate_frame.h"
#include "bus/bus_query.h"
#include "camera/camera.h"
#include "core/env.h"

using namespace vesk;
using namespace vesk::app;

namespace {

// Frames until the step runs, for a pause and a frame time handed to the clock.
int frames_waited(float pause, float dt) {
    demo_gates::GateCommon g;
    g.pause = pause;
    // The call that uses up the pause still returns false: 1.0 at 0.5 a frame goes to 0.5, then to
    // 0, and the third call opens, so waited is 2. The bound of 1000 turns a clock that never
    // opens into a failed comparison instead of a hang.
    int waited = 0;
    while (!gate_clock(g, dt) && waited < 1000) ++waited;
    return waited;
}

}  // namespace

TEST(GateFrame, PauseCountsDownInFrameTime) {
    EXPECT_EQ(frames_waited(1.0f, 0.5f), 2);
    EXPECT_EQ(frames_waited(0.0f, 0.5f), 0);
    // Through the frame a long frame counts as 0.1 s.
    const Instant t0{};
    const float capped = frame_dt(t0, t0 + std::chrono::milliseconds(500));
    EXPECT_EQ(capped, 0.1f);
    EXPECT_EQ(frames_waited(1.0f, capped), 10);

    demo_gates::GateCommon g;
    // Quarters add up exactly in binary, so the sum can be compared with EXPECT_EQ.
    gate_clock(g, 0.25f);
    gate_clock(g, 0.25f);
    EXPECT_EQ(g.elapsed, 0.5f) << "elapsed grows in every frame of an active gate";
}

TEST(GateFrame, NoSwitchNoGateAdvances) {
    const StartupSwitches sw;
    demo_gates::GateRecords gates;
    for (GatePlace p : {GatePlace::First, GatePlace::Second, GatePlace::Third})
        EXPECT_TRUE(advance_gates(p, sw, gates, 0.1f, nullptr).empty());
}

TEST(GateFrame, AllGatesOnAdvanceInTheirFixedOrder) {
    StartupSwitches sw;
    sw.bus_test = sw.ai_smoke = sw.perf_test = sw.map_test = sw.fp_test = sw.pan_test = true;
    sw.workshop_test.armed = sw.shadow_zoom.armed = true;
    sw.march_test = MarchSwitch{};
    sw.gate_stand = GateStandSwitch{};
    demo_gates::GateRecords gates;
    for (demo_gates::GateCommon* g : std::initializer_list<demo_gates::GateCommon*>{
             &gates.save, &gates.hop_net, &gates.llm_hop, &gates.hop_fp, &gates.build_pad, &gates.factory_ui,
             &gates.bars, &gates.fuel, &gates.isru, &gates.port_watch, &gates.colony_watch, &gates.shadow_stress})
        g->enabled = true;
    using V = std::vector<std::string_view>;
    // GATESTAND and BUSTEST come up at both the first and the second place, HOPNETTEST at both the
    // second and the third.
    EXPECT_EQ(advance_gates(GatePlace::First, sw, gates, 0.1f, nullptr),
              (V{"BUSTEST", "SAVETEST", "DIRECTOR", "WORKSHOPTEST", "PERFTEST", "SHADOWZOOM", "MARCHTEST", "GATESTAND",
                 "MAPTEST", "FPTEST"}))
        << "PANTEST only in frames without FPTEST";
    EXPECT_EQ(advance_gates(GatePlace::Second, sw, gates, 0.1f, nullptr), (V{"GATESTAND", "HOPNETTEST", "BUSTEST"}));
    EXPECT_EQ(advance_gates(GatePlace::Third, sw, gates, 0.1f, nullptr),
              (V{"HOPNETTEST", "LLMHOPTEST", "BUILDPAD", "FACTORYUI", "BARSTEST", "FUELTEST", "ISRUTEST", "PORTWATCH",
                 "COLONYWATCH", "SHADOWSTRESS", "HOPFP"}));
    sw.fp_test = false;
    EXPECT_EQ(advance_gates(GatePlace::First, sw, gates, 0.1f, nullptr).back(), "PANTEST");
    sw.fp_test = true;
    gates.fp_test.step = demo_gates::FPTEST_OFF;
    EXPECT_EQ(advance_gates(GatePlace::First, sw, gates, 0.1f, nullptr).back(), "PANTEST") << "FPTEST has ended";

    // One frame takes 0.1 off the pause and leaves 0.9, which is not exact in float.
    gates.fuel.pause = 1.0f;
    const V third = advance_gates(GatePlace::Third, sw, gates, 0.1f, nullptr);
    EXPECT_EQ(std::count(third.begin(), third.end(), "FUELTEST"), 0) << "a pausing gate does not step";
    EXPECT_FLOAT_EQ(gates.fuel.pause, 0.9f);
}

TEST(GateFrame, TwoScreenshotRequestsInOneFrameKeepBoth) {
    std::vector<std::string> paths;
    bool requested = false;
    const Camera camera;
    // The sources borrow the locals by pointer, so an answer shows up in paths and requested
    // directly.
    QuerySources src;
    src.camera = &camera;
    src.screenshot_paths = &paths;
    src.screenshot_requested = &requested;
    const Reply first = bus_query::answer(src, query::Screenshot{"a/1.png"});
    const Reply second = bus_query::answer(src, query::Screenshot{"a/2.png"});
    EXPECT_TRUE(std::get<reply::Screenshot>(first).ok);
    EXPECT_TRUE(std::get<reply::Screenshot>(second).ok);
    EXPECT_TRUE(requested);
    EXPECT_EQ(paths, (std::vector<std::string>{"a/1.png", "a/2.png"}));
}

// The hop gate ends the process in its last step; while the start driver that began the game
// has not printed its result line, that step waits (its earlier steps follow the ticks).
TEST(GateFrame, HopGateEndsOnlyAfterTheStartDriversLine) {
    struct Case {
        uint32_t hop_step;
        bool start_owes_line;
        bool steps;
    };
    // Step 7 is the last one: it is held back while llm_test is enabled, whereas steps 0 and 6 run
    // regardless.
    const Case cases[] = {
        {0, true, true},
        {6, true, true},
        {7, true, false},
        {7, false, true},
    };
    const StartupSwitches sw;
    for (const Case& c : cases) {
        demo_gates::GateRecords gates;
        gates.llm_hop.enabled = true;
        gates.llm_hop.step = c.hop_step;
        gates.llm_test.enabled = c.start_owes_line;
        const auto third = advance_gates(GatePlace::Third, sw, gates, 0.1f, nullptr);
        EXPECT_EQ(std::count(third.begin(), third.end(), "LLMHOPTEST"), c.steps ? 1 : 0)
            << "step " << c.hop_step << ", start line owed " << c.start_owes_line;
    }
}
