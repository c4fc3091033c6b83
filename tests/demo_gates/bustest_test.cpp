/*
 * Plays the gate's scenario against a scripted game held in memory and checks the commands,
 * pictures, log lines and final verdict it leaves on the port. ScriptedGame answers the gate's
 * queries from its own fields, and commands or clicks change those fields, so a later query sees
 * the effect of an earlier press. Most tests set a field or two, start a gate and call run(),
 * which repeats frame() until the port has ended or the frame bound is reached. A few stop at a
 * chosen step or set the gate's record by hand to reach one rule directly.
 */
#include "demo_gates/bustest.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "executing_port.h"

namespace vesk::demo_gates {
namespace {

using testing::ExecutingPort;
using testing::FakePort;

// Kept at unit length because the tests take it as a point on the unit sphere: arcs are read from
// chords and dot products, and metres come in only by multiplying by PLANET_RADIUS_M.
const DVec3 UNIT_AT = glm::normalize(DVec3{0.3, 0.25, 0.9});

// A scripted game behind the port: the commands the gate pushes and clicks change what the
// questions answer; a bus run applies them at once, else the frame's executor does.
struct ScriptedGame {
    // Declared before exec, which is built from it; members are initialised in declaration order.
    // The callbacks set in the constructor capture this, so a ScriptedGame must stay where it was
    // made and not be copied or moved.
    FakePort port;
    ExecutingPort exec{port};
    BusTestView view;
    uint64_t units = 40;
    uint64_t refusals = 0;          // placement answers refused before the first valid one
    double march_m_per_frame = 0.5;  // frames of 0.1 s: 5 m/s
    bool exit_quits = true;
    size_t deposits = 3;
    // Together with clicks_seen this is a cursor into lists that only grow. apply_commands() runs
    // both from exec and from frame(), and the cursors make each press count once; without them a
    // toggle would flip back or a spawn would count twice.
    size_t seen = 0;  // pushed commands already applied
    size_t clicks_seen = 0;
    bool marching = false;
    DVec3 march_pose = UNIT_AT;

    ScriptedGame() {
        port.view.playing = false;
        port.view.in_menu = true;
        port.view.platform.width = 1280;
        port.view.platform.height = 800;
        view.terrain = true;
        // Every direction projects to the same point of the view, so the gate's aim never depends
        // on the camera in these tests.
        view.project = [](const DVec3&) { return std::optional<glm::vec2>(glm::vec2{0.1f, -0.2f}); };
        // Reads the field at the time of the call, so a test may change deposits after
        // construction.
        view.deposits_near = [this](const DVec3&) { return deposits; };
        view.deposit_field = 5000;
        port.answer = [this](const Query& q) -> std::optional<Reply> {
            if (std::holds_alternative<query::NearestFreeUnit>(q))
                return reply::Unit{7u, UNIT_AT, 18.4, 14.5};
            // Each placement question uses up one refusal. With refusals at 7, questions 0 to 6
            // are refused and question 7 is accepted. The test for zero also keeps the unsigned
            // counter from wrapping.
            if (std::holds_alternative<query::PlacementValid>(q)) {
                if (refusals > 0) {
                    --refusals;
                    return reply::Placement{false, "КРУТО"};
                }
                return reply::Placement{true, ""};
            }
            if (std::holds_alternative<query::BuildingNear>(q))
                return reply::Building{true, std::string("MainBase"), true};
            // Unit 7, the one handed out as the nearest free unit, stands still at UNIT_AT. Any
            // other id gets the marching pose, so the whole spawned squad moves as one point.
            if (const auto* p = std::get_if<query::UnitPose>(&q))
                return reply::Pose{p->id == 7 ? UNIT_AT : march_pose, 0.0, 0.0, 0.0};
            // Built afresh on each query, so the count of units follows a spawn. The building's
            // idx of 3 is what the whole run later expects to see selected.
            if (std::holds_alternative<query::State>(q))
                return reply::State{Json{{"tick", 90},
                                         {"units", units},
                                         {"own_buildings", Json::array({Json{{"idx", 3},
                                                                            {"kind", "MainBase"},
                                                                            {"normal", {0.0, 1.0, 0.0}},
                                                                            {"operational", true},
                                                                            {"store", 0.0}}})}}
                                        .dump()};
            return std::nullopt;
        };
        port.camera = reply::Camera{18.4, 14.5, 100.0};
        // Lets a bus run apply pushed commands before it returns, so a question asked straight
        // after it sees the changed game. Commands still waiting are picked up by the call in
        // frame().
        exec.execute = [this] { apply_commands(); };
    }

