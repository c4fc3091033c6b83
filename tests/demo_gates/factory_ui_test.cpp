/*
 * Plays the factory panel scenario frame by frame against a fake port: select the factory, click
 * plus twice, click minus once, then compare a store's panel with the world. The fake port only
 * records clicks, so the tests themselves change the queue in the view, both what the world holds
 * and what the panel shows. Setting the two apart imitates a panel that lags. The gate moves on
 * when the view shows the expected queue and the last picture is on disk, and it ends with a
 * single result line.
 */
#include "demo_gates/factory_ui.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

#include "fake_port.h"

namespace vesk::demo_gates {
namespace {

using testing::FakePort;

// The numbers follow from the factory's three starting orders: 3 + 2 = 5, then 5 − 1 = 4. A run
// that finds no store to compare ends with this same line.
const std::string OK_LINE =
    "FACTORYUI_RESULT OK: реальные клики по регулятору панели — «+»×2 дали очередь 5, «−» снял до 4, панель "
    "показывает 4, запасы штаба/склада в панелях совпали с sim; BUS_ONLY=1 SCREENSHOTS_MAX=3";

std::string factory_ui_fail_line(std::string_view m) { return "FACTORYUI_RESULT FAIL: " + std::string(m); }

WorldBuilding own(BuildingKind kind, double x, uint32_t queue = 0) {
    WorldBuilding b;
    b.kind = kind;
    b.operational = true;
    b.normal = {x, 0.0, 1.0};
    b.queue = queue;
    return b;
}

// A main base, a warehouse holding 100 metal and a factory with three orders; the panel agrees.
InterfaceView factory_ui_colony(uint64_t tick) {
    // Positions matter: 0 is the main base, 1 the warehouse, 2 the factory, and the tests address
    // them by these numbers. The panel rows are copied from the world in the same order, after the
    // stocks are set, so both sides start out equal.
    InterfaceView v;
    v.tick = tick;
    v.world = {own(BuildingKind::MainBase, 0.0), own(BuildingKind::Warehouse, 0.1), own(BuildingKind::TessFactory, 0.2, 3)};
    v.world[1].metal = 100.0f;
    v.world[1].regolith = 40.0f;
    for (const WorldBuilding& b : v.world) v.panel.push_back({b.regolith, b.metal, b.water, b.queue});
    return v;
}

// Takes the two numbers separately so that a test can make the panel disagree with the world.
void set_queue(InterfaceView& v, uint32_t world, uint32_t shown) {
    v.world[2].queue = world;
    v.panel[2].queue = shown;
}

struct FactoryRun {
    FakePort port;
    FactoryUiGate gate;
    InterfaceView view = factory_ui_colony(10);
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder, which the destructor deletes.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("factoryui_test_" + std::to_string(getpid()));

