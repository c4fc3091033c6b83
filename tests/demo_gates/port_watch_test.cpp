/*
 * Drives the port watch with hand-made snapshots, a fake port and fake files in its two modes,
 * filming a unit at a port and filming a builder. Pictures come one at a time: the bus runs, the
 * shot is asked for, the watch halts until the file exists, one frame goes to finding it, and then
 * a gap must pass before the next. What is counted depends on the scene at the moment of the
 * picture, and once the goal is reached the verdict comes in the frame that finds the last file.
 * The deadline is counted in snapshot ticks, not in seconds.
 */
#include "demo_gates/port_watch.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fake_port.h"
#include "gate_states.h"

namespace vesk::demo_gates {
namespace {

using testing::FakePort;
using testing::units_snapshot;

constexpr uint8_t WAREHOUSE = 5;

// A point `m` metres along the ground from the north pole, towards +x.
DVec3 port_watch_at_m(double m) { return {std::sin(m / R), 0.0, std::cos(m / R)}; }

struct PortWatchWatch {
    PortWatch g;
    FakePort port;
    explicit PortWatchWatch(bool build, uint64_t frames = 12) {
        g.enabled = true;
        g.build = build;
        g.kind = build ? PORTWATCH_NO_KIND : WAREHOUSE;
        g.frames = frames;
        g.dir = (std::filesystem::path(::testing::TempDir()) / "portwatch").string();
    }
    // The default 0.5 s is longer than both gaps, 0.35 s for building and 0.4 s for ports, so
    // frames at the default are held back by the file alone.
    void frame(const WorldSnapshot& s, float dt = 0.5f) { port_watch_step(g, port, s, dt); }
    // Can be called before the end too, so a test that expects a verdict fails on "(running)"
    // instead of reading an empty optional.
    std::string end_line() const { return port.ended ? port.ended->line : std::string("(running)"); }
    std::vector<double> altitudes() const {
        std::vector<double> a;
        for (const auto& c : port.pushed_of<cmd::CameraSetAltitude>()) a.push_back(c.meters);
        return a;
    }
};

// One warehouse of side 0 at the pole; unit 0 stands at `d_m` from it, in a gate or not.
WorldSnapshot port_scene(uint64_t tick, bool in_gate, uint8_t l_mask, uint8_t u_mask, double d_m = 5.0) {
    WorldSnapshot s = units_snapshot(2);
    s.tick = tick;
    s.normal[0] = port_watch_at_m(d_m);
    // At 500 m it is beyond the warehouse's reach, so unit 0 alone can be filmed until a test
    // moves this one.
    s.normal[1] = port_watch_at_m(500.0);  // far away
    s.ustatus[0] = 18;          // loading
    s.ustatus[1] = 18;
    s.port_busy[0] = in_gate ? 1 : 0;
    SnapshotBuilding b;
    b.kind = BuildingKind::Warehouse;
    b.faction = 0;
    b.normal = port_watch_at_m(0.0);
    // One bit per open lane, loading and unloading kept apart: 0b0010 here makes an open gate for
    // the verdict, zero in both masks a closed one.
    b.load_lanes = l_mask;
    b.unload_lanes = u_mask;
    s.buildings.push_back(b);
    return s;
}

// Unit 1 of side 0 works on a construction.
WorldSnapshot build_scene(uint64_t tick) {
    WorldSnapshot s = units_snapshot(3);
    s.tick = tick;
    s.faction[0] = 1;
    s.unit_site_flags[0] = 1;  // the other side's builder is not watched
    s.unit_site_flags[1] = 1;
    s.unit_site_flags[2] = 1;
    s.ustatus[1] = 7;
    s.anim_speed[1] = 0.25f;
    return s;
}

// Takes pictures until the watch ends, each file written at once.
void run_to_end(PortWatchWatch& w, const WorldSnapshot& s, int frames = 100) {
    // A picture costs two frames, one to take it and one to find its file, so 100 is ample for
    // goals of 3 and 4; the bound is there for a watch that never ends.
    for (int i = 0; i < frames && !w.port.ended; ++i) w.frame(s);
}

TEST(PortWatch, CameraHeightsCycleWithThePictureNumber) {
    struct Case {
        bool build;
        std::vector<double> heights;
    };
    // The heights repeat after three pictures, so a goal of four is the least that shows the
    // return to 40 m.
    const Case cases[] = {
        {true, {40.0, 18.0, 10.0, 40.0}},
        {false, {40.0, 26.0, 15.0, 40.0}},
    };
    for (const Case& c : cases) {
        PortWatchWatch w(c.build, 4);
        run_to_end(w, c.build ? build_scene(10) : port_scene(10, true, 1, 0));
        EXPECT_EQ(w.altitudes(), c.heights) << (c.build ? "build" : "port");
        EXPECT_EQ(w.port.runs, 4u) << "the bus runs before each picture";
    }
}

TEST(PortWatch, BuildModeFilesLinesAndResult) {
    PortWatchWatch w(true, 3);
    run_to_end(w, build_scene(10));
    EXPECT_EQ(w.port.shots, (std::vector<std::string>{w.g.dir + "/build_00.png", w.g.dir + "/build_01.png",
                                                      w.g.dir + "/build_02.png"}));
    ASSERT_GE(w.port.err.size(), 1u);
    EXPECT_EQ(w.port.err[0], "PORTWATCH-СТРОЙКА кадр 00: робот #1 h=40м статус 7 шаг 0.25 (0 = лапы стоят)");
    EXPECT_EQ(w.port.err[2], "PORTWATCH-СТРОЙКА кадр 02: робот #1 h=10м статус 7 шаг 0.25 (0 = лапы стоят)");
    ASSERT_TRUE(w.port.ended);
    EXPECT_EQ(w.port.ended->code, 0);
    EXPECT_EQ(w.end_line(), "PORTWATCH_RESULT OK: снято 3 кадров стройки, папка " + w.g.dir);
    const auto focus = w.port.pushed_of<cmd::CameraFocus>();
    ASSERT_FALSE(focus.empty());
    EXPECT_EQ(focus[0].normal, DVec3(0.0, 0.0, 1.0)) << "the builder's position";

    // The gait array now has no entry for unit 1; the line must say -1.00 rather than read past
    // the end.
    WorldSnapshot short_gait = build_scene(10);
    short_gait.anim_speed.resize(1);
    PortWatchWatch g(true, 1);
    g.frame(short_gait);
    EXPECT_EQ(g.port.err.at(0), "PORTWATCH-СТРОЙКА кадр 00: робот #1 h=40м статус 7 шаг -1.00 (0 = лапы стоят)");
}

TEST(PortWatch, PicturesKeepTheirGapAndWaitForTheFile) {
    struct Case {
        bool build;
        float first_ok_dt;  // the least frame time after a picture that allows the next
        float too_short_dt;
    };
    const Case cases[] = {{true, 0.35f, 0.34f}, {false, 0.4f, 0.39f}};
    for (const Case& c : cases) {
        PortWatchWatch w(c.build, 5);
        w.port.shots_written = false;
        const WorldSnapshot s = c.build ? build_scene(10) : port_scene(10, true, 1, 0);
        w.frame(s, c.first_ok_dt);
        ASSERT_EQ(w.port.shots.size(), 1u);
        w.frame(s, 1.0f);
        w.frame(s, 1.0f);
        EXPECT_EQ(w.port.shots.size(), 1u) << "the file is missing: nothing happens, no time gathers";
        w.port.files.insert(w.port.shots[0]);
        w.frame(s, 1.0f);  // the file is there: forgotten, nothing else
        // None of the three 1 s frames before this one counted towards the gap: if one had, this
        // frame would already take the second picture.
        w.frame(s, c.too_short_dt);
        EXPECT_EQ(w.port.shots.size(), 1u) << "too soon after the last picture";
        // The difference of two floats this close is exact, so added to too_short_dt it gives
        // first_ok_dt itself, and the test shows that the limit value is enough.
        w.frame(s, c.first_ok_dt - c.too_short_dt);
        EXPECT_EQ(w.port.shots.size(), 2u);
    }
}

TEST(PortWatch, GoalZeroGivesTheVerdictAfterTheFirstPicture) {
    // Even with a goal of 0 the first frame takes a picture; the goal takes effect once that
    // picture's file is found.
    PortWatchWatch w(false, 0);
    w.port.shots_written = false;
    w.frame(port_scene(10, true, 0b0010, 0));
    ASSERT_EQ(w.port.shots.size(), 1u);
    w.frame(port_scene(11, true, 0b0010, 0));
    EXPECT_FALSE(w.port.ended) << "the verdict waits until the picture is on disk";
    w.port.files.insert(w.port.shots[0]);
    w.frame(port_scene(12, true, 0b0010, 0));
    ASSERT_TRUE(w.port.ended);
    EXPECT_EQ(w.port.shots.size(), 1u);
    EXPECT_EQ(w.end_line(),
              "PORTWATCH_RESULT OK: Warehouse кадров 1 (робот в воротах при ОТКРЫТОЙ створке 1, при ЗАКРЫТОЙ 0), кадры в " +
                  w.g.dir);
    EXPECT_EQ(w.port.ended->code, 0);
}

TEST(PortWatch, PortVerdicts) {
    struct Case {
        const char* name;
        std::vector<WorldSnapshot> scenes;  // one per picture
        std::string verdict;
        int code;
        uint64_t open;
        uint64_t closed;
    };
    // A bit in either mask makes the gate open, so 0b1 for loading and 0b1000 for unloading both
    // count. Units outside add to neither number, even with lanes open, and zero in both is NODATA
    // with code 0. A single picture at a closed gate is enough for FAIL.
    const Case cases[] = {
        {"units only outside", {port_scene(1, false, 0, 0), port_scene(2, false, 1, 1)}, "NODATA", 0, 0, 0},
        {"open gates", {port_scene(1, true, 0b1, 0), port_scene(2, true, 0, 0b1000)}, "OK", 0, 2, 0},
        {"one closed gate", {port_scene(1, true, 0b1, 0), port_scene(2, true, 0, 0)}, "FAIL", 1, 1, 1},
    };
    for (const Case& c : cases) {
        PortWatchWatch w(false, c.scenes.size());
        for (const WorldSnapshot& s : c.scenes) {
            const size_t before = w.port.shots.size();
            // Shows each scene until it has been photographed once. For the second scene the first
            // frame only finds the earlier file and the next one takes the picture, so a single
            // frame per scene would lose it.
            for (int i = 0; i < 5 && w.port.shots.size() == before; ++i) w.frame(s);
        }
        w.frame(c.scenes.back());  // finds the last picture's file
        ASSERT_TRUE(w.port.ended) << c.name;
        EXPECT_EQ(w.end_line(), fmt::format("PORTWATCH_RESULT {}: Warehouse кадров {} (робот в воротах при ОТКРЫТОЙ "
                                            "створке {}, при ЗАКРЫТОЙ {}), кадры в {}",
                                            c.verdict, c.scenes.size(), c.open, c.closed, w.g.dir))
            << c.name;
        EXPECT_EQ(w.port.ended->code, c.code) << c.name;
    }
}

TEST(PortWatch, FrameLineShowsTheDoorMasksInBinary) {
    PortWatchWatch w(false, 12);
    w.frame(port_scene(10, true, 0b0101, 0b10, 7.3));
    ASSERT_EQ(w.port.err.size(), 1u);
    EXPECT_EQ(w.port.err[0],
              "PORTWATCH кадр 00: Warehouse h=40м робот #0 d=7.3м ВНУТРИ створки L0b0101/U0b0010 статус 18 высота 0.00м");
    EXPECT_EQ(w.port.shots.at(0), w.g.dir + "/port_warehouse_00.png");

    PortWatchWatch outside(false, 12);
    outside.frame(port_scene(10, false, 0, 0, 7.3));
    EXPECT_EQ(outside.port.err.at(0),
              "PORTWATCH кадр 00: Warehouse h=40м робот #0 d=7.3м снаружи створки L0b0000/U0b0000 статус 18 высота 0.00м");
}

TEST(PortWatch, NearestPortUserWithinReach) {
    // A warehouse's radius plus 14 m is the reach; the nearer of two users is filmed.
    const double reach = spec(BuildingKind::Warehouse).radius_m + 14.0;
    WorldSnapshot s = port_scene(10, false, 0, 0, reach + 1.0);
    PortWatchWatch none(false, 12);
    none.frame(s);
    EXPECT_TRUE(none.port.shots.empty()) << "beyond the reach";

    s.normal[1] = port_watch_at_m(reach - 2.0);
    s.normal[0] = port_watch_at_m(reach - 1.0);
    s.ustatus[0] = 3;  // no port status and not in a gate: not a user
    s.port_busy[1] = 0;
    PortWatchWatch one(false, 12);
    one.frame(s);
    ASSERT_EQ(one.port.err.size(), 1u);
    EXPECT_NE(one.port.err[0].find("робот #1 "), std::string::npos) << one.port.err[0];
}

TEST(PortWatch, NoDataWhenNothingHappensBeforeTheDeadline) {
    struct Case {
        const char* name;
        bool build;
        WorldSnapshot scene;
        std::string line;
    };
    WorldSnapshot unfinished = port_scene(0, true, 1, 0);
    // The unit stands in the gate, but a warehouse under construction does not count, so the watch
    // ends as if it had never been built.
    unfinished.buildings[0].state.tag = BuildingState::Tag::Construction;
    WorldSnapshot nobody = port_scene(0, true, 1, 0);
    // Unit 0 is in the gate and is still passed over for its state 3, and unit 1 is 500 m off, so
    // the finished warehouse has no visitor.
    nobody.state[0] = 3;
    const Case cases[] = {
        {"kind never finished", false, unfinished, "PORTWATCH_RESULT NODATA: здание вида Warehouse так и не построено"},
        {"no unit at the port", false, nobody,
         "PORTWATCH_RESULT NODATA: к Warehouse за всё время не подъехала ни одна тессарина"},
        {"nobody builds", true, units_snapshot(2), "PORTWATCH_RESULT NODATA: за всё время никто не строил"},
    };
    for (const Case& c : cases) {
        PortWatchWatch w(c.build);
        WorldSnapshot s = c.scene;
        // The limit is 60000 ticks from the first tick seen, not from tick 0: a start at 500 lets
        // 60500 pass and ends at 60501. Code 2 sets this NODATA apart from the one with code 0
        // that follows pictures.
        s.tick = 500;
        w.frame(s);
        s.tick = 60500;
        w.frame(s);
        EXPECT_FALSE(w.port.ended) << c.name << ": the deadline tick itself waits";
        s.tick = 60501;
        w.frame(s);
        EXPECT_EQ(w.end_line(), c.line) << c.name;
        ASSERT_TRUE(w.port.ended);
        EXPECT_EQ(w.port.ended->code, 2) << c.name;
    }
}

// No wall-time bound of its own: a picture not yet on disk holds the watch however long it takes
// (the watchdog ends a stuck run).
TEST(PortWatch, PictureNotYetWrittenHoldsTheWatchWithoutEndingIt) {
    PortWatchWatch w(false, 12);
    w.port.accept_shots = false;  // a refused picture is never written either
    w.frame(port_scene(10, true, 1, 0));
    ASSERT_EQ(w.port.shots.size(), 1u) << "the acceptance is not looked at";
    w.frame(port_scene(11, true, 1, 0));
    // Two hours on the port's clock change nothing, and the ticks 10 to 12 stay far from the
    // 60000-tick limit.
    w.port.clock += std::chrono::hours(2);
    w.frame(port_scene(12, true, 1, 0));
    EXPECT_FALSE(w.port.ended) << w.end_line();
    EXPECT_EQ(w.port.shots.size(), 1u);
}

TEST(PortWatch, ForeignReplyFails) {
    struct Case {
        bool build;
        std::string line;
    };
    const Case cases[] = {{true, "PORTWATCH_RESULT FAIL: шина не приняла кадр стройки"},
                          {false, "PORTWATCH_RESULT FAIL: шина не приняла кадр"}};
    for (const Case& c : cases) {
        PortWatchWatch w(c.build);
        // Gives the screenshot query a reply of another type, which must end the watch in that
        // same frame with code 1. A picture that is merely not accepted, as in the test above,
        // does not end it.
        w.port.answer = [](const Query& q) -> std::optional<Reply> {
            if (std::holds_alternative<query::Screenshot>(q)) return reply::State{};
            return std::nullopt;
        };
        w.frame(c.build ? build_scene(10) : port_scene(10, true, 1, 0));
        EXPECT_EQ(w.end_line(), c.line);
        EXPECT_EQ(w.port.ended->code, 1);
    }
}

}  // namespace
}  // namespace vesk::demo_gates
