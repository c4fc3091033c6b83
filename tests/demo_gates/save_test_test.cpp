/*
 * Runs the save gate frame by frame against a scripted port, from the Play press through the crew
 * walk, the hopper flight, the save and the load to the verdict line. SaveRun holds the gate, the
 * colony JSON, the units and the save screen; tests edit these between frames to play the part of
 * the game, and frame() hands the JSON to the port before the gate steps. The helpers nest:
 * save_and_load runs to_save_menu, which runs to_crew_walk, so a test calls just one of them on a
 * new SaveRun. Progress is read from g.step, g.h_step, the pushed commands, the logged lines and
 * port.ended.
 */
#include "demo_gates/save_test.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "colony_state.h"
#include "fake_port.h"

namespace vesk::demo_gates {
namespace {

using testing::colony_state;
using testing::FakePort;
using testing::fresh_folder;
using testing::hopper_of;

constexpr uint8_t AUTO_FLIGHT = 1;

// Built on the same normal_at as the hopper's position, so a unit and the hopper given the same
// metres stand at the same point.
DVec3 save_test_along(double m) {
    const Json n = testing::normal_at(m);
    return {n[0].get<double>(), n[1].get<double>(), n[2].get<double>()};
}

// One save gate on a scripted port: the colony state, the units the camera sees and the
// application's save screen and slot.
struct SaveRun {
    FakePort port;
    SaveGate g;
    SaveTestView view;
    Json state = colony_state(100);
    std::vector<VisibleUnit> units;
    // Two frames make one second of gate time, so the frame counts in the timeout tests are twice
    // the seconds: 60 frames are 30 s.
    float dt = 0.5f;

