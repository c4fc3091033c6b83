/*
 * Pushes commands with their origins onto an AppState's bus, drains them with bus_exec and checks
 * where each one lands: in the world, in a network match's feed, in application state such as the
 * camera, or as a refusal stored per side and logged. Pushing alone changes nothing, so the world,
 * the tick or the match must be in place before bus_exec runs, and so must a log capture. Some
 * commands leave a follow-up command on the bus, which the tests read from its records after the
 * run. The first test calls route_records directly, to look at the split between timed and
 * immediate commands without applying either.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "core/log.h"
#include "geo/sphere.h"
#include "app/app_state.h"
#include "bus/bus_executor.h"
#include "net_match/driver.h"
#include "net_match/payloads.h"

namespace vesk {
namespace {

// A place on the ground is a unit direction from the planet's centre, not metres. The raw vector
// is about 0.97 long, so it has to be normalised.
const DVec3 BUS_EXEC_SITE = glm::normalize(DVec3(0.3, 0.2, 0.9));

// The point d metres east of n along the ground.
DVec3 bus_exec_east_of(const DVec3& n, double d) { return glm::normalize(n + (d / R) * tangent_basis(n).east); }

// The press in the middle goes to the callback during routing and takes no place in the batch.
// Records 0 and 2 therefore become batch entries 0 and 1, each keeping its own origin.
TEST(BusExecutor, WorldCommandsBecomeTimedCommandsAroundAnImmediateButtonPress) {
    std::vector<std::string> seen;
    std::vector<BusRecord> records{
        {cmd::Move{DVec3(0.0, 0.0, 1.0)}, CommandOrigin::pc()},
        {cmd::UiPress{UiButton{}}, CommandOrigin::mobile()},
        {cmd::Move{DVec3(1.0, 0.0, 0.0)}, CommandOrigin::remote(101)},
    };
    // 12 is the tick that each timed command in the batch carries.
    auto batch = route_records(records, 12, true, [&](const Command& c, const CommandOrigin& o) {
        seen.push_back(std::string(command_name(c)) + " " + debug_text(o));
    });
    ASSERT_EQ(batch.size(), 2u);
    EXPECT_EQ(debug_text(batch[0].command), debug_text(records[0].command));
    EXPECT_EQ(debug_text(batch[1].command), debug_text(records[2].command));
    EXPECT_EQ(batch[0].tick, 12u);
    EXPECT_EQ(batch[1].tick, 12u);
    EXPECT_EQ(batch[0].origin, CommandOrigin::pc());
    EXPECT_EQ(batch[1].origin, CommandOrigin::remote(101));
    // One entry in total also shows that neither Move was handed to the callback besides being
    // batched.
    EXPECT_EQ(seen, (std::vector<std::string>{"UiPress Mobile"}));
}

// Routing lines are written at trace level; the test turns it on for the executor's target.
struct TraceLines {
    // A reference to the target itself, so a changed level would outlast this object if the
    // destructor did not put it back.
    log::Target& lg = log::target("vesk");
    // Members are initialised before the constructor body runs, so this holds the level from
    // before it was raised to trace.
    log::Level was = lg.level();
    log::Capture cap;
    TraceLines() { lg.set_level(log::Level::trace); }
    ~TraceLines() { lg.set_level(was); }
};

// The tick comes from last_snapshot_tick: 40 + 2 = 42. The zoom is no world command, so its line
// names no tick.
TEST(BusExecutor, WorldCommandsAreScheduledTwoTicksAfterTheNewestSnapshotWithATraceLine) {
    AppState s;
    s.sim = Simulation::create(2, 7, glm::vec3(BUS_EXEC_SITE));
    s.last_snapshot_tick = 40;
    TraceLines trace;
    s.bus.push(cmd::Move{DVec3(0.0, 0.0, 1.0)}, CommandOrigin::pc());
    s.bus.push(cmd::CameraZoom{2.0}, CommandOrigin::mobile());
    s.bus_exec();
    EXPECT_TRUE(trace.cap.contains("BUS→sim Move { target: [0, 0, 1] } от Pc на тик 42"));
    EXPECT_TRUE(trace.cap.contains("BUS→мир CameraZoom { factor: 2 } от Mobile"));
}

// DemolishAt names side 1 and BuildAt names side 0, so both refusal slots have to be filled in a
// single run.
TEST(BusExecutor, WithoutAWorldWorldCommandsAreRefusedWithAWarnLine) {
    log::Capture cap;
    AppState s;
    s.bus.push(cmd::Move{DVec3(0.0, 0.0, 1.0)}, CommandOrigin::remote(2));
    s.bus.push(cmd::DemolishAt{1, BUS_EXEC_SITE}, CommandOrigin::remote(2));
    s.bus.push(cmd::BuildAt{0, BuildingKind::Reactor, BUS_EXEC_SITE}, CommandOrigin::ai(0));
    s.bus_exec();
    EXPECT_TRUE(cap.contains("BUS→sim Move { target: [0, 0, 1] } от Remote { peer: 2 } — ОТКАЗ: НЕТ МИРА"));
    ASSERT_TRUE(s.last_refusal[1].has_value());
    EXPECT_EQ(s.last_refusal[1]->text, "НЕТ МИРА");
    ASSERT_TRUE(s.last_refusal[0].has_value());
    EXPECT_EQ(s.last_refusal[0]->text, "НЕТ МИРА");
    // Refused commands are dropped, not kept on the bus for a world that loads later.
    EXPECT_TRUE(s.bus.records.empty());
}

// The selects name different units, so the end state depends on their order: the later one leaves
// unit 1 selected and unit 0 not. The snapshot is taken without stepping the simulation, so
// bus_exec itself must have applied both.
TEST(BusExecutor, InProcessWorldAppliesTheBatchAtOnceInOrder) {
    AppState s;
    s.sim = Simulation::create(2, 7, glm::vec3(BUS_EXEC_SITE));
    s.bus.push(cmd::Select{{0}, false}, CommandOrigin::remote(101));
    s.bus.push(cmd::Select{{1}, false}, CommandOrigin::ai(1));
    s.bus_exec();
    const WorldSnapshot snap = s.sim->snapshot();
    EXPECT_EQ(snap.selected[0], 0);
    EXPECT_NE(snap.selected[1], 0);
}

TEST(BusExecutor, CameraAltitudeIsClamped) {
    // Each row is the altitude asked for and the one expected: 5 rises to the floor of 15, 1e9
    // falls to the ceiling of 8,000,000, and 40 lies between them and passes unchanged.
    const std::pair<double, double> rows[] = {{5.0, 15.0}, {1e9, 8'000'000.0}, {40.0, 40.0}};
    for (const auto& [asked, want] : rows) {
        AppState s;
        s.bus.push(cmd::CameraSetAltitude{asked}, CommandOrigin::pc());
        s.bus_exec();
        EXPECT_EQ(s.camera.distance, want) << asked;
        // Current and target distance both take the clamped value, so no difference is left
        // between them.
        EXPECT_EQ(s.camera.target_distance, want) << asked;
    }
}

TEST(BusExecutor, SelectingNoDepositKeepsTheBuilding) {
    AppState s;
    s.bus.push(cmd::SelectBuilding{3}, CommandOrigin::pc());
    // Comes after the building on purpose: an empty deposit selection must not clear it, while
    // deposit 5 further down must.
    s.bus.push(cmd::SelectDeposit{std::nullopt}, CommandOrigin::pc());
    s.bus_exec();
    EXPECT_EQ(s.selected_building, std::optional<uint64_t>(3));
    s.bus.push(cmd::SelectDeposit{5}, CommandOrigin::pc());
    s.bus_exec();
    EXPECT_EQ(s.selected_building, std::nullopt);
    EXPECT_EQ(s.selected_deposit, std::optional<uint64_t>(5));
}

// The reactor stands exactly at BUS_EXEC_SITE, so offsets made with bus_exec_east_of are distances
// from the building. It is added last, which lets a caller find its index as size - 1.
AppState world_with_reactor(uint8_t faction) {
    AppState s;
    s.sim = Simulation::create(0, 7, glm::vec3(BUS_EXEC_SITE));
    Building b = Building::create(BuildingKind::Reactor, BUS_EXEC_SITE, DVec3(0.0, 1.0, 0.0), BuildingState::operational());
    b.faction = faction;
    s.sim->add_building(b);
    return s;
}

// DemolishAt does not remove anything itself: it looks up the building near the point, here 29 m
// away, and puts a RemoveBuilding with that building's index on the bus.
TEST(BusExecutor, DemolishAtRemovesTheSidesBuildingWithin30Metres) {
    AppState s = world_with_reactor(1);
    const size_t idx = s.sim->buildings.size() - 1;
    s.bus.push(cmd::DemolishAt{1, bus_exec_east_of(BUS_EXEC_SITE, 29.0)}, CommandOrigin::remote(2));
    s.bus_exec();
    ASSERT_EQ(s.bus.records.size(), 1u);
    const auto* rm = std::get_if<cmd::RemoveBuilding>(&s.bus.records[0].command);
    ASSERT_NE(rm, nullptr);
    EXPECT_EQ(rm->faction, 1);
    EXPECT_EQ(rm->idx, idx);
    // The follow-up carries the system origin, not that of the peer who asked.
    EXPECT_EQ(s.bus.records[0].origin, CommandOrigin::system());
    EXPECT_FALSE(s.last_refusal[1].has_value());
}

TEST(BusExecutor, DemolishAtRefusesBeyond30MetresAndOtherSidesBuildings) {
    // The first case fails on distance alone, 35 m from the side's own reactor. The second is only
    // 1 m away but asks for side 0 while the reactor belongs to side 1.
    for (const auto& [faction, metres] : {std::pair<uint8_t, double>{1, 35.0}, {0, 1.0}}) {
        AppState s = world_with_reactor(1);
        s.bus.push(cmd::DemolishAt{faction, bus_exec_east_of(BUS_EXEC_SITE, metres)}, CommandOrigin::remote(2));
        s.bus_exec();
        EXPECT_TRUE(s.bus.records.empty());
        // The refusal is filed under the side named in the command, not under its sender: both
        // cases come from peer 2, yet the second one lands in slot 0.
        const size_t slot = faction == 0 ? 0 : 1;
        ASSERT_TRUE(s.last_refusal[slot].has_value());
        EXPECT_EQ(s.last_refusal[slot]->text, "НЕТ СВОЕГО ЗДАНИЯ В 30 М");
        EXPECT_EQ(s.last_refusal[slot]->tick, s.sim->tick);
    }
}

TEST(BusExecutor, BuildAtFarFromTheColonyIsRefused) {
    AppState s;
    s.sim = Simulation::create(0, 7, glm::vec3(BUS_EXEC_SITE));  // one unit of side 0 at the site
    // A tick other than zero shows that the refusal is stamped with the world's current tick.
    s.sim->tick = 41;
    log::Capture cap;
    // The 600 m are measured from where the unit really stands in the snapshot, 100 m past the
    // limit.
    s.bus.push(cmd::BuildAt{0, BuildingKind::Reactor, bus_exec_east_of(s.sim->snapshot().normal[0], 600.0)},
               CommandOrigin::remote(1));
    s.bus_exec();
    EXPECT_TRUE(s.bus.records.empty());
    ASSERT_TRUE(s.last_refusal[0].has_value());
    EXPECT_EQ(s.last_refusal[0]->text, "ДАЛЬШЕ 500 М ОТ КОЛОНИИ");
    EXPECT_EQ(s.last_refusal[0]->tick, 41u);
    EXPECT_TRUE(cap.contains("BUS BuildAt: сторона 0, Reactor — ОТКАЗ: ДАЛЬШЕ 500 М ОТ КОЛОНИИ"));
}

TEST(BusExecutor, InANetworkMatchWorldCommandsGoToTheFeedNotTheWorld) {
    AppState s;
    s.sim = Simulation::create(2, 7, glm::vec3(BUS_EXEC_SITE));
    // With a match present the same pushes take another route, although a local world is loaded
    // too.
    s.net->match = std::make_unique<net_match::MatchFeed>(9, 0, net_match::Clock::now());
    const WorldSnapshot before = s.sim->snapshot();
    s.bus.push(cmd::Select{{0, 1}, false}, CommandOrigin::pc());
    s.bus.push(cmd::QueueTessarin{0, BUS_EXEC_SITE, BUS_EXEC_SITE}, CommandOrigin::pc());
    s.bus.push(cmd::UnqueueTessarin{0, BUS_EXEC_SITE}, CommandOrigin::pc());
    s.bus.push(cmd::BuildAt{0, BuildingKind::Sabatier, BUS_EXEC_SITE}, CommandOrigin::remote(1));
    s.bus.push(cmd::CameraZoom{2.0}, CommandOrigin::pc());
    // Read after the pushes but before bus_exec, so the comparison at the end sees the zoom's
    // effect.
    const double distance = s.camera.target_distance;
    s.bus_exec();
    EXPECT_EQ(s.net->match->selection, (std::vector<uint32_t>{0, 1}));
    const auto& queue = s.net->match->shared()->state.queue;
    // Three orders were pushed but two payloads are queued: the unqueue adds none and does not
    // take the queued production back.
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0], net_match::produce_payload(BUS_EXEC_SITE, BUS_EXEC_SITE));
    EXPECT_EQ(queue[1], net_match::build_payload(BuildingKind::Sabatier, BUS_EXEC_SITE));
    EXPECT_EQ(s.sim->snapshot().selected, before.selected);  // the world itself is untouched
    EXPECT_NE(s.camera.target_distance, distance);            // application commands still act
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

TEST(BusExecutor, LlmKeyAndAddressEditsScheduleOneDelayedRefreshAndTheKeyIsNeverLogged) {
    AppState s;
    TraceLines trace;
    // Taken before the push, so adding 1000 ms gives a lower bound that holds however slowly the
    // test runs.
    const auto before = std::chrono::steady_clock::now();
    s.bus.push(cmd::LlmInput{0, "sk-typed-secret-123"}, CommandOrigin::pc());
    s.bus_exec();
    EXPECT_EQ(s.llm_key, "sk-typed-secret-123");
    ASSERT_TRUE(s.llm_refresh_due);
    EXPECT_GE(*s.llm_refresh_due, before + std::chrono::milliseconds(1000));
    // Cleared so that the next checks show what each further edit does by itself: the search,
    // field 2, schedules nothing, while the address, field 1, does.
    s.llm_refresh_due.reset();
    s.bus.push(cmd::LlmInput{2, "GPT"}, CommandOrigin::pc());
    s.bus_exec();
    EXPECT_EQ(s.llm_search, "gpt");
    EXPECT_FALSE(s.llm_refresh_due);
    s.bus.push(cmd::LlmInput{1, "http://h/api"}, CommandOrigin::pc());
    s.bus_exec();
    EXPECT_EQ(s.llm_base_url, "http://h/api");
    EXPECT_TRUE(s.llm_refresh_due);
    // Without any captured lines the loop below would pass without checking anything.
    EXPECT_FALSE(trace.cap.lines().empty());
    // Looks for the start of the key only, so a key logged with its end cut off is caught as well.
    for (const auto& line : trace.cap.lines()) EXPECT_EQ(line.find("sk-typed-secret"), std::string::npos) << line;
}

}  // namespace
}  // namespace vesk
