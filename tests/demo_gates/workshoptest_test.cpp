/*
 * Plays the workshop gate from start to exit against a scripted world and checks the printed
 * lines, the pictures and the pushed commands. ScriptedWorld::run drives it: when the clock lets a
 * frame through, workshoptest_step queries the world through the port and the view and pushes
 * commands, and apply() turns those commands into state that later queries can see. A test spoils
 * a part of the world before calling run, so that the step waiting for it fails, and then reads
 * the result the port recorded.
 */
#include "demo_gates/workshoptest.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/lookups/frame_helpers.h"
#include "executing_port.h"
#include "geo/sphere.h"
#include "simulation/ai_screen.h"
#include "world/records.h"

namespace vesk::demo_gates {
namespace {

using testing::ExecutingPort;
using testing::FakePort;
using K = BuildingKind;

// Places are unit directions from the planet's centre, so the vector has to be normalized before
// any offset is taken from it.
const DVec3 WORKSHOPTEST_SITE = glm::normalize(DVec3{0.33, 0.26, 0.91});

// Metres become angles by dividing by the planet's radius. Negative values go west and south:
// (-44, -42) is 44 m west and 42 m south of the start.
DVec3 workshoptest_moved(const DVec3& from, double east_m, double north_m) {
    const TangentBasis b = tangent_basis(from);
    return offset_on_sphere(from, b.east, b.north, east_m / PLANET_RADIUS_M, north_m / PLANET_RADIUS_M);
}

// The order is checked: entry 1 is the MainBase and gives the first tour line and picture, entry 6
// is the Fabricator on the site itself. The same list also supplies the buildings that the port
// finds by position.
const std::vector<std::pair<BuildingKind, DVec3>> TOUR = {
    {K::MainBase, workshoptest_moved(WORKSHOPTEST_SITE, 0, -42)}, {K::Warehouse, workshoptest_moved(WORKSHOPTEST_SITE, -44, -42)}, {K::Extractor, workshoptest_moved(WORKSHOPTEST_SITE, 0, 44)},
    {K::TessFactory, workshoptest_moved(WORKSHOPTEST_SITE, 44, -42)}, {K::Reactor, workshoptest_moved(WORKSHOPTEST_SITE, -30, -84)}, {K::Fabricator, WORKSHOPTEST_SITE}};

// The prepared world behind the port: the workshop, its two ports, the inspector's walk, the
// first-person view and the menu, as the pushed commands change them.
struct ScriptedWorld {
    // port has to stand before exec, because members are initialized in the order of declaration
    // and exec is built on port.
    FakePort port;
    ExecutingPort exec{port};
    WorkshopView view;
    bool input_serves = true;
    bool output_serves = true;
    std::vector<AiVisibleUnit> spawned;  // the units a DebugSpawn makes visible
    std::optional<DVec3> walker;         // the inspector's position once ordered
    // Index of the first pushed command that apply() has not handled yet.
    size_t seen = 0;
    // The world's clock, when the state answers: ticks per frame, and how many ticks the
    // inspector's walk takes (none: it never arrives).
    std::optional<uint64_t> tick;
    uint64_t ticks_per_frame = 1;
    std::optional<uint64_t> walk_ticks = 0;
    // Target of the latest Move, kept apart from walker until the walk's ticks have passed.
    std::optional<DVec3> ordered;
    uint64_t ordered_at = 0;