    // The answer lambda captures this, so a SaveRun must stay where it was built: a copy or a
    // moved object would still answer from the first one's units.
    explicit SaveRun(const std::string& name) {
        g.enabled = true;
        g.dir = fresh_folder(name).string();
        port.view = ScreenView{};
        for (uint32_t id : {4u, 9u, 17u, 21u}) units.emplace_back(id, save_test_along(70.0), 0.0, 0.0, uint8_t{0});
        // Reads units at the moment of the query, so a later crew_at shows up without setting the
        // answer again.
        port.answer = [this](const Query& q) -> std::optional<Reply> {
            if (std::holds_alternative<query::VisibleUnits>(q)) return reply::Units{units};
            return std::nullopt;
        };
    }
    Json& hopper() { return hopper_of(state); }
    uint64_t tick() const { return state["tick"].get<uint64_t>(); }
    // Game time moves only when a test asks for it. Running frames advances the gate's seconds but
    // leaves the tick alone, which lets tests reach tick deadlines and second deadlines
    // separately.
    void later(uint64_t ticks) { state["tick"] = tick() + ticks; }
    void frame() {
        // Copied anew each frame, so edits to the JSON reach the gate on the next frame and not
        // before.
        port.state = state;
        if (gate_clock(g, dt)) save_test_step(g, port, view);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    std::string shot(std::string_view name) const { return (std::filesystem::path(g.dir) / name).string(); }
    // Streamed into assertion messages while the gate may still be running, so it must not read
    // port.ended when that is empty.
    std::string ended_line() const { return port.ended ? port.ended->line : std::string("(running)"); }
    void crew_at(double m) {
        for (auto& u : units) std::get<1>(u) = save_test_along(m);
    }

    // Menu, game, the colony seen and the crew sent to the pad.
    void to_crew_walk() {
        frame();
        port.view = testing::playing_view();
        frame();
        frames(3);  // a second passes, then the colony is confirmed
        // A fatal assertion in a helper returns only from the helper and the calling test carries
        // on; the streamed line then tells why the gate stopped early.
        ASSERT_EQ(g.h_step, 1u) << ended_line();
        frame();
        ASSERT_EQ(g.h_step, 2u) << ended_line();
    }
    // From the walk to the flight kept as the checkpoint, and on into the menu phases.
    void to_save_menu() {
        // The waits here add up to the tick at which the tests save: 100 + 15 + 15 + 120 + 30 + 30
        // = 310.
        to_crew_walk();
        crew_at(10.0);
        frame();
        later(15);
        frame();  // board
        // The test seats the passengers itself, one for each of the three selected units.
        hopper()["passengers"] = 3;
        later(15);
        port.camera.altitude_m = 300.0;
        frame();  // the boarding picture
        frame();  // it is on disk
        later(120);
        frame();  // launch
        later(30);
        // These flight values become the checkpoint that the loaded world is compared with: fuel
        // 7001.5 and ETA 410.0 come back in the H5 line, and the tests that displace the hopper
        // count from the 3000 m set here.
        hopper()["state"] = AUTO_FLIGHT;
        hopper()["eta_s"] = 410.0;
        hopper()["alt_m"] = 5200.0;
        hopper()["fuel_kg"] = 7001.5;
        hopper()["normal"] = testing::normal_at(3000.0);
        hopper()["pad_idx"] = nullptr;
        frame();  // the camera follows
        later(30);
        port.camera.altitude_m = 10000.0;
        frame();  // the flight picture
        frame();  // on disk: the flight is proven
        ASSERT_EQ(g.step, 3u) << ended_line();
    }
    // Saved into the slot (written at `slot_tick`) and the load pressed.
    void save_and_load(uint64_t slot_tick) {
        to_save_menu();
        frame();
        // The pause is scripted too: the gate has asked for the menu, and it opens the save screen
        // only after the game is seen to have stopped playing.
        port.view.playing = false;
        port.view.in_menu = true;
        frame();
        view.screen = SaveScreen::Save;
        frame();
        view.slot = SlotStamp{"ХОППЕР В ПОЛЁТЕ", slot_tick};
        // The first of these frames accepts the slot header and goes to step 7, the second asks
        // for the load screen. The slot itself is pressed only once view.screen reads Load, which
        // brings step 9.
        frame();
        frame();
        view.screen = SaveScreen::Load;
        frame();
        ASSERT_EQ(g.step, 9u) << ended_line();
        // No frame runs after this, so the caller can still set the tick and the hopper of the
        // loaded world before the gate first looks at it.
        port.view = testing::playing_view();
    }
};

// The old file has to be gone in the same frame that presses Play, so that it cannot be met later
// in place of the new save.
TEST(SaveTest, PlayDeletesTheOldSlotFileFirst) {
    SaveRun s("savetest_old_slot");
    // An ofstream does not create missing folders; without this the file might never exist and the
    // check that it is gone would prove nothing.
    std::filesystem::create_directories(s.g.dir);
    const std::string slot = s.shot("slot_9.sav");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // gate runs.
    std::ofstream(slot) << "old save";
    s.view.slot_file = slot;
    s.frame();
    EXPECT_FALSE(std::filesystem::exists(slot));
    ASSERT_EQ(s.port.pushed.size(), 1u);
    EXPECT_EQ(std::get<cmd::UiPress>(s.port.pushed[0].command).id, UiButton(UiButton::MenuPlay));
    EXPECT_EQ(s.port.err, (std::vector<std::string>{"SAVETEST 1: Play через шину"}));
}

// The whole path with nothing going wrong, checked through all that the gate leaves behind:
// verdict, pictures, log lines and commands in order.
TEST(SaveTest, SavesMidFlightLoadsAndSeesTheWorldGoOn) {
    SaveRun s("savetest_run");
    s.save_and_load(312);
    // The world as the load rebuilt it: the flight a little further on.
    s.state["tick"] = 314;
    s.frame();
    EXPECT_EQ(s.g.h_step, 11u) << s.ended_line();
    // 120 ticks after the flight was recognised at 314. The verdict still counts from 312, the
    // tick in the slot header.
    s.state["tick"] = 434;
    s.frame();
    s.frame();
    ASSERT_TRUE(s.port.ended);
    EXPECT_EQ(s.port.ended->line,
              "SAVETEST_RESULT OK: TSAVE002 продолжил мир и полёт с тика 312 (сейчас 434), живых 80 (при сейве 80), "
              "BUS_ONLY=1");
    EXPECT_EQ(s.port.ended->code, EXIT_OK);
    EXPECT_EQ(s.port.ended->stream, ResultStream::StdErr);
    EXPECT_FALSE(s.port.ended->file);
    EXPECT_EQ(s.port.shots, (std::vector<std::string>{s.shot("01_boarded.png"), s.shot("02_in_flight.png"),
                                                      s.shot("03_loaded_in_flight.png")}));
    const std::vector<std::string> lines = {
        "SAVETEST 1: Play через шину",
        "SAVETEST: игра запущена (фаза Playing)",
        "SAVETEST H0: инфраструктура готова через BUS — 40 тессарин, 9 зданий, энергия +12.5, вода 500.0",
        "SAVETEST H1: экипаж [4, 9, 17] выбран и направлен к паду, камера базы 300 м — BUS",
        "SAVETEST H1.1: три тессарины физически прибыли к паду — BUS",
        "SAVETEST H2: HopperBoard подан через BUS",
        "SAVETEST H3: HopperLaunch на 200 км и камера 10 км — BUS",
        "SAVETEST H4: погрузка и полёт подтверждены BUS-кадрами",
        "SAVETEST 2: игровое меню через шину (автопауза одиночной)",
        "SAVETEST 3: СОХРАНИТЬ в слот 10 через шину (тик 310, живых 80)",
        "SAVETEST 4: файл слота записан («ХОППЕР В ПОЛЁТЕ», тик 312)",
        "SAVETEST 5: экран ЗАГРУЗИТЬ через шину",
        "SAVETEST 6: ЗАГРУЗИТЬ слот 10 через шину (мир пересоздаётся из сейва)",
        "SAVETEST H5: TSAVE002 восстановил полёт: пассажиров 3, топливо 7001.5, ETA 410.0 с",
    };
    // Comparing the whole vector also catches a missing, extra or misplaced line. The save is
    // logged at tick 310 and the slot file at 312, because the header's tick is set by the test
    // and need not equal the gate's.
    EXPECT_EQ(s.port.err, lines);

    const auto select = s.port.pushed_of<cmd::Select>();
    ASSERT_EQ(select.size(), 1u);
    // All four units stand at the same distance, yet 21 stays behind: the crew is three.
    EXPECT_EQ(select[0].ids, (std::vector<uint32_t>{4, 9, 17}));
    const auto board = s.port.pushed_of<cmd::HopperBoard>();
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(board[0].pad_idx, 7u);
    // The board command names only the pad; who boards was settled by the Select before it.
    EXPECT_TRUE(board[0].ids.empty());
    const auto launch = s.port.pushed_of<cmd::HopperLaunch>();
    ASSERT_EQ(launch.size(), 1u);
    // 200 km along the east tangent, brought back onto the sphere: a little short of 200 km of ground.
    EXPECT_NEAR(ground_distance_m(Vec3{0.0, 0.0, 1.0}, Vec3{launch[0].target.x, launch[0].target.y, launch[0].target.z}),
                std::atan(0.05900575306092344) * PLANET_RADIUS_M, 1e-6);
    // The distance alone would fit any heading, so the sign of x is checked as well.
    EXPECT_GT(launch[0].target.x, 0.0) << "east of the pad";
    std::vector<UiButton> presses;
    for (const auto& p : s.port.pushed_of<cmd::UiPress>()) presses.push_back(p.id);
    // The same slot button appears twice because the open screen decides whether it saves or
    // loads. Its index counts from zero: 9 here is slot 10 in the log.
    EXPECT_EQ(presses, (std::vector<UiButton>{UiButton::MenuPlay, UiButton::MenuOpen, UiButton::SaveMenuOpen,
                                              UiButton::save_load_slot(9), UiButton::LoadMenuOpen,
                                              UiButton::save_load_slot(9)}));
    for (const BusRecord& r : s.port.pushed) EXPECT_EQ(r.origin, CommandOrigin::system());
}

// Slow frames between the flight picture and the menu's pause: the hopper flies on, 30 km by
// the time the world stops, and that is the flight the save writes and the load restores.
TEST(SaveTest, CheckpointIsTheFlightTheSaveWritesHoweverSlowTheFrames) {
    SaveRun s("savetest_slow_frames");
    s.to_save_menu();
    s.later(150);
    // 30 km beyond the first checkpoint. Another test shows that a flight 25 km off is refused, so
    // a checkpoint left at the flight picture would not match this world after the load.
    s.hopper()["normal"] = testing::normal_at(3000.0 + 30000.0);
    s.hopper()["eta_s"] = 405.0;
    s.frame();  // the menu is asked for
    s.port.view.playing = false;
    s.port.view.in_menu = true;
    s.frame();
    s.view.screen = SaveScreen::Save;
    s.frame();  // saved: the world is paused
    ASSERT_EQ(s.g.step, 6u) << s.ended_line();
    s.view.slot = SlotStamp{"ХОППЕР В ПОЛЁТЕ", s.tick()};
    s.frame();
    s.frame();
    s.view.screen = SaveScreen::Load;
    s.frame();
    ASSERT_EQ(s.g.step, 9u) << s.ended_line();
    s.port.view = testing::playing_view();
    s.frame();  // the loaded world at the saved tick
    EXPECT_EQ(s.g.h_step, 11u) << s.ended_line();
    // ETA 405.0 and not the earlier 410.0 shows that the checkpoint was taken again when the world
    // stopped.
    EXPECT_EQ(s.port.err.back(), "SAVETEST H5: TSAVE002 восстановил полёт: пассажиров 3, топливо 7001.5, ETA 405.0 с");
}

TEST(SaveTest, CrewMemberStoppingSixtyMetresAwayFailsAfterNineHundredTicks) {
    SaveRun s("savetest_crew");
    s.to_crew_walk();
    s.crew_at(10.0);
    // units[2] is id 17, the last of the three selected. Holding back the fourth unit would test
    // nothing, as it is not in the crew.
    std::get<1>(s.units[2]) = save_test_along(60.0);
    // The walk began at tick 100, so 999 still waits and 1000 fails; 900 ticks are the 30 s named
    // in the line.
    s.later(899);
    s.frame();
    EXPECT_FALSE(s.port.ended);
    EXPECT_EQ(s.g.h_step, 2u);
    s.later(1);
    s.frame();
    EXPECT_EQ(s.ended_line(), "SAVETEST_RESULT FAIL: три выбранные тессарины не дошли к паду за 30 с; BUS_ONLY=1");
}

// The header's tick is compared with the tick of the save, 310 here: 189 is too old and is
// ignored, while 190, exactly 120 before, is accepted.
TEST(SaveTest, SlotHeaderFarBeforeTheSaveKeepsWaiting) {
    SaveRun s("savetest_slot");
    s.to_save_menu();
    s.frame();
    s.port.view.playing = false;
    s.frame();
    s.view.screen = SaveScreen::Save;
    s.frame();
    ASSERT_EQ(s.g.step, 6u);
    s.view.slot = SlotStamp{"старый", s.tick() - 121};
    // 21 frames are 10.5 s, just past the 10 s limit. The step stays at 6 because the gate ends
    // the run without moving on.
    s.frames(21);
    EXPECT_EQ(s.g.step, 6u);
    EXPECT_EQ(s.ended_line(), "SAVETEST_RESULT FAIL: файл слота не записан за 10 с");

    SaveRun t("savetest_slot_edge");
    t.to_save_menu();
    t.frame();
    t.port.view.playing = false;
    t.frame();
    t.view.screen = SaveScreen::Save;
    t.frame();
    t.view.slot = SlotStamp{"свежий", t.tick() - 120};
    t.frame();
    EXPECT_EQ(t.g.step, 7u) << "120 ticks before the reference still counts";
}

TEST(SaveTest, LoadedFlightThatDoesNotContinueFailsAfterThirtySeconds) {
    struct Case {
        const char* what;
        void (*edit)(Json& hopper);
    };
    const Case cases[] = {
        {"25 km off", [](Json& h) { h["normal"] = testing::normal_at(3000.0 + 25000.0); }},
        {"1 kg lighter", [](Json& h) { h["fuel_kg"] = 7000.5; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveRun s("savetest_no_continuation");
        s.save_and_load(312);
        s.state["tick"] = 314;
        // Edited after the save, so only the loaded world differs from the checkpoint. Tick and
        // living count are fine in both cases, which leaves the flight as the one thing that holds
        // the gate back.
        c.edit(s.hopper());
        s.frames(60);
        EXPECT_FALSE(s.port.ended) << "30 s of frames";
        EXPECT_EQ(s.g.h_step, 10u);
        // 60 frames are exactly 30 s and still wait; the 61st goes past the limit.
        s.frame();
        EXPECT_EQ(s.ended_line(), "SAVETEST_RESULT FAIL: мир не продолжился (тик 314 вместо ≥312, живых 80 вместо 80)");
        EXPECT_EQ(s.port.ended->code, EXIT_FAIL);
    }
}

// The ETA window is lopsided: it falls as a flight goes on, so a loaded flight may be up to 60 s
// sooner but only 2 s later. The limits themselves count as continuing.
TEST(SaveTest, FlightContinuationBounds) {
    HopperProbe saved;
    saved.state = AUTO_FLIGHT;
    saved.passengers = 3;
    saved.fuel_kg = 7000.0f;
    saved.eta_s = 400.0f;
    saved.normal = {0.0, 0.0, 1.0};
    struct Case {
        const char* what;
        void (*edit)(HopperProbe&);
        bool continues;
    };
    const Case cases[] = {
        {"same", [](HopperProbe&) {}, true},
        {"eta 2 s later", [](HopperProbe& h) { h.eta_s = 402.0f; }, true},
        {"eta 2.5 s later", [](HopperProbe& h) { h.eta_s = 402.5f; }, false},
        {"eta 60 s sooner", [](HopperProbe& h) { h.eta_s = 340.0f; }, true},
        {"eta 61 s sooner", [](HopperProbe& h) { h.eta_s = 339.0f; }, false},
        {"fuel 0.5 kg less", [](HopperProbe& h) { h.fuel_kg = 6999.5f; }, true},
        {"fuel 1 kg less", [](HopperProbe& h) { h.fuel_kg = 6999.0f; }, false},
        {"parked", [](HopperProbe& h) { h.state = 0; }, false},
        {"a passenger short", [](HopperProbe& h) { h.passengers = 2; }, false},
    };
    for (const Case& c : cases) {
        // A new copy for each case, so that one edit does not carry over into the next.
        HopperProbe loaded = saved;
        c.edit(loaded);
        EXPECT_EQ(continues_flight(saved, loaded), c.continues) << c.what;
    }
}

TEST(SaveTest, MenuPhasesTimeOutWithTheirOwnLines) {
    SaveRun game("savetest_no_game");
    game.frames(121);  // Play, then 60 s of waiting
    EXPECT_FALSE(game.port.ended);
    game.frame();
    EXPECT_EQ(game.ended_line(), "SAVETEST_RESULT FAIL: игра не запустилась за 60 с");

    SaveRun menu("savetest_no_menu");
    menu.to_save_menu();
    menu.frame();
    // 11 frames are 5.5 s during which the game keeps playing, so the menu never shows.
    menu.frames(11);
    EXPECT_EQ(menu.ended_line(), "SAVETEST_RESULT FAIL: игровое меню не открылось");

    SaveRun colony("savetest_no_colony");
    // One short of the 40 living units needed. A colony that is merely unfinished is waited for,
    // here until tick 100 + 3600, and does not fail at the first look.
    colony.state["alive_own"] = 39;
    colony.frame();
    colony.port.view = testing::playing_view();
    colony.frame();
    colony.frames(3);  // the first look sets the deadline 3600 ticks on
    colony.later(3599);
    colony.frame();
    EXPECT_FALSE(colony.port.ended);
    colony.later(1);
    colony.frame();
    EXPECT_EQ(colony.ended_line(),
              "SAVETEST_RESULT FAIL: за 120 с не построены 9 зданий и не собраны 40 живых тессарин; BUS_ONLY=1");
}

// Unlike an unfinished colony, these states end the run at the first look, with no deadline to
// wait for.
TEST(SaveTest, FirstColonyLookFailures) {
    struct Case {
        const char* name;
        std::function<void(Json&)> spoil;
        std::string line;
    };
    const Case cases[] = {
        {"broken colony", [](Json& st) { hopper_of(st)["fuel_kg"] = 0.0; },
         "SAVETEST_RESULT FAIL: инфраструктурный гейт: хоппер не готов на паде: state=0, fuel=0.0; BUS_ONLY=1"},
        {"state without a tick", [](Json& st) { st.erase("tick"); },
         "SAVETEST_RESULT FAIL: Query::State не вернул tick стройки; BUS_ONLY=1"},
        {"tick that is no count", [](Json& st) { st["tick"] = "later"; },
         "SAVETEST_RESULT FAIL: Query::State не вернул tick стройки; BUS_ONLY=1"},
    };
    for (const Case& c : cases) {
        // The pointer difference is the index of the case, which gives each one its own folder.
        SaveRun s(std::string("savetest_first_look_") + std::to_string(&c - cases));
        c.spoil(s.state);
        s.frame();
        s.port.view = testing::playing_view();
        s.frames(4);  // a second passes, then the first look at the colony
        EXPECT_EQ(s.ended_line(), c.line) << c.name;
    }
}

// No wall-time bound of its own: a picture not yet on disk holds the run however long it takes
// (the watchdog ends a stuck run).
TEST(SaveTest, PictureNotYetWrittenHoldsTheRunWithoutEndingIt) {
    SaveRun s("savetest_wall");
    s.port.shots_written = false;
    s.to_crew_walk();
    s.crew_at(10.0);
    s.frame();
    s.later(15);
    s.frame();
    s.hopper()["passengers"] = 3;
    s.later(15);
    s.port.camera.altitude_m = 300.0;
    s.frame();
    ASSERT_EQ(s.g.h_step, 5u);
    s.frame();
    // Moves the port's clock by two hours while the gate's own clock gains just another half
    // second; neither may end the wait for the picture.
    s.port.clock += std::chrono::hours(2);
    s.frame();
    EXPECT_FALSE(s.port.ended) << s.ended_line();
    EXPECT_EQ(s.g.h_step, 5u);
}

}  // namespace
}  // namespace vesk::demo_gates
