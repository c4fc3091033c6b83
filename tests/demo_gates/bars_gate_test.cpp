/*
 * Drives bars_step frame by frame with a fake port and a hand-made view, and checks the camera
 * commands, clicks, pictures and result line it produces. BarsRun keeps the gate, port and view
 * together and advances the tick after each step. The tests play the part of the interface: after
 * a click they change bars and bars_off themselves, and the gate reacts on a later frame.
 */
#include "demo_gates/bars_gate.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

#include "fake_port.h"

namespace vesk::demo_gates {
namespace {

using testing::FakePort;

std::string fail_line(std::string_view m) { return "BARSTEST_RESULT FAIL: " + std::string(m); }

// A reactor that produces nothing and an extractor whose bar shows.
InterfaceView colony(uint64_t tick, bool producing = true) {
    InterfaceView v;
    v.tick = tick;
    WorldBuilding reactor;
    reactor.kind = BuildingKind::Reactor;
    reactor.operational = true;
    WorldBuilding extractor = reactor;
    extractor.kind = BuildingKind::Extractor;
    extractor.normal = {0.0, 0.0, 1.0};
    // The negative value stands for no production, so no own building then has a bar to show.
    extractor.production = producing ? 0.25f : -1.0f;
    WorldBuilding enemy = extractor;
    enemy.faction = 1;
    enemy.production = 0.5f;
    v.world = {reactor, enemy, extractor};
    return v;
}

struct BarsRun {
    FakePort port;
    BarsGate gate;
    InterfaceView view;
    // The process id keeps test processes running at the same time out of each other's folder.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("barstest_test_" + std::to_string(getpid()));

    explicit BarsRun(bool producing = true) : view(colony(100, producing)) {
        gate.enabled = true;
        gate.dir = dir.string();
    }
    ~BarsRun() { std::filesystem::remove_all(dir); }
    void frame() {
        // The step sees the current tick and the increment follows, so afterwards view.tick - 1 is
        // the tick last used.
        bars_step(gate, port, view);
        view.tick += 1;
    }
    void until(uint32_t step, int limit = 80) {
        // Stops at the wanted step, at the end of the run or at the limit, without failing by
        // itself. These scenarios do not reach step 99, so until(99) means run to the end.
        for (int i = 0; i < limit && gate.step != step && !port.ended; ++i) frame();
    }
};

TEST(BarsGate, RealClickSwitchesTheBarsOffThenTheCatalogueIsPhotographed) {
    BarsRun run;
    FakePort& port = run.port;
    run.frame();
    ASSERT_EQ(run.gate.step, 1u);
    ASSERT_EQ(port.pushed_of<cmd::CameraFocus>().size(), 1u);
    EXPECT_EQ(port.pushed_of<cmd::CameraFocus>()[0].normal, DVec3(0.0, 0.0, 1.0)) << "the own producer, not the enemy's";
    EXPECT_EQ(port.pushed_of<cmd::CameraSetAltitude>()[0].meters, 55.0);

    // These 70 frames use ticks 101 to 170, past the wait that ends at 160, so the missing bars
    // are what holds the gate in step 1.
    run.until(2, 70);
    EXPECT_EQ(run.gate.step, 1u) << "no bar gathered yet";
    run.view.bars = 7;
    run.until(2);
    ASSERT_EQ(run.gate.step, 2u);
    EXPECT_GE(run.view.tick - 1, 160u) << "60 ticks after the camera moved";
    EXPECT_EQ(port.err.back(), "BARSTEST 1: полос над зданиями 7, кнопка включена");
    EXPECT_EQ(port.shots.back(), (run.dir / "01_bars_on.png").string());

    run.until(3);
    EXPECT_EQ(port.clicks.back(), UiButton(UiButton::BuildingBarsToggle));
    // The click was recorded but changes nothing in the view, so the test applies its effect by
    // hand.
    run.view.bars = 0;
    run.view.bars_off = true;
    run.until(4);
    EXPECT_EQ(port.shots.back(), (run.dir / "02_bars_off.png").string());
    run.until(5);
    EXPECT_EQ(port.clicks.back(), UiButton(UiButton::BuildPanelToggle));
    run.until(6);
    EXPECT_EQ(port.shots.back(), (run.dir / "03_catalog.png").string());
    EXPECT_TRUE(port.out.empty()) << "the OK line waits for the last picture";
    EXPECT_FALSE(port.ended);
    run.until(99, 3);
    ASSERT_TRUE(port.ended);
    EXPECT_EQ(port.ended->line, "BARSTEST_RESULT OK: реальный клик по кнопке — было 7 полос, стало 0; BUS_ONLY=1 SCREENSHOTS_MAX=3");
    EXPECT_EQ(port.ended->stream, ResultStream::StdOut);
    EXPECT_EQ(port.ended->code, EXIT_OK);
}

TEST(BarsGate, Failures) {
    struct Case {
        const char* name;
        bool producing;
        std::function<void(BarsRun&)> script;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"nothing produces for 120 s", false,
         [](BarsRun& r) {
             // The frames use ticks 100 to 3699, and the two after them cross the limit: 3600
             // ticks are 120 s at 30 ticks a second.
             r.until(99, 3600);
             EXPECT_FALSE(r.port.ended) << "still within 3600 ticks";
             r.until(99, 2);
         },
         fail_line("за 120 с не удалось довести сценарий кнопки прогрессбаров")},
        {"no bars button", true,
         [](BarsRun& r) {
             r.port.on_screen = std::set<UiButtonKind>{UiButtonKind::BuildPanelToggle};
             r.view.bars = 3;
             r.until(99);
         },
         fail_line("кнопки прогрессбаров нет в реестре UI (колонка не собрана)")},
        {"the click left the bars on", true,
         [](BarsRun& r) {
             r.view.bars = 3;
             r.until(3);
             r.until(99);
         },
         fail_line("клик по кнопке не выключил прогрессбары")},
        {"switched off but still gathering", true,
         [](BarsRun& r) {
             r.view.bars = 3;
             r.until(3);
             // The flag flips but the count stays at 3, which tells this failure apart from a
             // click without effect.
             r.view.bars_off = true;
             r.until(99);
         },
         fail_line("бары выключены, но слой всё ещё собирает полосы")},
        {"no catalogue button after the OK was earned", true,
         [](BarsRun& r) {
             // The bars part succeeds here, yet the missing second button must still turn the run
             // into a failure.
             r.port.on_screen = std::set<UiButtonKind>{UiButtonKind::BuildingBarsToggle};
             r.view.bars = 3;
             r.until(3);
             r.view.bars = 0;
             r.view.bars_off = true;
             r.until(99);
         },
         fail_line("кнопки строительства нет в реестре UI")},
    };
    for (const Case& c : cases) {
        // A fresh run for each case, so no step, click or result carries over.
        BarsRun run(c.producing);
        c.script(run);
        ASSERT_TRUE(run.port.ended) << c.name;
        EXPECT_EQ(run.port.ended->line, c.expected) << c.name;
        EXPECT_EQ(run.port.ended->stream, ResultStream::StdOut) << c.name;
        EXPECT_EQ(run.port.ended->code, EXIT_FAIL) << c.name;
    }
}

}  // namespace
}  // namespace vesk::demo_gates