    // Both callbacks capture this, so a ScriptedWorld has to stay where it was built; a copy or a
    // move would leave them pointing at the old object.
    ScriptedWorld() {
        port.view.playing = false;
        view.site = WORKSHOPTEST_SITE;
        view.east = tangent_basis(WORKSHOPTEST_SITE).east;
        view.tour = TOUR;
        view.newest_unit_near = &app::newest_own_unit_near;
        port.answer = [this](const Query& q) -> std::optional<Reply> {
            if (const auto* near = std::get_if<query::BuildingNear>(&q)) {
                // Nothing is built until MenuPlay has been applied, so a query made in the menu
                // gets an empty building.
                if (!port.view.playing) return reply::Building{};
                // The straight line between two unit directions times the radius is close to
                // ground metres at such short distances. The first entry strictly inside the
                // radius answers, so the order of TOUR decides if several are near.
                for (const auto& [kind, at] : TOUR)
                    if (glm::length(at - near->point) * PLANET_RADIUS_M < near->radius_m)
                        return reply::Building{true, std::string(spec(kind).name), true};
                return reply::Building{};
            }
            // The screen is put together anew on each query, so it shows the current port flags
            // and units. It holds just the workshop, whatever else the tour lists.
            if (std::holds_alternative<query::AiScreen>(q)) {
                AiWorldView v;
                AiVisibleBuilding fab;
                fab.kind = K::Fabricator;
                fab.port_unload_transfer_active = input_serves;
                fab.port_load_transfer_active = output_serves;
                v.buildings.push_back(fab);
                v.units = spawned_now;
                return reply::AiScreen{v};
            }
            // Until the walk ends the pose is the site itself. That is about 19 m from the target
            // in inspector_points (16 m along, 10 m aside), so the inspector does not count as
            // arrived from the start.
            if (std::holds_alternative<query::UnitPose>(q))
                return reply::Pose{walker.value_or(WORKSHOPTEST_SITE), 0.0, 0.0, 0.0};
            // Queries of other kinds get no answer.
            return std::nullopt;
        };
        exec.execute = [this] { apply(); };
    }
    std::vector<AiVisibleUnit> spawned_now;

    // Runs both from exec's callback and at the end of a frame. Because seen moves past each
    // handled command, a second call cannot repeat a toggle such as FirstPersonToggle, which would
    // otherwise cancel itself.
    void apply() {
        for (; seen < port.pushed.size(); ++seen) {
            const Command& c = port.pushed[seen].command;
            if (const auto* press = std::get_if<cmd::UiPress>(&c)) {
                switch (press->id.kind) {
                    case UiButtonKind::MenuPlay: port.view.playing = true; break;
                    case UiButtonKind::MenuOpen: port.view.playing = false; break;
                    case UiButtonKind::MenuExit: port.view.quit = true; break;
                    case UiButtonKind::FirstPersonToggle: view.first_person = !view.first_person; break;
                    default: break;
                }
            }
            // The units appear only now; with spawned left empty the command is accepted but no
            // inspector can be found.
            if (std::holds_alternative<cmd::DebugSpawn>(c)) spawned_now = spawned;
            if (const auto* m = std::get_if<cmd::Move>(&c)) {
                ordered = m->target;
                ordered_at = tick.value_or(0);
            }
        }
        // The walker jumps to the target once the ticks are up: ordered at tick 100 with a walk of
        // 890, it arrives at tick 990. Without a clock both sides are 0 under the default
        // walk_ticks, so it arrives at once; without walk_ticks it stays away.
        if (ordered && walk_ticks && tick.value_or(0) >= ordered_at + *walk_ticks) walker = ordered;
    }

    // The frame limit keeps a stuck gate from looping forever: 20000 frames of 0.1 s are 2000 s of
    // gate time. Reaching it leaves port.ended empty, which the tests assert on or read
    // afterwards.
    void run(WorkshopGate& g, int frames = 20000) {
        for (int i = 0; i < frames && !port.ended; ++i) {
            // The tick is published before the step and advanced after it, so the gate and the
            // commands it pushes in a frame see the same tick.
            if (tick) port.state = Json{{"tick", *tick}};
            if (gate_clock(g, 0.1f)) workshoptest_step(g, exec, view);
            apply();  // the frame's executor
            if (tick) *tick += ticks_per_frame;
        }
    }