    void apply_commands() {
        for (; seen < port.pushed.size(); ++seen) {
            const Command& c = port.pushed[seen].command;
            if (const auto* press = std::get_if<cmd::UiPress>(&c)) {
                switch (press->id.kind) {
                    case UiButtonKind::MenuPlay: port.view.playing = true; break;
                    case UiButtonKind::MenuOpen: port.view.playing = false; break;
                    // With exit_quits false the press is still taken, but the quit flag stays
                    // down, which is how a menu exit that does nothing is played.
                    case UiButtonKind::MenuExit: port.view.quit = exit_quits; break;
                    case UiButtonKind::FirstPersonToggle: view.first_person = !view.first_person; break;
                    case UiButtonKind::BuildPanelToggle: view.build_panel_open = !view.build_panel_open; break;
                    case UiButtonKind::HudToggle: view.hud_collapsed = !view.hud_collapsed; break;
                    default: break;
                }
            }
            // Nothing sets this back, so once the first Move is applied the pose advances at the
            // end of every frame.
            if (std::holds_alternative<cmd::Move>(c)) marching = true;
        }
        // Clicks arrive in a list of their own, apart from the pushed commands. A spawn click adds
        // 1000 units at once, so a game of 40 goes to 1040.
        for (; clicks_seen < port.clicks.size(); ++clicks_seen)
            if (port.clicks[clicks_seen].kind == UiButtonKind::DebugSpawn) units += 1000;
    }

    void walk() {
        if (!marching) return;
        // The basis is taken again at each new pose, so east stays tangent to the sphere as the
        // squad moves. The step is metres divided by the planet's radius, since the offset is
        // measured on a unit sphere.
        const TangentBasis b = tangent_basis(march_pose);
        march_pose = offset_on_sphere(march_pose, b.east, b.north, march_m_per_frame / PLANET_RADIUS_M, 0.0);
    }

    // One frame: the early place (with the gate's clock), the later place, then the game.
    void frame(BusTestGate& g, float dt = 0.1f) {
        // The step runs only in frames where gate_clock() lets it. Commands are applied between
        // the two places, so the placement step sees what the earlier step pushed, and it is
        // skipped once the run has ended.
        if (gate_clock(g, dt)) bustest_step(g, exec, view);
        apply_commands();  // the frame's executor
        if (!port.ended) bustest_placement_step(g, exec, view);
        port.clock += std::chrono::milliseconds(static_cast<int>(dt * 1000.0f));
        walk();
    }

    // Frames until the run ends (or the bound).
    void run(BusTestGate& g, int frames = 20000) {
        // The bound stops a gate that never ends from hanging the test: 20000 frames of 0.1 s are
        // 2000 s of game time. Reaching it leaves port.ended empty, which is why callers assert
        // that first.
        for (int i = 0; i < frames && !port.ended; ++i) frame(g);
    }

