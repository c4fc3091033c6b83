/*
 * Tests the gate stand, which picks viewing points around a warehouse, takes pictures there and,
 * in watch mode, checks its gates while following a carrier. The first tests cover the pure parts:
 * slope direction, viewing points, switches, mask lines and the choice of ramp. The others drive
 * gate_stand_step frame by frame against a FakePort that answers queries and records commands,
 * shots and printed lines. Nothing moves by itself: the test advances g.elapsed and v.tick before
 * each step, and g carries the run's progress from one step to the next until the port reports an
 * end.
 */
#include "demo_gates/gate_stand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include <unistd.h>

#include <glm/geometric.hpp>

#include "core/env.h"
#include "fake_port.h"
#include "geo/sphere.h"

namespace vesk::demo_gates {
namespace {

DVec3 dvec(const Vec3& v) { return {v[0], v[1], v[2]}; }

// A plane tilted `rise_east` metres per metre east and `rise_north` per metre north of the site.
std::function<double(const Vec3&)> tilted(const Vec3& site, double rise_east, double rise_north) {
    // Points are unit vectors, so their difference times the planet's radius is an offset in
    // metres, and the height at the site itself is 0. The returned function copies the site and
    // the basis because it outlives this call.
    const DVec3 s = dvec(site);
    const TangentBasis t = tangent_basis(s);
    return [=](const Vec3& p) {
        const DVec3 d = (dvec(p) - s) * PLANET_RADIUS_M;
        return rise_east * glm::dot(d, t.east) + rise_north * glm::dot(d, t.north);
    };
}

TEST(GateStand, DownhillIsTheNegatedGradientOrEastOnLevelGround) {
    // The third coordinate makes the length 1: 0.3² + 0.5² = 0.34, which leaves 1 − 0.34 for its
    // square.
    const Vec3 site = {0.3, 0.5, std::sqrt(1.0 - 0.34)};
    const TangentBasis t = tangent_basis(dvec(site));
    struct Case {
        double rise_east, rise_north;
        DVec3 expected;
    };
    // The result is a unit direction, whatever the steepness. A rise of 0.3 east and 0.4 north has
    // length 0.5, so the normalized gradient is 0.6 east and 0.8 north, and downhill is its
    // negative. Level ground has no gradient to normalize, hence the fixed answer of east.
    const Case cases[] = {
        {0.2, 0.0, -t.east},
        {0.0, -0.1, t.north},
        {0.3, 0.4, -(0.6 * t.east + 0.8 * t.north)},
        {0.0, 0.0, t.east},
    };
    for (const Case& c : cases) {
        const DVec3 d = dvec(downhill_at(site, tilted(site, c.rise_east, c.rise_north)));
        EXPECT_NEAR(glm::length(d - c.expected), 0.0, 1e-6) << c.rise_east << "," << c.rise_north;
    }
}

TEST(GateStand, WorldStartRemembersTheSiteAndTheObserversPoints) {
    const Vec3 site = {0.0, 0.0, 1.0};
    GateStand g;
    // Filled in beforehand so that the last check can tell an untouched p1 from one that was
    // overwritten.
    g.p1 = {1.0, 0.0, 0.0};
    const Vec3 east = {1.0, 0.0, 0.0};
    // The ground rises 0.25 m per metre north, so p2 and p3 have to lie to the south, although the
    // east vector passed in points elsewhere. The distances alone would not show a point placed on
    // the wrong side.
    remember_gate_stand_site(g, site, east, tilted(site, 0.0, 0.25));
    EXPECT_EQ(g.site, site);
    EXPECT_EQ(g.east, east);
    EXPECT_NEAR(ground_distance_m(g.p2, site), 41.0, 1e-4);
    EXPECT_NEAR(ground_distance_m(g.p3, site), 15.0, 1e-4);
    const TangentBasis t = tangent_basis(dvec(site));
    EXPECT_LT(glm::dot(dvec(g.p2) - dvec(site), t.north), 0.0) << "down the slope: south";
    EXPECT_EQ(g.p1, (Vec3{1.0, 0.0, 0.0})) << "the model's point stays as it was";
}

TEST(GateStand, SwitchesNeedTheStandForTheWatch) {
    struct Case {
        std::optional<std::string> stand, watch;
        bool enabled, watching;
    };
    // The last row sets the watch without the stand: both flags must stay off, so the watch cannot
    // run alone.
    const Case cases[] = {
        {"1", std::nullopt, true, false},
        {"", "", true, true},
        {std::nullopt, "1", false, false},
    };
    for (const Case& c : cases) {
        env::Override stand("VESK_GATESTAND", c.stand);
        env::Override watch("VESK_GATEWATCH", c.watch);
        // Cleared so that a folder set in the caller's environment cannot hide the default one.
        env::Override dir("VESK_GATEDIR", std::nullopt);
        const GateStand g = GateStand::from_env();
        EXPECT_EQ(g.enabled, c.enabled);
        EXPECT_EQ(g.watch, c.watching);
        EXPECT_EQ(g.dir, "works/screenshots/gatestand");
    }
}

TEST(GateStand, WatchFramesNameTheirMasksInBinary) {
    struct Case {
        GateMasks masks;
        bool problem;
        std::string line;
    };
    // The first mask holds the open gates, the second the occupied ones, the third those closed
    // under a robot. Open in vain is what is open but not occupied: 0101 without 0001 leaves 0100.
    // In the second row gate 0010 is occupied and not open, yet this is no problem because the
    // third mask does not name it; the fourth row names its gate there and is one.
    const Case cases[] = {
        {{0b0011, 0b0011, 0}, false,
         "GATEWATCH кадр 1_07: ворота 0b00000011 — все с роботами, лишних открытых нет (следим за #42, d=12.5 м)"},
        {{0b0001, 0b0011, 0}, false,
         "GATEWATCH кадр 1_07: ворота 0b00000001 — все с роботами, лишних открытых нет (следим за #42, d=12.5 м)"},
        {{0b0101, 0b0001, 0}, true,
         "GATEWATCH кадр 1_07: ПРОБЛЕМА — закрыто под роботом 0b00000000, открыто впустую 0b00000100 (ворота "
         "0b00000101, занято 0b00000001)"},
        {{0, 0b1000'0000, 0b1000'0000}, true,
         "GATEWATCH кадр 1_07: ПРОБЛЕМА — закрыто под роботом 0b10000000, открыто впустую 0b00000000 (ворота "
         "0b00000000, занято 0b10000000)"},
    };
    // Series 1 and picture 7 appear as 1_07, the picture number padded to two digits. The unit and
    // its distance appear only in the lines without a problem.
    for (const Case& c : cases) {
        EXPECT_EQ(gate_watch_problem(c.masks), c.problem);
        EXPECT_EQ(gate_watch_frame_line(1, 7, c.masks, 42, 12.5), c.line);
    }
}

TEST(GateStand, RampFacingDownhillWinsAndSetsThePoints) {
    const Vec3 site = {0.0, 0.0, 1.0};
    const Vec3 downhill = {1.0, 0.0, 0.0};
    // The sign of ramp_z sets the side on which the ramp's foot lies along the first axis, so −10
    // and +10 describe the same building with opposite ramps.
    RampSurface uphill{site, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, 0.0, -10.0, 1.0};  // faces −x
    RampSurface down = uphill;
    down.ramp_z = 10.0;  // faces +x
    // This ramp faces downhill as well as the right one does, so its distance from the site is the
    // one reason to refuse it.
    RampSurface elsewhere = down;
    elsewhere.building_normal = {std::sin(5.0 / PLANET_RADIUS_M), 0.0, std::cos(5.0 / PLANET_RADIUS_M)};
    // With no ramp at the site the answer is empty; the picker does not fall back to a neighbour's
    // ramp.
    EXPECT_FALSE(pick_ramp_surface({elsewhere}, site, downhill)) << "another building 5 m away";
    const auto picked = pick_ramp_surface({down, uphill, elsewhere}, site, downhill);
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->ramp_z, 10.0);
    GateStand g;
    set_ramp_points(g, *picked);
    // The foot stands 10 m out; the points 2.4 m, 42 m and 16 m beyond it along +x.
    struct Case {
        Vec3 point;
        double metres_from_site;
    };
    // Distance has no sign, so the check for a positive x is what proves the points lie on the
    // downhill side.
    for (const Case& c : {Case{g.p1, 12.4}, Case{g.p2, 52.0}, Case{g.p3, 26.0}}) {
        EXPECT_NEAR(ground_distance_m(c.point, site), c.metres_from_site, 1e-3);
        EXPECT_GT(c.point[0], 0.0);
    }
}

TEST(GateStand, RunsEndWithTheirResultLines) {
    using testing::FakePort;
    struct Case {
        const char* name;
        bool watch;
        bool warehouse_ready;
        std::optional<GateMasks> masks;  // the warehouse's gates while a carrier is followed
        std::string line;
        int code;
    };
    const std::string dir = (std::filesystem::temp_directory_path() / ("gatestand_" + std::to_string(getpid()))).string();
    // Each row ends in a different way. A watch that found no carrier has nothing to judge and
    // ends with NODATA and code 0, while a gate open in vain fails with code 1. The 240 pictures
    // are 4 series of 60. The first row waits out the 160 s limit because its warehouse is never
    // reported as ready.
    const std::vector<Case> cases = {
        {"warehouse never finished", false, false, std::nullopt, "GATESTAND_RESULT FAIL: склад не достроился за 160 с", 1},
        {"no spawned units: pictures from above only", false, true, std::nullopt, "GATESTAND_RESULT OK: кадры в " + dir, 0},
        {"watch without a carrier", true, true, std::nullopt,
         "GATEWATCH_RESULT NODATA: серий 0, кадров у ворот 0 (створка открыта 0, ЗАКРЫТА 0), кадры в " + dir, 0},
        {"watch with a gate open in vain", true, true, GateMasks{0b0010, 0, 0},
         "GATEWATCH_RESULT FAIL: серий 4, кадров у ворот 240 (створка открыта 0, ЗАКРЫТА 240), кадры в " + dir, 1},
        {"watch with good frames", true, true, GateMasks{0b0001, 0b0001, 0},
         "GATEWATCH_RESULT OK: серий 4, кадров у ворот 240 (створка открыта 240, ЗАКРЫТА 0), кадры в " + dir, 0},
    };
    for (const Case& c : cases) {
        FakePort port;
        // The building query is the single one answered, and the rest get no reply. The ready flag
        // comes from the row, so the same answer holds for the whole run.
        port.answer = [&](const Query& q) -> std::optional<Reply> {
            if (std::holds_alternative<query::BuildingNear>(q)) return reply::Building{c.warehouse_ready, "Склад", true};
            return std::nullopt;
        };
        // Set by hand instead of read from the environment, so the run does not depend on the
        // caller's variables.
        GateStand g;
        g.enabled = true;
        g.watch = c.watch;
        g.dir = dir;
        g.site = {0.0, 0.0, 1.0};
        StandView v;
        v.terrain = true;
        if (c.masks) {
            // A walking carrier 15 m from the site, and the warehouse's gates.
            v.units = {StandUnit{0, 1, {std::sin(15.0 / PLANET_RADIUS_M), 0.0, std::cos(15.0 / PLANET_RADIUS_M)}}};
            v.gates = c.masks;
        }
        // The frame limit stops a run that hangs: 20000 frames of 0.1 s are 2000 s, far beyond the
        // 160 s wait. The check after the loop then fails, before port.ended is read.
        for (int frame = 0; frame < 20000 && !port.ended; ++frame) {
            // The world keeps pace with the frames: three ticks a tenth of a second.
            v.tick = 3 * static_cast<uint64_t>(frame);
            g.elapsed += 0.1f;
            gate_stand_step(g, port, v);
        }
        ASSERT_TRUE(port.ended) << c.name;
        EXPECT_EQ(port.ended->line, c.line) << c.name;
        EXPECT_EQ(port.ended->code, c.code) << c.name;
        EXPECT_EQ(port.ended->stream, ResultStream::StdErr) << c.name;
        const size_t tops = std::count_if(port.shots.begin(), port.shots.end(),
                                          [](const std::string& s) { return s.find("top_") != std::string::npos; });
        // Of these rows, the plain stand with a ready warehouse alone takes the 8 pictures from
        // above. The watch takes none, and the failed run ends before them.
        EXPECT_EQ(tops, (c.watch || !c.warehouse_ready) ? 0u : 8u) << c.name;
        EXPECT_TRUE(port.pushed_of<cmd::DebugSpawn>().empty() || !c.watch) << c.name << ": the watch spawns nobody";
        // The stand's commands must carry the replay origin, whichever way the run ended.
        for (const BusRecord& r : port.pushed) EXPECT_EQ(r.origin, CommandOrigin::replay()) << c.name;
    }
    std::filesystem::remove_all(dir);
}

TEST(GateStand, AFolderThatCannotBeMadeIsNamedOnceBeforeItsCause) {
    const std::filesystem::path parent =
        std::filesystem::temp_directory_path() / ("gatestand_blocked_" + std::to_string(getpid()));
    std::filesystem::create_directories(parent);
    const std::string file = (parent / "file").string();
    std::ofstream(file) << "not a folder";
    std::error_code ec;
    // The test provokes the same failure itself to learn the system's own wording, which differs
    // between platforms; the expected line below ends with this message.
    std::filesystem::create_directories(file + "/frames", ec);
    ASSERT_TRUE(ec) << "the fixture's folder must be impossible to make";

    FakePort port;
    GateStand g;
    g.enabled = true;
    g.dir = file + "/frames";
    // A single step at 0.6 s must already end the run, so the folder is tried before any command
    // is pushed.
    g.elapsed = 0.6f;
    gate_stand_step(g, port, StandView{});
    ASSERT_TRUE(port.ended);
    EXPECT_EQ(port.ended->line, "GATESTAND_RESULT FAIL: папка кадров " + g.dir + ": " + ec.message());
    EXPECT_EQ(port.ended->code, 1);
    EXPECT_TRUE(port.pushed.empty()) << "no game is started";
    std::filesystem::remove_all(parent);
}

// The world's ticks at which a watch run reached its steps, took the pictures of its first
// series and ended.
struct GateWatchTicks {
    std::optional<uint64_t> waiting;   // the warehouse is ready: step 2
    std::optional<uint64_t> watching;  // the watch begins: step 4
    std::vector<uint64_t> first_series;
    std::optional<uint64_t> ended;
};

// Plays one watch run at a fixed number of ticks per frame and notes when it reached each mark.
// Without a carrier the view has no units and no gate masks. Frame time still grows by 0.1 s
// whatever the ticks do, so a wait counted in frame time would give different tick distances for
// each speed.
GateWatchTicks gate_watch_ticks(uint64_t ticks_per_frame, bool carrier, const std::string& dir) {
    testing::FakePort port;
    port.answer = [](const Query& q) -> std::optional<Reply> {
        if (std::holds_alternative<query::BuildingNear>(q)) return reply::Building{true, "Склад", true};
        return std::nullopt;
    };
    GateStand g;
    g.enabled = true;
    g.watch = true;
    g.dir = dir;
    g.site = {0.0, 0.0, 1.0};
    StandView v;
    v.terrain = true;
    if (carrier) {
        v.units = {StandUnit{0, 1, {std::sin(15.0 / PLANET_RADIUS_M), 0.0, std::cos(15.0 / PLANET_RADIUS_M)}}};
        v.gates = GateMasks{0b0001, 0b0001, 0};
    }
    GateWatchTicks t;
    for (uint64_t frame = 0; frame < 20000 && !port.ended; ++frame) {
        const uint64_t tick = frame * ticks_per_frame;
        v.tick = tick;
        g.elapsed += 0.1f;  // every frame is capped at a tenth of a second
        // Remembering how many lines existed before the step lets the loop below give the current
        // tick to the new lines alone.
        const size_t printed = port.err.size();
        gate_stand_step(g, port, v);
        // The first frame found in the step is kept; later frames in the same step must not move
        // the mark.
        if (g.step == 2 && !t.waiting) t.waiting = tick;
        if (g.step == 4 && !t.watching) t.watching = tick;
        for (size_t i = printed; i < port.err.size(); ++i)
            if (port.err[i].starts_with("GATEWATCH кадр 0_")) t.first_series.push_back(tick);
        if (port.ended) t.ended = tick;
    }
    return t;
}

// The world runs on its own thread, so a frame may see one tick or fifteen. The watch waits
// 30 s of the world's time before it starts, takes a picture each 0.35 s of it (10.5 ticks:
// the first frame at or past that) and ends 40 s after it last found no carrier.
TEST(GateStand, WatchWaitsCountTheWorldsTicks) {
    struct Case {
        uint64_t ticks_per_frame;
        uint64_t watch_after;     // ticks from the ready warehouse to the watch
        uint64_t picture_gap;     // ticks between the pictures of a series
        uint64_t no_carrier_end;  // ticks from the watch's start to its end without a carrier
    };
    // Waits end on whole frames. At 7 ticks a frame the 900 ticks of the first wait are reached at
    // 129 × 7 = 903, and the 10.5 ticks between pictures at 14. The wait before the watch is over
    // at exactly 900 ticks, but the end without a carrier comes only past 1200: 1201 at one tick a
    // frame, 1215 at fifteen.
    const Case cases[] = {
        {1, 900, 11, 1201},   // a starved world: ten frames and more per picture
        {3, 900, 12, 1203},   // the world keeps pace with the frames
        {7, 903, 14, 1204},
        {15, 900, 15, 1215},  // slow frames: a picture every frame
    };
    const std::string dir = (std::filesystem::temp_directory_path() / ("gatewatch_" + std::to_string(getpid()))).string();
    for (const Case& c : cases) {
        const GateWatchTicks seen = gate_watch_ticks(c.ticks_per_frame, true, dir);
        ASSERT_TRUE(seen.waiting && seen.watching) << c.ticks_per_frame;
        EXPECT_EQ(*seen.watching - *seen.waiting, c.watch_after) << c.ticks_per_frame;
        ASSERT_EQ(seen.first_series.size(), 60u) << c.ticks_per_frame;
        // A set with one value means that every gap is equal, so each wait counts from the picture
        // before. Counting from a fixed schedule of 10.5 ticks would, at 3 ticks a frame, give
        // pictures at 12 and 21 and so gaps of both 12 and 9.
        std::set<uint64_t> gaps;
        for (size_t i = 1; i < seen.first_series.size(); ++i) gaps.insert(seen.first_series[i] - seen.first_series[i - 1]);
        EXPECT_EQ(gaps, std::set<uint64_t>{c.picture_gap}) << c.ticks_per_frame;

        const GateWatchTicks empty = gate_watch_ticks(c.ticks_per_frame, false, dir);
        ASSERT_TRUE(empty.watching && empty.ended) << c.ticks_per_frame;
        EXPECT_EQ(*empty.ended - *empty.watching, c.no_carrier_end) << c.ticks_per_frame;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vesk::demo_gates