    size_t lines_containing(std::string_view text) const {
        return std::count_if(port.err.begin(), port.err.end(),
                             [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
};

// Only enabled and the picture folder are set; the gate otherwise starts from its default state.
WorkshopGate workshoptest_started(std::string dir = ::testing::TempDir() + "workshoptest") {
    WorkshopGate g;
    g.enabled = true;
    g.dir = std::move(dir);
    return g;
}

AiVisibleUnit own_unit(uint32_t id, const DVec3& at) {
    AiVisibleUnit u;
    u.id = id;
    u.faction = 0;
    u.normal = at;
    return u;
}

// The two result lines differ only in OK and FAIL, so a failed run still lists the whole scenario.
constexpr const char* WORKSHOPTEST_OK_LINE =
    "WORKSHOPTEST_RESULT OK: постройка→две очереди→вход→выход→FP-осмотр→тур 6 зданий→выход; BUS_ONLY=1";
constexpr const char* FAIL_LINE =
    "WORKSHOPTEST_RESULT FAIL: постройка→две очереди→вход→выход→FP-осмотр→тур 6 зданий→выход; BUS_ONLY=1";

TEST(WorkshopTest, InspectorStandsBesideTheInputQueue) {
    const DVec3 east = tangent_basis(WORKSHOPTEST_SITE).east;
    // The cross product of two perpendicular unit vectors lies along the ground at right angles to
    // east, which gives the second axis for measuring the offsets.
    const DVec3 side = glm::normalize(glm::cross(east, WORKSHOPTEST_SITE));
    const InspectorPoints p = inspector_points(WORKSHOPTEST_SITE, east);
    struct Case {
        DVec3 point;
        double along_minus_east_m;
    };
    // The spawn point is 34 m and the target 16 m towards minus east, both 10 m to the side, so
    // the walk is a straight 18 m past the queue.
    for (const Case c : {Case{p.spawn, 34.0}, Case{p.target, 16.0}}) {
        // Offsets are tangent lengths: the point's projection on the tangent axes, scaled back.
        const DVec3 t = c.point / glm::dot(c.point, WORKSHOPTEST_SITE) - WORKSHOPTEST_SITE;
        EXPECT_NEAR(glm::dot(t, -east) * PLANET_RADIUS_M, c.along_minus_east_m, 1e-6);
        EXPECT_NEAR(glm::dot(t, side) * PLANET_RADIUS_M, 10.0, 1e-6);
    }
    // Of the four kinds checked, TessFactory and Warehouse are viewed from 68 m, Reactor and
    // MainBase from 54 m.
    EXPECT_DOUBLE_EQ(tour_altitude(K::TessFactory), 68.0);
    EXPECT_DOUBLE_EQ(tour_altitude(K::Warehouse), 68.0);
    EXPECT_DOUBLE_EQ(tour_altitude(K::Reactor), 54.0);
    EXPECT_DOUBLE_EQ(tour_altitude(K::MainBase), 54.0);
}

TEST(WorkshopTest, WholeRunEndsOkWithEveryPicture) {
    ScriptedWorld world;
    WorkshopGate g = workshoptest_started();
    // The unit has to stand at the spawn point, since the gate looks for its inspector there. No
    // tick is set, so the walk takes no time.
    world.spawned = {own_unit(61, inspector_points(WORKSHOPTEST_SITE, *world.view.east).spawn)};
    world.run(g);
    ASSERT_TRUE(world.port.ended);
    EXPECT_EQ(world.port.ended->line, WORKSHOPTEST_OK_LINE);
    EXPECT_EQ(world.port.ended->code, EXIT_OK);
    std::vector<std::string> want = {"00_workshop_ready.png", "01_input_transfer.png", "02_output_transfer.png",
                                     "03_workshop_result.png", "04_workshop_fp.png"};
    // The tour pictures are numbered from 01 in TOUR order, which makes 5 + 6 = 11 pictures in
    // all.
    for (size_t i = 0; i < TOUR.size(); ++i)
        want.push_back(fmt::format("05_{:02}_{}.png", i + 1, debug_name(TOUR[i].first)));
    for (std::string& w : want) w = g.dir + "/" + w;
    // Comparing whole lists also catches a repeated, extra or misplaced picture.
    EXPECT_EQ(world.port.shots, want);
    EXPECT_EQ(world.lines_containing("WORKSHOPTEST TOUR 1: камера наведена на Командный центр через BUS"), 1u);
    EXPECT_EQ(world.lines_containing("WORKSHOPTEST TOUR 6: камера наведена на"), 1u);
    EXPECT_EQ(world.lines_containing("FAIL"), 0u);
    for (const BusRecord& r : world.port.pushed) EXPECT_EQ(r.origin, CommandOrigin::replay());
    const auto look = world.port.pushed_of<cmd::AiCameraLook>();
    ASSERT_FALSE(look.empty());
    EXPECT_EQ(look.front().altitude_m, 120.0) << "both cameras on the workshop";
    // The inspector spawns outside what the AI camera sees over the workshop: it looks there.
    const auto spawn = world.port.pushed_of<cmd::DebugSpawn>();
    ASSERT_EQ(spawn.size(), 1u);
    // look[1] is read next, so two camera commands have to exist first.
    ASSERT_GE(look.size(), 2u);
    EXPECT_EQ(look[1].focus, spawn[0].center);
    EXPECT_EQ(look[1].altitude_m, 120.0);
    EXPECT_GT(vesk::ground_distance_m(spawn[0].center, look[0].focus), simulation::ai_camera_radius_m(120.0));
    EXPECT_EQ(world.port.pushed_of<cmd::AvatarCtl>().size(), 1u);
    EXPECT_EQ(world.port.pushed_of<cmd::AvatarCtl>().front().pitch, 0.24f);
}

TEST(WorkshopTest, SilentOutputPortFailsAndStillLeavesThroughTheMenu) {
    ScriptedWorld world;
    // The view still reports the input port as serving, so the run passes that step and stops at
    // the output port.
    world.output_serves = false;
    WorkshopGate g = workshoptest_started();
    world.run(g);
    ASSERT_TRUE(world.port.ended);
    EXPECT_EQ(world.lines_containing("WORKSHOPTEST FAIL: выходной порт не обслужил тессарину за 120 с"), 1u);
    EXPECT_EQ(world.lines_containing("WORKSHOPTEST 15: игровое меню открыто через BUS"), 1u);
    EXPECT_EQ(world.port.ended->line, FAIL_LINE);
    EXPECT_EQ(world.port.ended->code, EXIT_FAIL);
    EXPECT_TRUE(world.port.pushed_of<cmd::DebugSpawn>().empty()) << "the scenario jumps to the menu";
    // The last button pressed is the exit, so even a failed run leaves the game in the ordinary
    // way.
    EXPECT_EQ(world.port.pushed_of<cmd::UiPress>().back().id, UiButton::MenuExit);
}

TEST(WorkshopTest, EmptyTourGoesStraightToTheMenu) {
    ScriptedWorld world;
    // A tour without buildings is no failure: the step has nothing to show and the result stays
    // OK.
    world.view.tour = {};
    world.spawned = {own_unit(61, inspector_points(WORKSHOPTEST_SITE, *world.view.east).spawn)};
    WorkshopGate g = workshoptest_started();
    world.run(g);
    EXPECT_EQ(world.lines_containing("TOUR"), 0u);
    EXPECT_EQ(world.port.ended->line, WORKSHOPTEST_OK_LINE);
}

TEST(WorkshopTest, InspectorIsTheLargestOwnIdNearTheSpawnPoint) {
    ScriptedWorld world;
    // Each candidate tests one rule: 12 stands on the point, 47 is 15 m off, 80 has a larger id
    // but is 25 m off, and 90 has the largest id but belongs to the other side.
    const DVec3 spawn = inspector_points(WORKSHOPTEST_SITE, *world.view.east).spawn;
    AiVisibleUnit foreign = own_unit(90, spawn);
    foreign.faction = 1;
    world.spawned = {own_unit(12, spawn), own_unit(47, workshoptest_moved(spawn, 15.0, 0.0)), own_unit(80, workshoptest_moved(spawn, 25.0, 0.0)),
                     foreign};
    WorkshopGate g = workshoptest_started();
    world.run(g);
    EXPECT_EQ(g.inspector, std::optional<uint32_t>(47)) << "within 20 m, the larger id, though farther";
    EXPECT_EQ(world.lines_containing("WORKSHOPTEST 10: инспектор #47 выделен и направлен к цеху через BUS"), 1u);
    EXPECT_EQ(world.port.pushed_of<cmd::Select>().front().ids, std::vector<uint32_t>{47});
}

// The walk is the world's: its bound is 900 ticks (30 s of the world), however few ticks a
// frame brings. One tick in a frame of 0.1 s is a world at a third of its speed.
TEST(WorkshopTest, InspectorWalkIsBoundInTheWorldsTicks) {
    struct Case {
        const char* what;
        std::optional<uint64_t> walk_ticks;
        bool arrives;
    };
    // At one tick a frame, 890 ticks take 890 frames, or 89 s of frame time. A bound of 30 s
    // counted in frames would fail this walk, while the bound of 900 ticks lets it finish.
    const Case cases[] = {
        {"a walk of 890 ticks, 30 s of frames and more", 890, true},
        {"never arrives", std::nullopt, false},
    };
    for (const Case& c : cases) {
        ScriptedWorld world;
        world.spawned = {own_unit(61, inspector_points(WORKSHOPTEST_SITE, *world.view.east).spawn)};
        // Setting the tick makes run publish it in the state; the gate can then measure the walk
        // by it.
        world.tick = 0;
        world.walk_ticks = c.walk_ticks;
        WorkshopGate g = workshoptest_started();
        world.run(g);
        ASSERT_TRUE(world.port.ended) << c.what;
        EXPECT_EQ(world.lines_containing("WORKSHOPTEST 11: инспектор прибыл"), c.arrives ? 1u : 0u) << c.what;
        EXPECT_EQ(world.lines_containing("WORKSHOPTEST FAIL: инспектор не дошёл к цеху за 30 с"), c.arrives ? 0u : 1u)
            << c.what;
        EXPECT_EQ(world.port.ended->line, c.arrives ? WORKSHOPTEST_OK_LINE : FAIL_LINE) << c.what;
    }

    // Never arriving: the failure comes at the 900th tick after the order, not before.
    ScriptedWorld world;
    world.spawned = {own_unit(61, inspector_points(WORKSHOPTEST_SITE, *world.view.east).spawn)};
    world.tick = 0;
    world.walk_ticks.reset();
    // Step 10 is the wait for the inspector. The first loop stops in the frame that enters it and
    // the second runs until it is left, one frame at a time, so the world's tick can be read at
    // both ends.
    WorkshopGate g = workshoptest_started();
    while (!world.port.ended && g.step != 10) world.run(g, 1);
    const uint64_t ordered = *world.tick;
    while (!world.port.ended && g.step == 10) world.run(g, 1);
    EXPECT_GE(*world.tick, ordered + 900);
    // Two frames of slack allow for the tick moving on after the step that gives the order and
    // after the one that notices the timeout.
    EXPECT_LE(*world.tick, ordered + 900 + 2 * world.ticks_per_frame);
}

TEST(WorkshopTest, FailuresAreNotedAndTheRunEndsOnce) {
    struct Case {
        std::string name;
        std::function<void(ScriptedWorld&, WorkshopGate&)> prepare;
        std::string line;
    };
    const std::string file = ::testing::TempDir() + "workshoptest_plain_file";
    // A plain file stands where a parent folder is needed, so creating "shots" beneath it must
    // fail.
    std::ofstream(file) << "x";
    // No case fills spawned, so the first one needs no preparation of its own.
    const std::vector<Case> cases = {
        {"no inspector", [](ScriptedWorld&, WorkshopGate&) {}, "WORKSHOPTEST FAIL: инспектор не найден в видимом AiScreen"},
        {"input port silent", [](ScriptedWorld& w, WorkshopGate&) { w.input_serves = false; },
         "WORKSHOPTEST FAIL: входной порт не обслужил тессарину за 90 с"},
        {"no workshop", [](ScriptedWorld& w, WorkshopGate&) { w.view.site.reset(); },
         "WORKSHOPTEST FAIL: цех не достроился за 150 с"},
        {"folder", [&](ScriptedWorld&, WorkshopGate& g) { g.dir = file + "/shots"; },
         "WORKSHOPTEST_RESULT FAIL: не создана папка кадров: "},
        {"pictures refused", [](ScriptedWorld& w, WorkshopGate&) { w.port.accept_shots = false; },
         "WORKSHOPTEST 3: общий кадр через BUS: "},
    };
    for (const Case& c : cases) {
        ScriptedWorld world;
        WorkshopGate g = workshoptest_started();
        // The spoiling happens before the first frame; the gate meets the fault in the course of
        // its normal steps.
        c.prepare(world, g);
        world.run(g);
        ASSERT_TRUE(world.port.ended) << c.name;
        EXPECT_EQ(world.lines_containing(c.line), 1u) << c.name;
        EXPECT_EQ(world.port.ended->line, FAIL_LINE) << c.name;
        EXPECT_EQ(world.port.ended->code, EXIT_FAIL) << c.name;
        // One result line, the end's; the folder's failure has its own, printed when it happens.
        EXPECT_EQ(world.lines_containing("_RESULT"), world.lines_containing("_RESULT FAIL: не создана папка кадров: "))
            << c.name;
        // Each failure goes through the menu step exactly once before the end.
        EXPECT_EQ(world.lines_containing("WORKSHOPTEST 15:"), 1u) << c.name;
    }
}

}  // namespace
}  // namespace vesk::demo_gates