    FactoryRun() {
        gate.enabled = true;
        gate.dir = dir.string();
    }
    ~FactoryRun() { std::filesystem::remove_all(dir); }
    void frame() {
        // The tick moves on after the step, so the last tick the gate saw is `view.tick - 1`.
        factory_ui_step(gate, port, view);
        view.tick += 1;
    }
    // Frames until the gate reaches the step (or ends); at most `limit`.
    void until(uint32_t step, int limit = 10) {
        // Asking for step 99, which the gate does not reach here, means running until it ends or
        // the frames run out. The limit turns a stuck gate into a failed expectation instead of an
        // endless loop.
        for (int i = 0; i < limit && gate.step != step && !port.ended; ++i) frame();
    }
    std::string end_line() const { return port.ended ? port.ended->line : std::string(); }
};

TEST(FactoryUi, PanelStocksAgreeWithinHalfAUnit) {
    struct Case {
        BuildingKind kind;
        float shown_metal;
        std::optional<std::string> message;
    };
    // A difference of 0.4 in either direction passes, 0.6 does not. The reactor row is off by 100
    // and still passes, because its kind is not a store.
    const Case cases[] = {
        {BuildingKind::Warehouse, 100.4f, std::nullopt},
        {BuildingKind::Warehouse, 99.6f, std::nullopt},
        {BuildingKind::Warehouse, 100.6f,
         "панель здания #1 (Warehouse) показывает металл 100.6/вода 0/реголит 40, а в sim 100/0/40"},
        {BuildingKind::MainBase, 99.0f, "панель здания #1 (MainBase) показывает металл 99/вода 0/реголит 40, а в sim 100/0/40"},
        {BuildingKind::Reactor, 0.0f, std::nullopt},  // only the stores are compared
    };
    for (const Case& c : cases) {
        InterfaceView v = factory_ui_colony(1);
        v.world[1].kind = c.kind;
        v.panel[1].metal = c.shown_metal;
        EXPECT_EQ(check_panel_stocks(v), c.message) << c.shown_metal;
    }
    InterfaceView enemy = factory_ui_colony(1);
    enemy.world[1].faction = 1;
    enemy.panel[1].metal = 0.0f;
    EXPECT_EQ(check_panel_stocks(enemy), std::nullopt) << "the other side's stores are not the player's panels";
    InterfaceView short_panel = factory_ui_colony(1);
    // Leaves one panel row for three buildings, so the warehouse at index 1 has nothing to be
    // compared with and its 5000 metal goes unreported.
    short_panel.panel.resize(1);
    short_panel.world[1].metal = 5000.0f;
    EXPECT_EQ(check_panel_stocks(short_panel), std::nullopt) << "a building beyond the panel's list";
}

TEST(FactoryUi, PlusTwiceMinusOnceThenTheStorePanelAndOnlyThenTheOkLine) {
    FactoryRun run;
    FakePort& port = run.port;
    run.frame();
    ASSERT_EQ(run.gate.step, 1u);
    EXPECT_EQ(port.err.back(), "FACTORYUI 1: фабрика #2 выделена через шину (очередь 3)");
    ASSERT_EQ(port.pushed_of<cmd::SelectBuilding>().size(), 1u);
    EXPECT_EQ(port.pushed_of<cmd::SelectBuilding>()[0].idx, 2u);
    EXPECT_EQ(port.pushed_of<cmd::CameraSetAltitude>()[0].meters, 120.0);

    // Both clicks fall within one frame. The queue in the view is still 3 then, so the result can
    // be judged only on a later frame.
    run.frame();
    ASSERT_EQ(run.gate.step, 2u);
    EXPECT_EQ(port.clicks, (std::vector<UiButton>{UiButton::OrderTessarin, UiButton::OrderTessarin}));
    // The world has taken both orders by the next frame.
    set_queue(run.view, 5, 5);
    run.frame();
    ASSERT_EQ(run.gate.step, 3u) << run.end_line();
    EXPECT_EQ(port.err.back(), "FACTORYUI 2: после двух «+» очередь фабрики = 5, панель показывает 5");
    EXPECT_EQ(port.shots.back(), (run.dir / "01_plus.png").string());

    run.until(4);
    EXPECT_EQ(port.clicks.back(), UiButton(UiButton::OrderTessarinSub));
    // The queue still stands at 5, the number before the click, so the gate waits for the world to
    // catch up instead of failing.
    run.frame();
    EXPECT_EQ(run.gate.step, 4u) << "5 orders left: wait";
    set_queue(run.view, 4, 4);
    run.frame();
    ASSERT_EQ(run.gate.step, 5u) << run.end_line();
    EXPECT_EQ(port.shots.back(), (run.dir / "02_minus.png").string());

    run.until(6);
    EXPECT_EQ(port.pushed_of<cmd::SelectBuilding>().back().idx, 1u) << "the warehouse before the main base";
    // One is taken off because `frame` has already moved the tick past the one on which the store
    // was selected.
    const uint64_t selected_at = run.view.tick - 1;
    // The default of 10 frames would run out before the 45 ticks have passed.
    run.until(7, 60);
    EXPECT_GE(run.view.tick - 1, selected_at + 45) << "the store panel is read 45 ticks later";
    EXPECT_EQ(port.err.back(), "FACTORYUI 3: панель хранилища #1 — металл 100, реголит 40 (sim: 100/40)");
    EXPECT_EQ(port.shots.back(), (run.dir / "03_store.png").string());
    EXPECT_TRUE(port.out.empty()) << "nothing on standard output before the end";
    EXPECT_FALSE(port.ended);

    run.until(99, 3);
    ASSERT_TRUE(port.ended);
    EXPECT_EQ(port.ended->line, OK_LINE);
    EXPECT_EQ(port.ended->stream, ResultStream::StdOut);
    EXPECT_EQ(port.ended->code, EXIT_OK);
    EXPECT_FALSE(port.ended->file);
}

TEST(FactoryUi, WithoutAStoreTheRunEndsWellRightAfterTheMinus) {
    FactoryRun run;
    // An unfinished main base does not count as a store, and the next line turns the warehouse
    // into a reactor. With nothing left to compare, the third picture is skipped as well.
    run.view.world[0].operational = false;  // the main base still being built
    run.view.world[1].kind = BuildingKind::Reactor;
    run.until(2);
    set_queue(run.view, 5, 5);
    run.until(4);
    set_queue(run.view, 4, 4);
    run.until(99, 5);
    ASSERT_TRUE(run.port.ended);
    EXPECT_EQ(run.port.ended->line, OK_LINE);
    EXPECT_EQ(run.port.ended->code, EXIT_OK);
    EXPECT_EQ(run.port.shots.size(), 2u);
}

TEST(FactoryUi, FailuresPrintOnlyTheirLine) {
    struct Case {
        const char* name;
        std::function<void(FactoryRun&)> script;
        std::string expected;
    };
    // Each script brings a fresh run to the step under test and then spoils one thing. They share
    // the path to get there: a queue of 5 carries the gate past the plus, a queue of 4 past the
    // minus.
    const std::vector<Case> cases = {
        {"panel lags the world after the plus",
         [](FactoryRun& r) {
             r.until(2);
             set_queue(r.view, 5, 4);
             r.frame();
         },
         factory_ui_fail_line("панель показывает очередь 4, а в sim 5 — регулятор врёт игроку")},
        {"minus took two",
         [](FactoryRun& r) {
             r.until(2);
             set_queue(r.view, 5, 5);
             r.until(4);
             // 3 is below the expected 4, so waiting cannot help and the gate ends at once; a
             // queue still at 5 would only have made it wait.
             set_queue(r.view, 3, 3);
             r.frame();
         },
         factory_ui_fail_line("после «−» очередь 3, ожидалась 4 (было 5)")},
        {"panel lags the world after the minus",
         [](FactoryRun& r) {
             r.until(2);
             set_queue(r.view, 5, 5);
             r.until(4);
             set_queue(r.view, 4, 5);
             r.frame();
         },
         factory_ui_fail_line("после «−» панель показывает 5, а в sim 4 — регулятор врёт игроку")},
        {"no minus button",
         [](FactoryRun& r) {
             // Plus can be clicked but minus cannot. A missing minus ends the run, whereas a
             // missing plus is tried again on later frames.
             r.port.on_screen = std::set<UiButtonKind>{UiButtonKind::OrderTessarin};
             r.until(2);
             set_queue(r.view, 5, 5);
             r.until(99);
         },
         factory_ui_fail_line("кнопки «−» нет в реестре UI (регулятор не собран)")},
        {"store panel wrong after the OK was earned",
         [](FactoryRun& r) {
             r.until(2);
             set_queue(r.view, 5, 5);
             r.until(4);
             set_queue(r.view, 4, 4);
             r.until(6);
             // Both queue checks have passed by now, yet no OK line may have been printed, since
             // this mismatch turns the result into a failure.
             r.view.panel[1].metal = 90.0f;
             r.until(99, 60);
         },
         factory_ui_fail_line("панель здания #1 (Warehouse) показывает металл 90/вода 0/реголит 40, а в sim 100/0/40")},
        {"no factory for 120 s",
         [](FactoryRun& r) {
             r.view.world[2].operational = false;
             r.frame();
             // 3600 ticks stand for the 120 s in the message, so 30 ticks a second. The first
             // frame ran at tick 10 and the next runs at 3611, just past the limit.
             r.view.tick += 3600;
             r.frame();
             r.frame();
         },
         factory_ui_fail_line("за 120 с не удалось довести сценарий панели фабрики")},
    };
    for (const Case& c : cases) {
        FactoryRun run;
        c.script(run);
        // Has to be an assertion that stops the test, because the lines below read the end record,
        // which would be empty.
        ASSERT_TRUE(run.port.ended) << c.name;
        EXPECT_EQ(run.port.ended->line, c.expected) << c.name;
        EXPECT_EQ(run.port.ended->stream, ResultStream::StdOut) << c.name;
        EXPECT_EQ(run.port.ended->code, EXIT_FAIL) << c.name;
        EXPECT_TRUE(run.port.out.empty()) << c.name << ": no OK line before the failure";
    }
}

TEST(FactoryUi, ClicksRepeatUntilBothFindTheButton) {
    FactoryRun run;
    // An empty set means no button is drawn; resetting it further down lifts the restriction. The
    // attempts that miss are not recorded, so exactly two clicks remain at the end.
    run.port.on_screen = std::set<UiButtonKind>{};
    run.frame();
    run.frame();
    run.frame();
    EXPECT_EQ(run.gate.step, 1u) << "the panel's regulator is not on screen yet";
    run.port.on_screen.reset();
    run.frame();
    EXPECT_EQ(run.gate.step, 2u);
    EXPECT_EQ(run.port.clicks.size(), 2u);
}

// No wall-time bound of its own: a picture not yet on disk holds the gate however long it takes
// (the watchdog ends a stuck run).
TEST(FactoryUi, APictureNotYetWrittenHoldsTheGateWithoutEndingIt) {
    FactoryRun run;
    run.port.shots_written = false;
    run.until(2);
    set_queue(run.view, 5, 5);
    run.frame();
    ASSERT_EQ(run.gate.step, 3u);
    run.frame();
    EXPECT_EQ(run.gate.step, 3u) << "the picture holds the gate";
    // Moves the wall clock but not the ticks, so the gate's own limit of 120 s, which is counted
    // in ticks, stays far away.
    run.port.clock += std::chrono::hours(2);
    run.frame();
    EXPECT_FALSE(run.port.ended) << run.end_line();
    EXPECT_EQ(run.gate.step, 3u);
}

}  // namespace
}  // namespace vesk::demo_gates