    size_t lines_containing(std::string_view text) const {
        // Counts lines, not occurrences: a line holding the text twice still adds one.
        return std::count_if(port.err.begin(), port.err.end(),
                             [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
};

// A gate at its first step. Without a label it plays the full scenario; with one it takes the
// measuring path that ends after the headquarters.
BusTestGate started(std::optional<std::string> hq_perf = std::nullopt) {
    BusTestGate g;
    g.enabled = true;
    g.step = 0;
    g.dir = "works/bustest";
    g.hq_perf = std::move(hq_perf);
    return g;
}

TEST(BusTest, PlacementTriesWalkRingsOfEightAroundTheUnit) {
    const TangentBasis b = tangent_basis(UNIT_AT);
    struct Case {
        uint64_t k;
        double radius_m;
        double angle_deg;
    };
    // The radius is 16 m plus 8 m for each full ring, and the angle is 45 degrees times the place
    // in the ring. Try 13 is ring 1, place 5: 24 m at 225 degrees. Try 39 is the last of the
    // forty: ring 4, place 7, 48 m at 315 degrees.
    for (const Case c : {Case{0, 16, 0}, Case{2, 16, 90}, Case{7, 16, 315}, Case{8, 24, 0}, Case{13, 24, 225},
                         Case{39, 48, 315}}) {
        const DVec3 p = placement_candidate(UNIT_AT, c.k);
        // Turns the chord between two unit vectors into the arc along the surface, in metres.
        const double d = 2.0 * std::asin(glm::length(p - UNIT_AT) / 2.0) * PLANET_RADIUS_M;
        EXPECT_NEAR(d, c.radius_m, 1e-3) << "try " << c.k;
        const double angle = std::atan2(glm::dot(p - UNIT_AT, b.north), glm::dot(p - UNIT_AT, b.east));
        const double want = c.angle_deg * std::numbers::pi / 180.0;
        // atan2 answers within plus or minus 180 degrees, so 225 comes back as -135. The remainder
        // folds the full turn between them to zero.
        EXPECT_NEAR(std::remainder(angle - want, 2.0 * std::numbers::pi), 0.0, 1e-6) << "try " << c.k;
    }
}

TEST(BusTest, FarFocusAndMarchTargetLieWhereTheyShould) {
    const DVec3 focus = UNIT_AT;
    const DVec3 target = march_target(focus);
    EXPECT_NEAR(2.0 * std::asin(glm::length(target - focus) / 2.0) * PLANET_RADIUS_M, 300.0, 1e-3);
    EXPECT_GT(glm::dot(target - focus, tangent_basis(focus).east), 0.0);
    // 5,000 km and 1,500 km of tangent offset: atan(sqrt(a² + b²)) of arc.
    const double arc = std::atan(std::hypot(5'000'000.0, 1'500'000.0) / PLANET_RADIUS_M);
    // Both directions have unit length, so the arc cosine of their dot product is the angle
    // between them.
    EXPECT_NEAR(std::acos(glm::dot(far_focus(focus), focus)), arc, 1e-9);
    const reply::Camera cam{18.0, 14.0, 100.0};
    const DVec3 f = camera_focus(cam);
    // Longitude runs from the z axis towards x, and latitude is the arc sine of y; the two checks
    // invert camera_focus() to get the degrees back.
    EXPECT_NEAR(std::atan2(f.x, f.z) * 180.0 / std::numbers::pi, 18.0, 1e-9);
    EXPECT_NEAR(std::asin(f.y) * 180.0 / std::numbers::pi, 14.0, 1e-9);
}

TEST(BusTest, WholeRunThroughTheBusEndsOkWithEveryPicture) {
    ScriptedGame game;
    BusTestGate g = started();
    game.run(g);
    ASSERT_TRUE(game.port.ended);
    EXPECT_EQ(game.port.ended->code, EXIT_OK);
    EXPECT_EQ(game.port.ended->line,
              "BUSTEST_RESULT OK: сценарий (Play→найти тессарину→камера 100м→скрин→выделить→ШТАБ→зелёное "
              "место→постройка→готово→ТУР ЗАЛЕЖЕЙ→кнопка +1000→Query::State→Move отряда→серия кадров "
              "марша→меню→Exit) пройден ТОЛЬКО через шину");
    std::vector<std::string> want = {"01_unit.png", "02_hq_close.png"};
    for (int k = 0; k < 8; ++k) want.push_back("02_hq_fp_" + std::to_string(k) + ".png");
    for (const char* n : {"02_hq_zone.png", "02_built.png", "02_hq_panel.png", "03_deposits_zoomout.png",
                          "04_deposits_faraway.png", "05_spawn_1000.png", "06_march_0.png", "06_march_1.png",
                          "06_march_2.png"})
        want.push_back(n);
    for (std::string& w : want) w = "works/bustest/" + w;
    // Compares the whole list, so a missing, extra or reordered picture fails as well as a wrong
    // name.
    EXPECT_EQ(game.port.shots, want);
    EXPECT_EQ(game.lines_containing("BUSTEST 1: Play через шину (платформа: Landscape, 1280x800)"), 1u);
    EXPECT_EQ(game.lines_containing("BUSTEST 7: место #0 ЗЕЛЁНОЕ"), 1u) << "a valid first try builds at once";
    EXPECT_EQ(game.lines_containing("BUSTEST 10.5:"), 1u) << "the collapsed HUD is opened once";
    EXPECT_EQ(game.port.pushed_of<cmd::SelectBuilding>().front().idx, std::optional<uint64_t>(3))
        << "the own MainBase of the state is selected for its panel";
    const auto selects = game.port.pushed_of<cmd::Select>();
    // The 40 units at the start have ids below 40, so the thousand new ones begin at id 40.
    EXPECT_EQ(selects.back().ids.size(), 1000u) << "the spawned thousand are ordered";
    EXPECT_EQ(selects.back().ids.front(), 40u);
    EXPECT_TRUE(game.port.out.empty()) << "every line goes to standard error";
}

TEST(BusTest, ExitPressWithoutQuitFlagFails) {
    ScriptedGame game;
    game.exit_quits = false;
    BusTestGate g = started();
    game.run(g);
    ASSERT_TRUE(game.port.ended);
    EXPECT_EQ(game.port.ended->code, EXIT_FAIL);
    // Searching backwards from position 0 can match only at the start, so this checks a prefix.
    EXPECT_EQ(game.port.ended->line.rfind("BUSTEST_RESULT FAIL: сценарий (", 0), 0u);
    EXPECT_NE(game.port.ended->line.find(") НЕ пройден ТОЛЬКО через шину"), std::string::npos);
}

TEST(BusTest, FortyRefusedPlacesFailTheRun) {
    ScriptedGame game;
    // Far more than the forty tries, so no try can succeed and the gate has to give up by itself.
    game.refusals = 1000;
    BusTestGate g = started();
    game.run(g);
    ASSERT_TRUE(game.port.ended);
    EXPECT_EQ(game.port.ended->line, "BUSTEST_RESULT FAIL: не нашёл валидное (зелёное) место у тессарины за 40 проб");
    EXPECT_EQ(game.port.ended->code, EXIT_FAIL);
    EXPECT_EQ(game.lines_containing("невалидно (КРУТО) — пробуем дальше"), 40u);
    EXPECT_EQ(game.port.pushed_of<cmd::BuildMove>().size(), 40u);
    EXPECT_TRUE(game.port.pushed_of<cmd::BuildConfirm>().empty());
}

TEST(BusTest, PlaceAcceptedAtTheEighthTryStopsTheRing) {
    ScriptedGame game;
    game.refusals = 7;
    BusTestGate g = started();
    // Stops once the step reaches 11, since the rest of the scenario says nothing about the choice
    // of place.
    for (int i = 0; i < 20000 && g.step < 11 && !game.port.ended; ++i) game.frame(g);
    EXPECT_EQ(game.lines_containing("BUSTEST 7: место #7 ЗЕЛЁНОЕ (Query::PlacementValid) → BuildConfirm через шину"), 1u);
    EXPECT_EQ(game.port.pushed_of<cmd::BuildMove>().size(), 8u) << "no try at 24 m after the accepted one";
    // Try 7 is the last place of the 16 m ring; an off-by-one in the gate's counter would give a
    // different point.
    EXPECT_EQ(g.site, placement_candidate(UNIT_AT, 7));
}

TEST(BusTest, MarchShorterThanThirteenMetresFails) {
    struct Case {
        double m_per_frame;
        bool passes;
    };
    // Picture 0 and picture 2 are 40 frames of 0.1 s apart (two pauses of 2 s).
    for (const Case c : {Case{0.2, false}, Case{0.5, true}}) {
        ScriptedGame game;
        game.march_m_per_frame = c.m_per_frame;
        BusTestGate g = started();
        game.run(g);
        ASSERT_TRUE(game.port.ended);
        if (c.passes) {
            EXPECT_EQ(game.port.ended->code, EXIT_OK);
            EXPECT_EQ(game.lines_containing("BUSTEST: марш подтверждён Query::UnitPose — юнит #40 прошёл"), 1u);
        } else {
            EXPECT_EQ(game.port.ended->code, EXIT_FAIL);
            const std::string& line = game.port.ended->line;
            EXPECT_EQ(line.rfind("BUSTEST_RESULT FAIL: отряд НЕ марширует — юнит #40 прошёл ", 0), 0u) << line;
            EXPECT_NE(line.find(" м за ~4 с (ждали ≥13 при 5 м/с)"), std::string::npos) << line;
        }
    }
}

TEST(BusTest, MarchDistanceOfExactlyThirteenMetresPasses) {
    BusTestGate g = started();
    ScriptedGame game;
    // Enters the picture series directly, with the first picture due and unit 40 as the one to
    // measure. No Move was applied, so walk() leaves the pose where the test puts it.
    g.step = 35;
    g.k = 0;
    g.march_unit = 40;
    game.march_pose = UNIT_AT;
    game.frame(g);  // picture 0 remembers the pose
    const TangentBasis b = tangent_basis(UNIT_AT);
    // The offset is taken in the tangent plane, so the tangent of the wanted angle gives an arc of
    // just over 13 m. The extra micrometre keeps rounding from landing below the limit.
    game.march_pose = offset_on_sphere(UNIT_AT, b.east, b.north, std::tan((13.0 + 1e-6) / PLANET_RADIUS_M), 0.0);
    for (int i = 0; i < 100 && g.step == 35; ++i) {
        if (gate_clock(g, 0.1f)) bustest_step(g, game.exec, game.view);
    }
    EXPECT_EQ(g.step, 36u);
    EXPECT_EQ(game.lines_containing("юнит #40 прошёл 13.0 м"), 1u);
}

TEST(BusTest, HqPerfMeasuresAtTheHeadquartersAndSkipsTheFarHalf) {
    ScriptedGame game;
    BusTestGate g = started("ci");
    game.run(g);
    ASSERT_TRUE(game.port.ended);
    EXPECT_EQ(game.port.ended->line, "HQPERF_EXIT OK: MenuExit нажат через BUS");
    EXPECT_EQ(game.port.ended->code, EXIT_OK);
    EXPECT_EQ(game.lines_containing("HQPERF ci: штаб подтверждён через BUS; начинаю 20 с покоя перед замером"), 1u);
    EXPECT_EQ(game.lines_containing("HQPERF ci: прогрев 20 с завершён; начинаю замер 30 с"), 1u);
    // Frames of 0.1 s of wall time: 300 counted in 30 s, 10 per second.
    EXPECT_EQ(game.lines_containing("HQPERF_RESULT label=ci avg=10.0 frames=300 elapsed=30.000 BUS_ONLY=1"), 1u);
    EXPECT_EQ(game.lines_containing("HQPERF: гамбургер MenuOpen нажат через BUS"), 1u);
    EXPECT_EQ(game.lines_containing("BUSTEST 9:"), 0u);
    EXPECT_EQ(game.lines_containing("BUSTEST 11:"), 0u);
    // The one click left is the button that builds the headquarters.
    EXPECT_TRUE(game.port.clicks.size() == 1 && game.port.clicks[0].kind == UiButtonKind::BuildMainBase)
        << "no spawn click";
    EXPECT_TRUE(game.port.pushed_of<cmd::Move>().empty()) << "no march";
}

TEST(BusTest, FailuresOfTheOpeningAndTheFarHalf) {
    struct Case {
        std::string name;
        std::function<void(ScriptedGame&)> script;
        std::string line;
    };
    // Each script changes the game after construction and before the first frame. In the first
    // person case the view starts switched on, so the gate's toggle press turns it off.
    const std::vector<Case> cases = {
        {"no free unit",
         [](ScriptedGame& s) {
             // Copies the present answer function so the new one can fall back to it. Calling
             // s.port.answer from inside the replacement would call itself without end.
             auto base = s.port.answer;
             s.port.answer = [base](const Query& q) -> std::optional<Reply> {
                 if (std::holds_alternative<query::NearestFreeUnit>(q)) return reply::Unit{};
                 return base(q);
             };
         },
         "BUSTEST_RESULT FAIL: Query::NearestFreeUnit не вернул тессарину (нет раздачи?)"},
        {"never built",
         [](ScriptedGame& s) {
             // The base is found near the site but its last flag stays false, so the gate waits
             // out its whole time limit.
             auto base = s.port.answer;
             s.port.answer = [base](const Query& q) -> std::optional<Reply> {
                 if (std::holds_alternative<query::BuildingNear>(q)) return reply::Building{true, "MainBase", false};
                 return base(q);
             };
         },
         "BUSTEST_RESULT FAIL: здание не построилось за 150 c"},
        {"first person never on", [](ScriptedGame& s) { s.view.first_person = true; },
         "BUSTEST_RESULT FAIL: режим от первого лица не включился через BUS"},
        {"no deposits far away", [](ScriptedGame& s) { s.deposits = 0; },
         "BUSTEST_RESULT FAIL: на ДРУГОЙ части планеты НЕТ залежей (ресурсы не по всей планете)"},
        {"empty deposit field",  // an empty field is no deposits near the far focus, with the same line
         [](ScriptedGame& s) {
             s.deposits = 0;
             s.view.deposit_field = 0;
         },
         "BUSTEST_RESULT FAIL: на ДРУГОЙ части планеты НЕТ залежей (ресурсы не по всей планете)"},
        {"no spawn button",
         [](ScriptedGame& s) {
             // The build button has to stay listed, or the run would stop before it ever looked
             // for the spawn button.
             s.port.on_screen = std::set<UiButtonKind>{UiButtonKind::BuildMainBase};
         },
         "BUSTEST_RESULT FAIL: кнопки «+1000» нет в реестре UI (UiList)"},
    };
    for (const Case& c : cases) {
        ScriptedGame game;
        c.script(game);
        BusTestGate g = started();
        game.run(g);
        ASSERT_TRUE(game.port.ended) << c.name;
        EXPECT_EQ(game.port.ended->line, c.line) << c.name;
        EXPECT_EQ(game.port.ended->code, EXIT_FAIL) << c.name;
    }
}

TEST(BusTest, ShortSpawnFailsWithTheState) {
    ScriptedGame game;
    BusTestGate g = started();
    // Everything up to the spawn as usual, then the button adds only 999.
    for (int i = 0; i < 20000 && !game.port.ended && g.step != 34; ++i) game.frame(g);
    // Taken away only after the gate has noted the 40 units it started with, so the verdict
    // compares 1039 with 40 rather than with a lowered start.
    game.units -= 1;
    game.run(g);
    ASSERT_TRUE(game.port.ended);
    EXPECT_EQ(game.port.ended->line.rfind("BUSTEST_RESULT FAIL: после «+1000» юнитов 1039 (было 40); State={", 0), 0u)
        << game.port.ended->line;
}

TEST(BusTest, ExpandedHudClicksTheSpawnButtonAtOnce) {
    ScriptedGame game;
    // The counterpart of the whole run, where the collapsed HUD first has to be opened: here that
    // step must leave no line.
    game.view.hud_collapsed = false;
    BusTestGate g = started();
    game.run(g);
    EXPECT_EQ(game.lines_containing("BUSTEST 10.5:"), 0u);
    EXPECT_EQ(game.lines_containing("BUSTEST 11: кнопка «+1000» нажата кликом (юнитов было 40)"), 1u);
    EXPECT_EQ(game.port.ended->code, EXIT_OK);
}

TEST(BusTest, OffRecordDoesNothing) {
    ScriptedGame game;
    BusTestGate g;
    // The frames still go through both of the gate's places, so this shows that neither pushes a
    // command or writes a line when the step is BUSTEST_OFF.
    g.step = BUSTEST_OFF;
    for (int i = 0; i < 50; ++i) game.frame(g);
    EXPECT_TRUE(game.port.pushed.empty());
    EXPECT_TRUE(game.port.err.empty());
}

}  // namespace
}  // namespace vesk::demo_gates
