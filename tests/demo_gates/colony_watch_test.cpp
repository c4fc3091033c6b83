/*
 * Feeds snapshots and frame times to the colony watch through a fake port, then reads back the
 * printed lines, camera commands and pictures. A cycle starts once the period has passed: it
 * prints a line for each side and a count, then tours every main base in five views, one picture
 * each. Time gathered in the watch drives the tour, so frame lengths are chosen to fall just short
 * of a limit or just past it. The census, its text line and the camera focus are also tested
 * directly, without the tour.
 */
#include "demo_gates/colony_watch.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fake_port.h"
#include "gate_states.h"

namespace vesk::demo_gates {
namespace {

using testing::FakePort;
using testing::units_snapshot;

// A point `m` metres along the ground from `base`'s pole, towards +x; side 1's base is elsewhere.
DVec3 at_m(double m) { return {std::sin(m / R), 0.0, std::cos(m / R)}; }
const DVec3 OTHER_BASE{1.0, 0.0, 0.0};

// A building counts as finished in its default state; `done` = false puts it under construction,
// which the census counts separately.
SnapshotBuilding colony_watch_building(BuildingKind kind, uint8_t faction, const DVec3& at, bool done = true) {
    SnapshotBuilding b;
    b.kind = kind;
    b.faction = faction;
    b.normal = at;
    if (!done) b.state = BuildingState{BuildingState::Tag::Construction, 0.5f};
    return b;
}

// One colony a side: side 0 at the pole, side 1 on the x axis; no units.
WorldSnapshot two_colonies() {
    WorldSnapshot s = units_snapshot(0);
    s.buildings = {colony_watch_building(BuildingKind::MainBase, 0, at_m(0.0)), colony_watch_building(BuildingKind::MainBase, 1, OTHER_BASE)};
    return s;
}

// `n` side-0 units 100 m from the pole base; the first ones with the given statuses.
WorldSnapshot crowd(size_t n, std::vector<uint8_t> statuses) {
    // Units beyond the end of `statuses` keep the status from `units_snapshot`, which the census
    // counts as busy: 12 units with 8 statuses give 4 busy ones. The `i < n` bound stops a longer
    // status list from writing past the units.
    WorldSnapshot s = units_snapshot(n);
    for (size_t i = 0; i < n; ++i) s.normal[i] = at_m(100.0);
    for (size_t i = 0; i < statuses.size() && i < n; ++i) s.ustatus[i] = statuses[i];
    return s;
}

// Keeps the watch and its port together, so gathered time, the current view and the recorded calls
// carry over from frame to frame. The period is 10 s, which is why a first frame of 10 s starts a
// cycle at once.
struct Watch {
    ColonyWatch g;
    FakePort port;
    Watch() {
        g.enabled = true;
        g.period_s = 10.0f;
        g.dir = (std::filesystem::path(::testing::TempDir()) / "colonywatch").string();
    }
    void frame(const WorldSnapshot& s, float dt) { colony_watch_step(g, port, s, dt); }
};

TEST(ColonyWatch, OneCycleOverOneColonyASide) {
    Watch w;
    const WorldSnapshot s = two_colonies();
    w.frame(s, 9.9f);
    EXPECT_TRUE(w.port.err.empty()) << "the period has not passed";
    w.frame(s, 0.1f);
    ASSERT_EQ(w.port.err.size(), 3u);
    EXPECT_TRUE(w.port.err[0].starts_with("COLONYWATCH сторона 0: ")) << w.port.err[0];
    EXPECT_TRUE(w.port.err[1].starts_with("COLONYWATCH сторона 1: ")) << w.port.err[1];
    EXPECT_EQ(w.port.err[2], "COLONYWATCH цикл 1: колоний в облёте 2 (кадров 10)");
    // By the timings in the next test a colony takes 5 × 0.2 s of waiting before camera moves, 2.2
    // s for the overview and 4 × 0.8 s for the sides, so 6.4 s. Two colonies need about 128 frames
    // of 0.1 s plus those spent finding files, which fits within 200; the bound keeps a stalled
    // tour from looping forever.
    for (int i = 0; i < 200 && w.port.shots.size() < 10; ++i) w.frame(s, 0.1f);
    std::vector<std::string> names;
    for (const std::string& p : w.port.shots) names.push_back(std::filesystem::path(p).filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"cw_r001_f0_c00_top.png", "cw_r001_f0_c00_n.png", "cw_r001_f0_c00_e.png",
                                               "cw_r001_f0_c00_s.png", "cw_r001_f0_c00_w.png", "cw_r001_f1_c00_top.png",
                                               "cw_r001_f1_c00_n.png", "cw_r001_f1_c00_e.png", "cw_r001_f1_c00_s.png",
                                               "cw_r001_f1_c00_w.png"}));
    std::vector<double> heights;
    for (const auto& a : w.port.pushed_of<cmd::CameraSetAltitude>()) heights.push_back(a.meters);
    EXPECT_EQ(heights, (std::vector<double>{120, 45, 45, 45, 45, 120, 45, 45, 45, 45}));
    // One bus run for each view, not one for each command: every view moves the focus and sets the
    // altitude.
    EXPECT_EQ(w.port.runs, 10u);
}

