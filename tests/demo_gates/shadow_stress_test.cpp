/*
 * Feeds made-up shadow counts to the shadow stress gate and checks its spawn order, pictures,
 * worst-frame report and verdict. Stress joins the gate, a scripted port and the soak flag, and
 * its frame() passes one ShadowFrame and a time step to shadow_stress_step. The gate works through
 * time in order: 3 s to the spawn order, 2 more to the zoom, then the measuring with two pictures,
 * and run() takes it through all of that. The batch count and keep_worst are also tested directly.
 */
#include "demo_gates/shadow_stress.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fake_port.h"

namespace vesk::demo_gates {
namespace {

using testing::FakePort;

// A frame in which everything in range has its shadow.
ShadowFrame clean_frame() {
    // Shadowed equals in range for both units and buildings and nothing is set as dropped, so a
    // test that spoils one field breaks one rule only.
    ShadowFrame f;
    f.focus = {0.0, 1.0, 0.0};
    f.units = 5040;
    f.spots = 900;
    f.map_units = 300;
    f.map_boxes = 9;
    f.units_in_range = 300;
    f.units_shadowed = 300;
    f.buildings_in_range = 9;
    f.buildings_shadowed = 9;
    return f;
}

struct Stress {
    ShadowStress g;
    FakePort port;
    bool soak = false;
    explicit Stress(uint64_t count = 4000) {
        g.enabled = true;
        g.count = count;
        g.dir = (std::filesystem::path(::testing::TempDir()) / "shadowstress").string();
    }
    // soak is read on each call, so a test may set it after construction.
    void frame(const ShadowFrame& f, float dt = 0.1f) { shadow_stress_step(g, port, f, dt, soak); }
    // Order and zoom, then the measuring frames (each `frames[i]` once, the last repeated)
    // until the verdict.
    void run(const std::vector<ShadowFrame>& frames) {
        frame(clean_frame(), 3.0f);
        frame(clean_frame(), 2.0f);
        // A soak run never sets port.ended, so reaching phase 4 has to stop the loop as well; the
        // 200 frames only bound a gate that gets stuck.
        for (int i = 0; i < 200 && !port.ended && g.phase < 4; ++i)
            frame(frames[std::min<size_t>(static_cast<size_t>(i), frames.size() - 1)], 0.1f);
    }
};

// The count is rounded up to whole thousands, with one batch at the least: 0 and 1 give 1 batch,
// 2500 gives 3 and 4001 gives 5. The logged total is the rounded one.
TEST(ShadowStress, BatchesOfAThousand) {
    struct Case {
        uint64_t count;
        uint64_t batches;
        std::string line;
    };
    const Case cases[] = {
        {1, 1, "SHADOWSTRESS: заказано 1000 тессарин (1 партий по 1000) у фокуса камеры"},
        {0, 1, "SHADOWSTRESS: заказано 1000 тессарин (1 партий по 1000) у фокуса камеры"},
        {2500, 3, "SHADOWSTRESS: заказано 3000 тессарин (3 партий по 1000) у фокуса камеры"},
        {4001, 5, "SHADOWSTRESS: заказано 5000 тессарин (5 партий по 1000) у фокуса камеры"},
    };
    for (const Case& c : cases) {
        Stress s(c.count);
        s.frame(clean_frame(), 2.9f);
        EXPECT_TRUE(s.port.pushed.empty()) << "3 s before the order";
        s.frame(clean_frame(), 0.1f);
        const auto spawns = s.port.pushed_of<cmd::DebugSpawn>();
        ASSERT_EQ(spawns.size(), c.batches) << c.count;
        EXPECT_EQ(spawns[0].count, 1000u);
        EXPECT_EQ(spawns[0].faction, 0);
        EXPECT_EQ(spawns[0].center, DVec3(0.0, 1.0, 0.0)) << "at the camera focus";
        EXPECT_EQ(s.port.runs, 1u);
        EXPECT_EQ(s.port.err, std::vector<std::string>{c.line});
        EXPECT_EQ(shadowstress_batches(c.count), c.batches);
    }
}

TEST(ShadowStress, ZoomThenTwoPicturesThenTheVerdict) {
    Stress s;
    s.frame(clean_frame(), 3.0f);
    s.frame(clean_frame(), 1.9f);
    EXPECT_TRUE(s.port.pushed_of<cmd::CameraSetAltitude>().empty());
    s.frame(clean_frame(), 0.1f);
    ASSERT_EQ(s.port.pushed_of<cmd::CameraSetAltitude>().size(), 1u);
    EXPECT_EQ(s.port.pushed_of<cmd::CameraSetAltitude>()[0].meters, 160.0);
    s.frame(clean_frame(), 2.5f);
    ASSERT_EQ(s.port.shots.size(), 1u);
    EXPECT_EQ(s.port.shots[0], s.g.dir + "/shadowstress_0.png");
    s.frame(clean_frame(), 2.5f);  // the pending picture is looked up: no time gathers
    EXPECT_EQ(s.port.shots.size(), 1u);
    s.frame(clean_frame(), 2.5f);
    ASSERT_EQ(s.port.shots.size(), 2u);
    EXPECT_EQ(s.port.shots[1], s.g.dir + "/shadowstress_1.png");
    EXPECT_FALSE(s.port.ended);
    s.frame(clean_frame());
    EXPECT_FALSE(s.port.ended) << "the frame after the picture only looks it up";
    s.frame(clean_frame());
    ASSERT_TRUE(s.port.ended);
    EXPECT_EQ(s.port.ended->line, "SHADOWSTRESS_RESULT OK");
    EXPECT_EQ(s.port.ended->code, 0);
    // All frames were alike, so the worst one reads 300 of 300 and 9 of 9. The verdict is missing
    // here because it goes out through port.ended.
    EXPECT_EQ(s.port.err, (std::vector<std::string>{
                              "SHADOWSTRESS: заказано 4000 тессарин (4 партий по 1000) у фокуса камеры",
                              "SHADOWSTRESS: юнитов в мире 5040 · пятен принято 900 (отброшено 0) · в карте тессарин 300 "
                              "и коробок 9 (отброшено 0)",
                              "SHADOWSTRESS полнота (худший кадр): тессарин в радиусе 300 — с тенью 300 · зданий в радиусе "
                              "9 — с тенью 9"}));
}

// The rules differ in how they add up over frames. A single frame with a drop or a missing shadow
// fails the run, while accepted spots need to be seen in just one frame.
TEST(ShadowStress, Verdicts) {
    struct Case {
        const char* name;
        void (*spoil)(ShadowFrame&);
        bool every_frame;  // else one spoilt frame among clean ones
        bool ok;
    };
    const Case cases[] = {
        {"clean", [](ShadowFrame&) {}, true, true},
        {"one dropped spot", [](ShadowFrame& f) { f.spots_dropped = 1; }, false, false},
        {"no spot ever accepted", [](ShadowFrame& f) { f.spots = 0; }, true, false},
        {"spots in one frame only", [](ShadowFrame& f) { f.spots = 0; }, false, true},
        {"map dropped", [](ShadowFrame& f) { f.map_dropped = 2; }, false, false},
        {"a unit without shadow", [](ShadowFrame& f) { f.units_shadowed = 299; }, false, false},
        {"a building without shadow", [](ShadowFrame& f) { f.buildings_shadowed = 8; }, false, false},
    };
    for (const Case& c : cases) {
        ShadowFrame bad = clean_frame();
        c.spoil(bad);
        Stress s;
        if (c.every_frame)
            s.run({bad});
        else if (c.ok)
            s.run({bad, bad, clean_frame(), bad});
        else
            s.run({clean_frame(), bad, clean_frame()});
        ASSERT_TRUE(s.port.ended) << c.name;
        EXPECT_EQ(s.port.ended->line, c.ok ? "SHADOWSTRESS_RESULT OK" : "SHADOWSTRESS_RESULT FAIL") << c.name;
        EXPECT_EQ(s.port.ended->code, c.ok ? 0 : 1) << c.name;
    }
}

// Missing means in range minus shadowed. In the first case that is 10, 5 and 20, so {50, 30} is
// kept although it has the fewest in range. With equal missing the larger range stays, whichever
// came first.
TEST(ShadowStress, WorstFrameHasMostMissingThenMostInRange) {
    struct Case {
        const char* name;
        std::vector<std::pair<uint64_t, uint64_t>> frames;  // (in range, shadowed)
        std::pair<uint64_t, uint64_t> kept;
    };
    const Case cases[] = {
        {"most missing wins", {{100, 90}, {500, 495}, {50, 30}}, {50, 30}},
        {"a tie keeps more in range", {{100, 100}, {300, 300}, {200, 200}}, {300, 300}},
        {"a tie in missing too", {{100, 95}, {300, 295}, {200, 195}}, {300, 295}},
        {"more shadows than in range count as none missing", {{10, 12}, {20, 20}}, {20, 20}},
    };
    for (const Case& c : cases) {
        // Starting from zero in range and zero missing, any frame with something in range replaces
        // the start. 12 shadowed of 10 counts as none missing, where a plain unsigned difference
        // would wrap to a huge number and win.
        uint64_t in = 0, shadowed = 0;
        for (const auto& [i, s] : c.frames) keep_worst(in, shadowed, i, s);
        EXPECT_EQ(std::make_pair(in, shadowed), c.kept) << c.name;
    }
}

TEST(ShadowStress, SoakPrintsTheVerdictAndGoesOn) {
    Stress s;
    s.soak = true;
    s.run({clean_frame()});
    EXPECT_FALSE(s.port.ended);
    // The three report lines plus the verdict, which a soak run logs because it does not end the
    // port.
    ASSERT_EQ(s.port.err.size(), 4u);
    EXPECT_EQ(s.port.err.back(), "SHADOWSTRESS_RESULT OK");
    // Another 50 s, far longer than the two pictures took, must bring no second report and no
    // third picture.
    for (int i = 0; i < 50; ++i) s.frame(clean_frame(), 1.0f);
    EXPECT_EQ(s.port.err.size(), 4u) << "nothing more";
    EXPECT_EQ(s.port.shots.size(), 2u);
}

}  // namespace
}  // namespace vesk::demo_gates
