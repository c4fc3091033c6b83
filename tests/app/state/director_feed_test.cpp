/*
 * Feeds hand-made world snapshots to the spectator code and checks its log lines, picture paths,
 * notices and camera inputs. spectator_frame ties the parts together for one frame;
 * director_report, smoke_report and director_inputs are also tested alone. SpectatorMemory carries
 * what must outlast a frame, such as when a report was last made and how long each unit has
 * waited, so a test keeps one memory for a run and gives it rising ticks. Director lines come at
 * least 300 ticks apart, statistics and stall warnings at least 1800.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "app/state/director_feed.h"
#include "simulation/status.h"
#include "world/units.h"

namespace vesk::app {
namespace {

const DVec3 DIRECTOR_FEED_HOME = glm::normalize(DVec3(0.3, 0.2, 0.9));

// Moves along a great circle: m metres of ground become an angle, and the point turns by it from n
// towards east. The result stays a unit vector because n and east are perpendicular unit vectors,
// so distances can be checked in metres of arc.
DVec3 director_feed_east_of(const DVec3& n, double m) {
    const double a = m / R;
    return std::cos(a) * n + std::sin(a) * tangent_basis(n).east;
}

// One row of a test world. The defaults give a live, digging unit of side 0, which raises no stall
// warning, so a list written {{}} means one harmless unit and {} means none.
struct Unit {
    DVec3 at = DIRECTOR_FEED_HOME;
    uint8_t faction = 0;
    uint8_t code = status::DIGGING;
    // Replaces the state byte but leaves the status code as it was, so a dead unit can still carry
    // the code for waiting.
    bool dead = false;
};

// The snapshot keeps units as parallel arrays, so each unit must add one entry to all four. Its
// place in the list is the number the warnings print after the # sign.
WorldSnapshot director_feed_world(uint64_t tick, const std::vector<Unit>& units) {
    WorldSnapshot s;
    s.tick = tick;
    for (const Unit& u : units) {
        s.normal.push_back(u.at);
        s.faction.push_back(u.faction);
        s.state.push_back(u.dead ? UNIT_DEAD : uint8_t{1});
        s.ustatus.push_back(u.code);
    }
    return s;
}

SnapshotBuilding director_feed_building(BuildingKind kind, BuildingState state, uint8_t faction, const DVec3& at = DIRECTOR_FEED_HOME) {
    SnapshotBuilding b;
    b.kind = kind;
    b.state = state;
    b.faction = faction;
    b.normal = at;
    return b;
}

// Searching backwards from position 0 can match at the start alone, so the rest of a long line is
// not scanned.
bool starts_with(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

std::vector<std::string> lines_starting(const std::vector<std::string>& lines, std::string_view prefix) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (starts_with(l, prefix)) out.push_back(l);
    return out;
}

// The spectator over a run of snapshots at the given ticks: the ticks whose frame printed a
// line with the prefix.
std::vector<uint64_t> ticks_with(std::string_view prefix, const std::vector<uint64_t>& ticks) {
    // One director and one memory for the whole run: the intervals are measured from what earlier
    // frames left in them.
    CameraDirector d;
    SpectatorMemory m;
    std::vector<uint64_t> out;
    for (uint64_t t : ticks) {
        const SpectatorFrame f = spectator_frame(d, m, director_feed_world(t, {{}}), 0.1f, std::nullopt);
        if (!lines_starting(f.lines, prefix).empty()) out.push_back(t);
    }
    return out;
}

TEST(Spectator, DirectorReportsEvery300TicksCountedFromTheLastReport) {
    // The interval runs from the last report, not from multiples of 300. 899 is 299 ticks after
    // 600 and stays silent, 905 is 305 after it and reports, and from there the next is due at
    // 1205, not 1200.
    const std::vector<uint64_t> ticks = {0, 150, 299, 300, 301, 599, 600, 880, 899, 905, 1204, 1205};
    EXPECT_EQ(ticks_with("DIRECTOR ", ticks), (std::vector<uint64_t>{300, 600, 905, 1205}));
}

TEST(Spectator, StatisticsEveryMinuteOfPlay) {
    // 5000 is 1400 ticks after the report at 3600. 5401 is 1801 after it, so a tick that was
    // skipped over delays a report but does not lose it.
    const std::vector<uint64_t> ticks = {0, 300, 1799, 1800, 1801, 3599, 3600, 5000, 5401};
    EXPECT_EQ(ticks_with("AISMOKE_STAT ", ticks), (std::vector<uint64_t>{1800, 3600, 5401}));
}

TEST(Spectator, DirectorLineNamesTheShotAltitudeShiftAndListSizes) {
    CameraDirector d;
    d.kind = ShotKind::Battle;
    d.shot_count = 7;
    d.altitude = 123.4;
    // The shift in the line is the ground distance from logged_focus to focus, here 50 m.
    d.logged_focus = DIRECTOR_FEED_HOME;
    d.focus = director_feed_east_of(DIRECTOR_FEED_HOME, 50.0);
    SpectatorMemory m;
    DirectorInputs in;
    in.sites = {DIRECTOR_FEED_HOME};
    in.battles = {DIRECTOR_FEED_HOME, DIRECTOR_FEED_HOME};
    in.workers = {DIRECTOR_FEED_HOME, DIRECTOR_FEED_HOME, DIRECTOR_FEED_HOME};
    // One tick short of the interval: no line, and the focus to measure from must stay as it is.
    EXPECT_FALSE(director_report(d, m, 299, in));
    const auto line = director_report(d, m, 300, in);
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, "DIRECTOR сцена=Battle №7 высота=123м сдвиг=50м события: стройки=1 бой=2 колонии=0 руки=3");
    // The next report measures from this report's focus.
    d.focus = director_feed_east_of(DIRECTOR_FEED_HOME, 80.0);
    const auto next = director_report(d, m, 600, in);
    ASSERT_TRUE(next);
    EXPECT_NE(next->find("сдвиг=30м"), std::string::npos) << *next;
}

// The division drops the remainder, so 1199 still gives picture 3. Six digits are a minimum width:
// 300,000,000 / 300 is 1,000,000 and keeps its seven.
TEST(Spectator, PictureNumberIsTheTickOver300InSixDigits) {
    const struct {
        std::string_view folder;
        uint64_t tick;
        std::string_view path;
    } cases[] = {
        {"shots", 300, "shots/dir_000001.png"},
        {"shots", 900, "shots/dir_000003.png"},
        {"shots", 1199, "shots/dir_000003.png"},
        {"a/b", 300'000'000, "a/b/dir_1000000.png"},
    };
    for (const auto& c : cases) EXPECT_EQ(director_shot_path(c.folder, c.tick), c.path) << c.tick;
}

TEST(Spectator, PicturesFollowTheReportsOnlyWithAFolder) {
    CameraDirector d;
    SpectatorMemory m;
    std::vector<std::string> pictures;
    // Reports fall due at 300, 600 and 900. The frames at 100 and 450 print no director line and
    // so ask for no picture.
    for (uint64_t t : {100, 300, 450, 600, 900}) {
        const SpectatorFrame f = spectator_frame(d, m, director_feed_world(t, {{}}), 0.1f, std::string("shots"));
        if (f.picture) pictures.push_back(*f.picture);
    }
    EXPECT_EQ(pictures, (std::vector<std::string>{"shots/dir_000001.png", "shots/dir_000002.png", "shots/dir_000003.png"}));

    CameraDirector d2;
    SpectatorMemory m2;
    // Tick 300 makes a report due at once, so the missing picture can come from the missing folder
    // alone.
    const SpectatorFrame f = spectator_frame(d2, m2, director_feed_world(300, {{}}), 0.1f, std::nullopt);
    EXPECT_EQ(lines_starting(f.lines, "DIRECTOR ").size(), 1u);
    EXPECT_FALSE(f.picture);
}

TEST(Spectator, ShotIsAnnouncedOnceWhenItsNumberChanges) {
    CameraDirector d;
    SpectatorMemory m;
    const WorldSnapshot snap = director_feed_world(10, {{}});
    const SpectatorFrame first = spectator_frame(d, m, snap, 0.1f, std::nullopt);
    ASSERT_TRUE(first.notice);
    EXPECT_EQ(*first.notice, "СМОТРИМ: ОБЩИЙ ПЛАН");
    ASSERT_TRUE(first.shot) << "a live unit gives the director a start";
    EXPECT_FALSE(spectator_frame(d, m, snap, 0.1f, std::nullopt).notice);
    // Changes the shot by hand, as a cut would. The call before it, with the number unchanged,
    // gave no notice.
    d.shot_count += 1;
    d.kind = ShotKind::Follow;
    const SpectatorFrame next = spectator_frame(d, m, snap, 0.1f, std::nullopt);
    ASSERT_TRUE(next.notice);
    EXPECT_EQ(*next.notice, "СМОТРИМ: РАБОТА ТЕССАРИН");
}

TEST(Spectator, NothingToWatchGivesNoShot) {
    CameraDirector d;
    SpectatorMemory m;
    EXPECT_FALSE(spectator_frame(d, m, director_feed_world(10, {}), 0.1f, std::nullopt).shot);
}

TEST(Spectator, StatisticsCountLiveUnitsWaitingUnitsAndFinishedBuildingsPerSide) {
    // Tick 1800 makes the first report due for a fresh memory. Side 0 has three units, but the
    // dead one counts neither as a unit nor as waiting, which leaves 2 and 1. Side 1 gets the unit
    // with faction byte 2 as its third.
    WorldSnapshot s = director_feed_world(1800, {
                                      {DIRECTOR_FEED_HOME, 0, status::AWAITING_ORDERS},
                                      {DIRECTOR_FEED_HOME, 0, status::DIGGING},
                                      {DIRECTOR_FEED_HOME, 0, status::AWAITING_ORDERS, true},
                                      {DIRECTOR_FEED_HOME, 1, status::AWAITING_ORDERS},
                                      {DIRECTOR_FEED_HOME, 2, status::CARRY_METAL},  // any faction byte but 0 is side 1
                                      {DIRECTOR_FEED_HOME, 1, status::BUILDING},
                                  });
    // The reactor under construction is left out, so side 0 has one building and side 1 has two.
    s.buildings = {director_feed_building(BuildingKind::MainBase, BuildingState::operational(), 0),
                   director_feed_building(BuildingKind::Reactor, BuildingState::construction(0.5f), 0),
                   director_feed_building(BuildingKind::Reactor, BuildingState::operational(), 1),
                   director_feed_building(BuildingKind::Warehouse, BuildingState::operational(), 1)};
    // Amounts are rounded, not cut: 250.6 prints as 251 and 1999.5 as 2000.
    s.sides[0].resources.regolith = 230.4f;
    s.sides[0].resources.metal = 250.6f;
    s.sides[1].resources.regolith = 0.0f;
    s.sides[1].resources.metal = 1999.5f;
    SpectatorMemory m;
    const auto lines = smoke_report(m, s);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0],
              "AISMOKE_STAT tick=1800 P0: юн=2 жду=1 зд=1 рег=230 мет=251 | P1: юн=3 жду=1 зд=2 рег=0 мет=2000");
}

// Minute checks over one world whose units change status per check.
std::vector<std::vector<std::string>> stall_lines(const std::vector<std::vector<Unit>>& checks) {
    SpectatorMemory m;
    std::vector<std::vector<std::string>> out;
    uint64_t tick = 0;
    for (const auto& units : checks) {
        // Steps by exactly one interval, so each call makes a check, the first one included. A
        // smaller step would let smoke_report skip some and shift the expected indices.
        tick += SMOKE_REPORT_TICKS;
        out.push_back(lines_starting(smoke_report(m, director_feed_world(tick, units)), "STALL "));
    }
    return out;
}

TEST(Spectator, UnitWaitingFourMinutesWarnsOnceAtTheThirdCheck) {
    const Unit waiting{DIRECTOR_FEED_HOME, 1, status::AWAITING_ORDERS};
    // The unit's count goes 1, 2, 3, 4, 5 over the checks, and the warning belongs to the moment
    // it reaches 3. Later checks stay silent although the unit still waits.
    const auto lines = stall_lines({{waiting}, {waiting}, {waiting}, {waiting}, {waiting}});
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_TRUE(lines[0].empty());
    EXPECT_TRUE(lines[1].empty());
    EXPECT_EQ(lines[2], (std::vector<std::string>{"STALL ЖДУН #0 (стор 1): 3 мин «ЖДУ КОМАНДЫ» на месте"}));
    EXPECT_TRUE(lines[3].empty());
    EXPECT_TRUE(lines[4].empty());
}

TEST(Spectator, WaitingCountRestartsAfterWorkOrDeath) {
    const Unit waiting{DIRECTOR_FEED_HOME, 0, status::AWAITING_ORDERS};
    const Unit working{DIRECTOR_FEED_HOME, 0, status::DIGGING};
    // Still has the waiting status, so it is death itself that has to reset the count.
    const Unit dead{DIRECTOR_FEED_HOME, 0, status::AWAITING_ORDERS, true};
    const struct {
        std::string_view name;
        std::vector<std::vector<Unit>> checks;
        size_t warned_at;  // the check with the one warning, or SIZE_MAX for none
    } cases[] = {
        {"work between", {{waiting}, {waiting}, {working}, {waiting}, {waiting}}, SIZE_MAX},
        {"work, then three", {{waiting}, {waiting}, {working}, {waiting}, {waiting}, {waiting}}, 5},
        {"death between", {{waiting}, {waiting}, {dead}, {waiting}, {waiting}}, SIZE_MAX},
    };
    for (const auto& c : cases) {
        const auto lines = stall_lines(c.checks);
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].size(), i == c.warned_at ? 1u : 0u) << c.name << ", check " << i;
    }
}

TEST(Spectator, CarrierThatHardlyMovesWarnsEveryCheck) {
    const DVec3 a = DIRECTOR_FEED_HOME;
    const DVec3 b = director_feed_east_of(DIRECTOR_FEED_HOME, 1.5);
    const DVec3 far = director_feed_east_of(DIRECTOR_FEED_HOME, 40.0);
    // Each check compares a unit with its place at the previous one. The 1.5 m there and the 1.5 m
    // back both warn, since this warning, unlike the one for waiting, is not limited to once. 40 m
    // counts as real movement.
    const auto lines = stall_lines({
        {{a, 0, status::CARRY_METAL}},
        {{b, 0, status::CARRY_METAL}},
        {{a, 0, status::CARRY_METAL}},
        {{far, 0, status::CARRY_METAL}},
        {{far, 0, status::DIGGING}},  // standing still at work is no stall
    });
    EXPECT_TRUE(lines[0].empty()) << "no position from an earlier check";
    EXPECT_EQ(lines[1], (std::vector<std::string>{"STALL ЗАВИС #0 (стор 0): «НЕСУ МЕТАЛЛ» но 1.5 м за минуту"}));
    EXPECT_EQ(lines[2].size(), 1u);
    EXPECT_TRUE(lines[3].empty());
    EXPECT_TRUE(lines[4].empty());
}

TEST(Spectator, StuckStatusesAreTheMovingOnes) {
    std::vector<uint8_t> warned;
    // Tries each status code on a unit that stays in place for two checks; a warning at the second
    // marks the code as one that implies movement. Waiting is left out because it has its own
    // rule, which needs three checks.
    for (uint8_t code = 1; code <= status::LABEL_COUNT; ++code) {
        if (code == status::AWAITING_ORDERS) continue;
        const Unit u{DIRECTOR_FEED_HOME, 0, code};
        if (stall_lines({{u}, {u}})[1].size() == 1) warned.push_back(code);
    }
    // Raw code values, so renumbering the statuses, or adding one that implies movement, means
    // updating this list.
    EXPECT_EQ(warned, (std::vector<uint8_t>{1, 5, 7, 9, 10, 11, 12, 14, 15, 21}));
}

TEST(Spectator, AtMostEightWarningsPerCheck) {
    std::vector<Unit> stuck(9, Unit{DIRECTOR_FEED_HOME, 0, status::TO_SITE});
    std::vector<Unit> waiting(9, Unit{DIRECTOR_FEED_HOME, 0, status::AWAITING_ORDERS});
    // The limit cuts by index, so the same first eight units warn at each check and the ninth is
    // not heard of while they are stuck.
    const auto moving = stall_lines({stuck, stuck, stuck});
    EXPECT_EQ(moving[1].size(), 8u);
    EXPECT_EQ(moving[2].size(), 8u);
    EXPECT_EQ(moving[1].back().rfind("STALL ЗАВИС #7 ", 0), 0u) << "units in index order";
    const auto idle = stall_lines({waiting, waiting, waiting, waiting});
    // Nine counts reach 3 together and eight are announced. At the next check the ninth stands at
    // 4, past the one value that warns.
    EXPECT_EQ(idle[2].size(), 8u);
    EXPECT_TRUE(idle[3].empty()) << "the ninth unit's count passed 3 unannounced";
}

TEST(Spectator, NewUnitsJoinTheChecks) {
    const Unit waiting{DIRECTOR_FEED_HOME, 0, status::AWAITING_ORDERS};
    // The second unit appears at check 1, so its count reaches 3 one check later than the first
    // unit's. Counts are kept per unit, and the memory has to grow with the list.
    const auto lines = stall_lines({{waiting}, {waiting, waiting}, {waiting, waiting}, {waiting, waiting}});
    EXPECT_EQ(lines[2], (std::vector<std::string>{"STALL ЖДУН #0 (стор 0): 3 мин «ЖДУ КОМАНДЫ» на месте"}));
    EXPECT_EQ(lines[3], (std::vector<std::string>{"STALL ЖДУН #1 (стор 0): 3 мин «ЖДУ КОМАНДЫ» на месте"}));
}

TEST(Spectator, DirectorListsFromTheSnapshot) {
    WorldSnapshot s = director_feed_world(0, {});
    // A building under construction is a site whatever its kind, so the unfinished main base goes
    // there and not to the colonies. The finished warehouse is in neither list.
    s.buildings = {director_feed_building(BuildingKind::Reactor, BuildingState::construction(0.2f), 1, director_feed_east_of(DIRECTOR_FEED_HOME, 1.0)),
                   director_feed_building(BuildingKind::MainBase, BuildingState::operational(), 0, director_feed_east_of(DIRECTOR_FEED_HOME, 2.0)),
                   director_feed_building(BuildingKind::MainBase, BuildingState::construction(0.9f), 1, director_feed_east_of(DIRECTOR_FEED_HOME, 3.0)),
                   director_feed_building(BuildingKind::Warehouse, BuildingState::operational(), 0, director_feed_east_of(DIRECTOR_FEED_HOME, 4.0))};
    // The first number of a pair is the shooter's unit index. Every eighth pair is taken, which
    // gives three battles from twenty.
    for (int i = 0; i < 20; ++i) s.fire_pairs.push_back({static_cast<uint32_t>(i), 0u});
    // The shooters' positions are looked up by index, so the units 0 to 19 named in the pairs must
    // exist. Spacing them 1 m apart makes each position tell which unit was picked.
    for (int i = 0; i < 20; ++i)
        s.normal.push_back(director_feed_east_of(DIRECTOR_FEED_HOME, 100.0 + i)), s.faction.push_back(0), s.state.push_back(1),
            s.ustatus.push_back(status::DIGGING);
    const DirectorInputs in = director_inputs(s);
    EXPECT_EQ(in.sites, (std::vector<DVec3>{director_feed_east_of(DIRECTOR_FEED_HOME, 1.0), director_feed_east_of(DIRECTOR_FEED_HOME, 3.0)}));
    EXPECT_EQ(in.colonies, (std::vector<DVec3>{director_feed_east_of(DIRECTOR_FEED_HOME, 2.0)}));
    // Pairs 0, 8 and 16: their shooters.
    EXPECT_EQ(in.battles, (std::vector<DVec3>{s.normal[0], s.normal[8], s.normal[16]}));
    // No side has a commander view in this snapshot.
    EXPECT_FALSE(in.subject);
}

TEST(Spectator, WorkersAreTheFirst24ThenEvery40thUpTo32) {
    std::vector<Unit> units;
    // 400 units leave 398 that can be picked, enough for the 320th found that the last pick needs.
    for (int i = 0; i < 400; ++i) units.push_back({director_feed_east_of(DIRECTOR_FEED_HOME, i), 0, status::DIGGING});
    units[3].code = status::AWAITING_ORDERS;  // skipped: the found count goes on with unit 4
    units[5].dead = true;
    const DirectorInputs in = director_inputs(director_feed_world(0, units));
    ASSERT_EQ(in.workers.size(), DIRECTOR_MAX_WORKERS);
    std::vector<size_t> picked;
    // Turns picked positions back into unit numbers. Exact comparison works because the positions
    // are copied unchanged and no two units share one.
    for (const DVec3& w : in.workers)
        for (size_t i = 0; i < units.size(); ++i)
            if (units[i].at == w) picked.push_back(i);
    // Found units: 0, 1, 2, 4, 6, 7, ...; the 24 first end at unit 25, then the 40th, 80th ...
    // found are units 41, 81, ..., 321.
    std::vector<size_t> want = {0, 1, 2, 4};
    for (size_t i = 6; i <= 25; ++i) want.push_back(i);
    // From unit 6 on, two units have been skipped, so the k-th found, counted from 1, is unit k +
    // 1. Eight such picks on top of the first 24 make up the limit of 32.
    for (size_t k = 40; want.size() < DIRECTOR_MAX_WORKERS; k += 40) want.push_back(k + 1);
    EXPECT_EQ(picked, want);
}

TEST(Spectator, SubjectIsSideZerosCommanderCameraElseSideOnes) {
    WorldSnapshot s = director_feed_world(0, {});
    AiWorldView v1;
    // Twice the unit length, so the check below fails if the focus is passed on without being
    // normalised.
    v1.camera.focus = 2.0 * director_feed_east_of(DIRECTOR_FEED_HOME, 500.0);
    s.ai_views[1] = v1;
    auto in = director_inputs(s);
    ASSERT_TRUE(in.subject);
    EXPECT_NEAR(glm::length(*in.subject - director_feed_east_of(DIRECTOR_FEED_HOME, 500.0)), 0.0, 1e-12) << "normalised";
    AiWorldView v0;
    v0.camera.focus = DIRECTOR_FEED_HOME;
    // Side 1's view stays in place, 500 m away, so the second answer shows which side takes
    // precedence.
    s.ai_views[0] = v0;
    in = director_inputs(s);
    ASSERT_TRUE(in.subject);
    EXPECT_NEAR(glm::length(*in.subject - DIRECTOR_FEED_HOME), 0.0, 1e-15);
}

}  // namespace
}  // namespace vesk::app