TEST(ColonyWatch, ViewsHoldTheirTimeAndFramesWaitingForAPictureDoNotCount) {
    Watch w;
    w.port.shots_written = false;
    const WorldSnapshot s = two_colonies();
    w.frame(s, 10.0f);  // the cycle starts
    w.frame(s, 0.15f);
    EXPECT_TRUE(w.port.pushed.empty()) << "0.2 s before the first camera move";
    // 0.15 + 0.06 = 0.21 s, just past the 0.2 s wait.
    w.frame(s, 0.06f);
    EXPECT_EQ(w.port.pushed_of<cmd::CameraFocus>().size(), 1u);
    w.frame(s, 2.1f);
    EXPECT_TRUE(w.port.shots.empty()) << "the overview holds 2.2 s";
    w.frame(s, 0.15f);
    ASSERT_EQ(w.port.shots.size(), 1u);
    for (int i = 0; i < 5; ++i) w.frame(s, 5.0f);  // waiting for the file: no time gathers
    EXPECT_EQ(w.port.pushed_of<cmd::CameraFocus>().size(), 1u);
    w.port.files.insert(w.port.shots[0]);
    // The frame that finds the file does not count its own time either. Its 5 s would otherwise
    // cover the wait before the next camera move, which still needs the 0.25 s below.
    w.frame(s, 5.0f);  // the file is there: forgotten
    w.frame(s, 0.25f);
    EXPECT_EQ(w.port.pushed_of<cmd::CameraFocus>().size(), 2u);
    w.frame(s, 0.75f);
    EXPECT_EQ(w.port.shots.size(), 1u) << "a side view holds 0.8 s";
    w.frame(s, 0.1f);
    EXPECT_EQ(w.port.shots.size(), 2u);
}

TEST(ColonyWatch, NextCycleStartsAPeriodAfterTheLastPicture) {
    Watch w;
    const WorldSnapshot s = two_colonies();
    w.frame(s, 10.0f);
    for (int i = 0; i < 200 && w.port.shots.size() < 10; ++i) w.frame(s, 0.1f);
    ASSERT_EQ(w.port.shots.size(), 10u);
    w.frame(s, 50.0f);  // finds the last picture's file: no time gathers
    const size_t lines = w.port.err.size();
    // 9.5 s leaves the period unfinished and the next 0.5 s completes it. Had the 50 s above
    // counted, the second cycle would have started already.
    w.frame(s, 9.5f);
    EXPECT_EQ(w.port.err.size(), lines);
    w.frame(s, 0.5f);
    EXPECT_EQ(w.port.err.back(), "COLONYWATCH цикл 2: колоний в облёте 2 (кадров 10)");
}

TEST(ColonyWatch, SideWithoutAMainBaseStillGetsItsLine) {
    Watch w;
    WorldSnapshot s = two_colonies();
    // Removes side 1's base, the last in the list. The side's stock line does not depend on a
    // base, but the tour does: one colony and 5 pictures instead of two and 10.
    s.buildings.pop_back();
    s.sides[1].power_balance = -3.0f;
    s.sides[0].power_balance = 12.5f;
    s.sides[0].resources.regolith = 30.0f;
    s.sides[0].resources.metal = 250.5f;
    s.sides[0].resources.water = 0.0f;
    s.sides[0].tessarin_built = 7;
    s.sides[0].spawn_queue = 2;
    s.sides[0].factory_metal = 90.0f;
    w.frame(s, 10.0f);
    EXPECT_EQ(w.port.err, (std::vector<std::string>{
                              "COLONYWATCH сторона 0: юнитов 0 построено 7 очередь 2 рег 30 мет 250.5 вода 0 энерго +12.5 "
                              "фабр_металл 90",
                              "COLONYWATCH сторона 1: юнитов 0 построено 0 очередь 0 рег 0 мет 0 вода 0 энерго -3 "
                              "фабр_металл 0",
                              "COLONYWATCH цикл 1: колоний в облёте 1 (кадров 5)"}));
}

TEST(ColonyWatch, ResidentMarks) {
    struct Case {
        const char* name;
        WorldSnapshot units;
        std::string line;
    };
    // 4 waiting, 2 reserve, 1 warehouse full, 1 guard.
    const std::vector<uint8_t> idle = {20, 20, 20, 20, 29, 29, 4, 24};
    // The crowd mark depends on the number of residents as well as on the idle ones: 7 idle among
    // 12 and 6 among 10 get it, 7 among 9 do not. Guards are counted apart from the idle, so the
    // first list holds eight statuses but seven idle units. A colony with no residents has its own
    // mark.
    const Case cases[] = {
        {"12 with 7 idle", crowd(12, idle),
         "COLONYWATCH f=0 c=00 жителей 12 (ждут 4, резерв 2, склад_полон 1, охрана 1, заняты 4) зданий 1+0стр [штаб×1] "
         "ПРОБЛЕМА-ТОЛПА"},
        {"9 with 7 idle", crowd(9, idle),
         "COLONYWATCH f=0 c=00 жителей 9 (ждут 4, резерв 2, склад_полон 1, охрана 1, заняты 1) зданий 1+0стр [штаб×1]"},
        {"10 with 6 waiting", crowd(10, {20, 20, 20, 20, 20, 20}),
         "COLONYWATCH f=0 c=00 жителей 10 (ждут 6, резерв 0, склад_полон 0, охрана 0, заняты 4) зданий 1+0стр [штаб×1] "
         "ПРОБЛЕМА-ТОЛПА"},
        {"nobody", crowd(0, {}),
         "COLONYWATCH f=0 c=00 жителей 0 (ждут 0, резерв 0, склад_полон 0, охрана 0, заняты 0) зданий 1+0стр [штаб×1] "
         "ПУСТАЯ-КОЛОНИЯ"},
    };
    for (const Case& c : cases) {
        WorldSnapshot s = c.units;
        s.buildings = {colony_watch_building(BuildingKind::MainBase, 0, at_m(0.0))};
        const ColonyCensus census = count_colony(s, 0, at_m(0.0));
        EXPECT_EQ(colony_line(0, 0, census), c.line) << c.name;
    }
}

TEST(ColonyWatch, CensusCountsWithin260Metres) {
    WorldSnapshot s = units_snapshot(5);
    s.normal = {at_m(259.0), at_m(261.0), at_m(10.0), at_m(10.0), at_m(10.0)};
    s.state[2] = 3;    // dead
    s.faction[3] = 1;  // the other side
    // Apart from the base, the buildings test one rule each: finished, under construction, beyond
    // the radius (300 m) and the other side's (50 m). That leaves the base, one reactor and the
    // warehouse as built.
    s.buildings = {colony_watch_building(BuildingKind::MainBase, 0, at_m(0.0)),
                   colony_watch_building(BuildingKind::Reactor, 0, at_m(100.0)),
                   colony_watch_building(BuildingKind::Reactor, 0, at_m(120.0), false),
                   colony_watch_building(BuildingKind::Warehouse, 0, at_m(200.0)),
                   colony_watch_building(BuildingKind::Sabatier, 0, at_m(300.0)),
                   colony_watch_building(BuildingKind::Fabricator, 1, at_m(50.0))};
    const ColonyCensus c = count_colony(s, 0, at_m(0.0));
    EXPECT_EQ(c.residents, 2u) << "259 m and 10 m count; 261 m, the dead and the other side do not";
    EXPECT_EQ(c.built, 3u);
    EXPECT_EQ(c.under_construction, 1u);
    // Two reactors appear although one is unfinished: the list of kinds covers both built and
    // under construction.
    EXPECT_EQ(c.kinds, "реактор×2 склад×1 штаб×1") << "sorted by name";
}

TEST(ColonyWatch, EnergyKeepsItsSign) {
    // Zero takes a plus sign too, and a whole number loses its fraction.
    EXPECT_EQ(signed_shortest(12.5f), "+12.5");
    EXPECT_EQ(signed_shortest(-3.0f), "-3");
    EXPECT_EQ(signed_shortest(0.0f), "+0");
}

TEST(ColonyWatch, ViewFocusLiesNinetyMetresAway) {
    const DVec3 base = at_m(1000.0);
    for (uint64_t view = 0; view < 5; ++view) {
        const ColonyShot shot{0, {base.x, base.y, base.z}, view, 0};
        EXPECT_NEAR(vesk::ground_distance_m(view_focus(shot), base), view == 0 ? 0.0 : 90.0, 1e-6) << view;
    }
    // The straight line from the base to the focus also dips slightly into the ground, but that
    // part is perpendicular to the tangent directions. The sign of the dot product therefore tells
    // the side: view 1 lies to the north, view 4 against the east.
    const TangentBasis t = tangent_basis(base);
    const DVec3 north = view_focus({0, {base.x, base.y, base.z}, 1, 0});
    EXPECT_GT(glm::dot(north - base, t.north), 0.0);
    const DVec3 west = view_focus({0, {base.x, base.y, base.z}, 4, 0});
    EXPECT_LT(glm::dot(west - base, t.east), 0.0);
}

// No wall-time bound of its own: a picture not yet on disk holds the tour however long it takes
// (the watchdog ends a stuck run), and the tour goes on once it is there.
TEST(ColonyWatch, PictureHoldsTheTourUntilItsFileExists) {
    Watch w;
    w.port.shots_written = false;
    const WorldSnapshot s = two_colonies();
    w.frame(s, 10.0f);
    w.frame(s, 0.2f);
    w.frame(s, 2.2f);
    ASSERT_EQ(w.port.shots.size(), 1u);
    w.frame(s, 0.1f);
    // Two hours pass on the port's clock alone. The two frames after it carry 0.3 s, enough for
    // the next camera move if the missing file did not hold the tour.
    w.port.clock += std::chrono::hours(2);
    w.frame(s, 0.1f);
    w.frame(s, 0.2f);
    EXPECT_EQ(w.port.pushed_of<cmd::CameraFocus>().size(), 1u) << "still the first view";
    EXPECT_FALSE(w.port.ended);
    w.port.files.insert(w.port.shots[0]);
    w.frame(s, 0.1f);
    w.frame(s, 0.2f);
    EXPECT_EQ(w.port.pushed_of<cmd::CameraFocus>().size(), 2u) << "the next view";
}

}  // namespace
}  // namespace vesk::demo_gates
