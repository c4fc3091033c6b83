/*
 * Runs the landing-pad scenario of build_pad_step against a fake port, and checks the helper
 * functions it relies on. The functions at the top make the JSON state and the UI list that the
 * gate reads, and GateRun holds the port, gate, screen and tick. Each frame gives the port a state
 * and runs one step, while the gate remembers its phase in gate.step. The tests supply the effects
 * of commands themselves: new stores, camera altitude, the finished pad and later ticks. Some
 * tests walk through the phases in order, others jump into one with at_phase.
 */
#include "demo_gates/build_pad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include <unistd.h>

#include <fmt/format.h>
#include <glm/mat4x4.hpp>
#include <nlohmann/json.hpp>

#include "fake_port.h"
#include "geo/sphere.h"
#include "hud/game_hud.h"
#include "menu/canvas_probe.h"

namespace vesk::demo_gates {
namespace {

using testing::FakePort;

// Ends each failure line, so the expected texts in the cases can leave it out.
constexpr std::string_view FAIL_TAIL = "; BUS_ONLY=1 SCREENSHOTS_MAX=2";

// A point `m` metres along the ground from the north pole, towards +x.
Json normal_at(double m) {
    // Arc length over radius gives the angle from the pole. A negative distance lands on the
    // opposite side, which the reach check below uses to get further from the plant.
    const double a = m / PLANET_RADIUS_M;
    return Json::array({std::sin(a), 0.0, std::cos(a)});
}
Vec3 vec_at(double m) {
    const double a = m / PLANET_RADIUS_M;
    return {std::sin(a), 0.0, std::cos(a)};
}

// Finished, powered and enabled by default; tests that need a pad in trouble overwrite single
// fields afterwards.
Json build_pad_building(const char* kind, uint64_t idx, double at_m) {
    return Json{{"idx", idx}, {"kind", kind}, {"normal", normal_at(at_m)}, {"operational", true},
                {"powered", true}, {"enabled", true}, {"store", 0.0}, {"feed_a", 0.0}, {"feed_b", 0.0}};
}

// The seeded colony before the pad: eight finished buildings, the plant 55 m from the pole.
Json pad_less_state(uint64_t tick) {
    Json b = Json::array();
    const char* kinds[] = {"MainBase", "Warehouse", "Fabricator", "TessFactory", "Reactor", "Reactor", "Extractor"};
    uint64_t idx = 0;
    for (const char* k : kinds) {
        // Puts building idx at 200 + 40 * idx metres: the main base at 200 m and the extractor,
        // index 6, at 440 m. The main base's place is the one at_phase hands to the gate.
        b.push_back(build_pad_building(k, idx, 200.0 + 40.0 * static_cast<double>(idx)));
        ++idx;
    }
    b.push_back(build_pad_building("FuelPlant", idx, 55.0));
    // Regolith 250 is 50 short of the pad's price of 300, while metal 80 covers the 60 needed, so
    // this state leads to a grant of regolith alone.
    return Json{{"tick", tick},      {"alive_own", 40},  {"own_buildings", b}, {"power_balance", 12.5},
                {"water", 500.0},    {"metal", 80.0},    {"regolith", 250.0},  {"hoppers", Json::array()}};
}

// pad_idx is passed as JSON so that it can also be null, for a hopper bound to no pad.
Json build_pad_hopper(Json pad_idx, int state) {
    return Json{{"pad_idx", pad_idx}, {"normal", normal_at(0.0)}, {"heading", {1, 0, 0}}, {"alt_m", 0.0},
                {"fuel_kg", 7600.0},  {"passengers", 0},          {"eta_s", 0.0},         {"pitch", 0.0},
                {"throttle", 0.0},    {"speed_mps", 0.0},         {"vspeed_mps", 0.0},    {"faction", 0},
                {"state", state}};
}

// The colony once the pad (index 8, at the pole, 55 m from the plant) stands with its hopper.
Json pad_built_state(uint64_t tick, int hopper_state = 0) {
    Json s = pad_less_state(tick);
    // The pad is appended ninth, so its idx of 8 is also its position in the array, and tests
    // reach it as own_buildings[8].
    s["own_buildings"].push_back(build_pad_building("LandingPad", 8, 0.0));
    s["hoppers"].push_back(build_pad_hopper(8, hopper_state));
    return s;
}

Json card(std::string_view id, double x0, double y0, double w = 100.0, double h = 60.0) {
    return Json{{"id", id}, {"x0", x0}, {"y0", y0}, {"x1", x0 + w}, {"y1", y0 + h}};
}

// The eight catalogue cards in rows of the given sizes, 110 px apart, rows 70 px apart.
Json catalogue(std::vector<int> rows, double width = 100.0, double gap = 10.0) {
    // The leading HudToggle is not a catalogue card. It shifts the others by one: card n sits at
    // list[n + 1].
    Json list = Json::array({card("HudToggle", 0, 0, 40, 40)});
    size_t id = 0;
    // id runs on across the rows, so the row sizes may add up to no more than the number of
    // catalogue ids.
    for (size_t r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r]; ++c)
            list.push_back(card(CATALOGUE_IDS[id++], 500.0 + c * (width + gap), 100.0 + 70.0 * static_cast<double>(r), width));
    return list;
}

// Drops the toggle because check_catalogue_grid is handed cards alone; card positions count from 0
// again.
std::vector<Json> cards_of(const Json& list) {
    std::vector<Json> cards;
    for (const Json& e : list)
        if (e["id"] != "HudToggle") cards.push_back(e);
    return cards;
}

// Every point projects to the centre of the screen, or (behind) none does.
PadScreen flat_screen(bool behind = false) {
    PadScreen s;
    s.height_at = [](const Vec3&) { return 0.0; };
    s.view_proj = glm::mat4(0.0f);
    // With every other element zero, a point comes out as (0, 0, 0, w). Dividing by w = 1 gives
    // the screen centre, and w = -1 puts the point behind the eye.
    s.view_proj[3][3] = behind ? -1.0f : 1.0f;
    return s;
}

struct GateRun {
    FakePort port;
    BuildPadGate gate;
    PadScreen screen = flat_screen();
    uint64_t tick = 100;
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("buildpad_test_" + std::to_string(getpid()));

    GateRun() {
        gate.enabled = true;
        gate.dir = dir.string();
        // Half of this width is 640 px, so the 530 px catalogue used in the scenario stays under
        // the limit.
        port.view.platform.width = 1280;
        port.view.platform.height = 800;
    }
    ~GateRun() { std::filesystem::remove_all(dir); }

    void frame(Json state) {
        // Overwrites the state's own tick with the run's. The tick does not advance here: a test
        // that needs a wait to pass adds to it before the next frame.
        state["tick"] = tick;
        port.state = state;
        build_pad_step(gate, port, screen);
    }
    // The gate in a later phase with what phase 0 remembered.
    void at_phase(uint32_t phase) {
        // Fills in what later phases read from earlier ones: the phase number, the places of the
        // main base and plant, and a deadline 900 ticks ahead. Without them a phase would work on
        // default values.
        gate.step = phase;
        gate.hq_normal = vec_at(200.0);
        gate.plant_normal = vec_at(55.0);
        gate.give_up_at = tick + 900;
    }
    // Gives a readable text while the gate is still running, so assertions can print it at any
    // time.
    std::string fail_line() const { return port.ended ? port.ended->line : std::string("(running)"); }
};

std::string build_pad_fail_line(std::string_view message) { return "BUILDPAD_RESULT FAIL: " + std::string(message) + std::string(FAIL_TAIL); }

TEST(BuildPad, TopUpGrantsOnlyWhatThePadPriceLacks) {
    struct Case {
        float metal, regolith;
        std::optional<std::pair<float, float>> grant;
    };
    // The price is 60 metal and 300 regolith, and each store is topped up on its own: 59 metal
    // gets 1, and 80 gets 0. When both stores reach the price there is no grant at all, not a
    // grant of zeros.
    const Case cases[] = {
        {80.0f, 250.0f, std::pair(0.0f, 50.0f)},
        {0.0f, 0.0f, std::pair(60.0f, 300.0f)},
        {59.0f, 300.0f, std::pair(1.0f, 0.0f)},
        {60.0f, 300.0f, std::nullopt},
        {2000.0f, 2000.0f, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto g = pad_price_top_up(c.metal, c.regolith);
        ASSERT_EQ(g.has_value(), c.grant.has_value()) << c.metal << "/" << c.regolith;
        if (!g) continue;
        EXPECT_EQ(g->faction, 0);
        EXPECT_EQ(g->metal, c.grant->first);
        EXPECT_EQ(g->regolith, c.grant->second);
        EXPECT_EQ(g->water, 0.0f);
    }
}

TEST(BuildPad, CatalogueGridCheck) {
    struct Case {
        const char* name;
        Json list;
        PlatformInfo window;
        // A number is the width of an accepted grid; a text is the reason for refusing it.
        std::variant<double, std::string> expected;
    };
    const PlatformInfo wide = PlatformInfo::desktop(1920, 1080, 1.0);
    const PlatformInfo small = PlatformInfo::desktop(640, 400, 1.0);
    // The HUD draws six cards to a row, so the gate's eight fill one row and start the next.
    Json shifted = catalogue({6, 2});
    // list[3] is the third card, because of the leading toggle.
    shifted[3]["y0"] = 101.5;  // one card 1.5 px lower still shares the first row
    shifted[3]["y1"] = 161.5;
    Json odd_size = catalogue({6, 2});
    // list[6] is card 5 counted from 0, the number named in the expected message. It becomes 103
    // px wide among cards of 100.
    odd_size[6]["x1"] = odd_size[6]["x1"].get<double>() + 3.0;
    // A gap of -20 puts cards of 100 px only 80 px apart, so neighbours overlap by 20 px.
    Json overlapping = catalogue({6, 2}, 100.0, -20.0);
    // The accepted width spans the widest row: 6 * 100 + 5 * 10 = 650. Half of 1920 is 960, which
    // 6 * 150 + 5 * 12 reaches exactly and fails, while a gap of 11 gives 955 and passes. In the
    // small window the row of four gives 4 * 60 + 3 * 10 = 270.
    const std::vector<Case> cases = {
        {"the HUD's rows of 6 and 2", catalogue({6, 2}), wide, 650.0},
        {"a 4x2 grid", catalogue({4, 4}), wide,
         std::string("каталог не образует сетку 6+2: y=[100.0, 170.0], counts=[4, 4]")},
        {"rows of 3 and 5", catalogue({3, 5}), wide,
         std::string("каталог не образует сетку 6+2: y=[100.0, 170.0], counts=[3, 5]")},
        {"one row of 8", catalogue({8}), wide, std::string("каталог не образует сетку 6+2: y=[100.0], counts=[8]")},
        {"1.5 px apart is one row", shifted, wide, 650.0},
        {"card of another size", odd_size, wide, std::string("карточка 5 выбилась из единой сетки")},
        {"overlapping cards", overlapping, wide, std::string("карточки строительства накладываются друг на друга")},
        {"exactly half the window", catalogue({6, 2}, 150.0, 12.0), wide,
         std::string("каталог снова занял половину экрана по ширине")},
        {"just under half", catalogue({6, 2}, 150.0, 11.0), wide, 955.0},
        // On the smallest windows the HUD lays out four cards a row under a short row of three,
        // and the gate expects that.
        {"rows of 3, 4 and 1 at 640x400", catalogue({3, 4, 1}, 60.0), small, 270.0},
        {"rows of 6 at 640x400", catalogue({6, 2}, 40.0), small,
         std::string("каталог не образует сетку 3+4+1: y=[100.0, 170.0], counts=[6, 2]")},
    };
    for (const Case& c : cases) {
        const std::vector<Json> cards = cards_of(c.list);
        EXPECT_EQ(check_catalogue_grid(cards, c.window), c.expected) << c.name;
    }
}

// The rows the gate expects are the rows the HUD draws, whatever the window and scale.
TEST(BuildPad, ExpectsTheRowsTheHudDraws) {
    struct Case {
        uint32_t w, h;
        double dpi;
        const char* rows;
    };
    // The same 800x600 window appears at two pixel densities because the row plan follows the UI
    // scale as well as the size: 3+4+1 at 1.0 but 6+2 at 2.0.
    for (const Case& k : {Case{1280, 800, 1.0, "6+2"}, Case{1920, 1080, 2.0, "6+2"}, Case{800, 600, 1.0, "3+4+1"},
                         Case{800, 600, 2.0, "6+2"}, Case{640, 400, 1.0, "3+4+1"}, Case{320, 200, 1.0, "3+4+1"}}) {
        const PlatformInfo window = PlatformInfo::desktop(k.w, k.h, k.dpi);
        UiCanvas c = UiCanvas::cpu_only();
        c.begin(k.w, k.h);
        c.ui_scale = window.ui_scale();
        // Draws the real catalogue into the canvas, so its tiles can be found by button below and
        // counted, instead of repeating the layout rule in the test.
        hud::draw_build_catalogue(c, hud::hud_metrics(k.w, k.h, c.ui_scale));
        std::vector<size_t> drawn;
        float row_top = -1.0f;
        for (size_t i = 0; i < CATALOGUE_IDS.size(); ++i) {
            // Walks the button kinds by number from BuildMainBase. This needs the enum to follow
            // the order of CATALOGUE_IDS, which the next assertion checks for each card.
            const UiButton id{static_cast<UiButtonKind>(UiButton(UiButton::BuildMainBase).number() + i)};
            ASSERT_EQ(debug_text(id), CATALOGUE_IDS[i]);
            const auto tile = menu::probe::button(c, id);
            ASSERT_TRUE(tile) << CATALOGUE_IDS[i];
            // A tile whose top differs from the one before opens a new row with a count of 0; the
            // increment below then counts the tile itself.
            if (drawn.empty() || tile->y0 != row_top) drawn.push_back(0);
            row_top = tile->y0;
            ++drawn.back();
        }
        std::string text;
        for (size_t n : drawn) text += fmt::format("{}{}", text.empty() ? "" : "+", n);
        EXPECT_EQ(text, k.rows) << k.w << "x" << k.h << " dpi " << k.dpi;
        // Compares the gate's own text with the drawn rows, so a change of the HUD layout that the
        // gate does not follow fails here.
        EXPECT_EQ(catalogue_grid_text(window), text) << k.w << "x" << k.h << " dpi " << k.dpi;
    }
}

TEST(BuildPad, CandidatesSpiralOutFromThePlant) {
    const Vec3 plant = vec_at(55.0);
    const DVec3 p(plant[0], plant[1], plant[2]);
    const TangentBasis t = tangent_basis(p);
    struct Case {
        uint64_t k;
        double radius_m;
    };
    // The radius starts at 45 m and grows by 5 m every 24 candidates: 23 is still at 45, 24 is at
    // 50, 100 / 24 = 4 gives 65, and 239 / 24 = 9 gives 90.
    for (const Case c : {Case{0, 45.0}, Case{1, 45.0}, Case{23, 45.0}, Case{24, 50.0}, Case{100, 65.0}, Case{239, 90.0}}) {
        const Vec3 q = pad_candidate(plant, c.k);
        EXPECT_NEAR(ground_distance_m(q, plant), c.radius_m, 1e-3) << c.k;
        // A straight chord is enough for the bearing: the dip caused by the curved ground is at
        // right angles to both tangent axes and drops out.
        const DVec3 d = DVec3(q[0], q[1], q[2]) - p;
        const double bearing = std::atan2(glm::dot(d, t.north), glm::dot(d, t.east));
        // Each candidate turns by the golden angle, about 137.5 degrees, from the one before,
        // which spreads them around the plant. The remainder folds the sum into one turn, from -pi
        // to pi.
        const double expected = std::remainder(static_cast<double>(c.k) * 2.399963229728653, 2.0 * std::numbers::pi);
        // The difference is folded again because two nearly equal bearings on either side of pi
        // would otherwise look a full turn apart.
        EXPECT_NEAR(std::remainder(bearing - expected, 2.0 * std::numbers::pi), 0.0, 1e-6) << c.k;
    }
}

TEST(BuildPad, CandidateOnScreenOnlyWellInsideTheView) {
    // With the identity projection a point's device coordinates are its offset from the eye.
    const Vec3 point = vec_at(0.0);
    struct Case {
        double x, y;
        float w_sign;
        bool on_screen;
    };
    // The allowed area is narrower than the full range of -1 to 1. Its edge lies between 0.81 and
    // 0.83 across and between 0.71 and 0.73 up and down, the same on both sides. The last case is
    // dead centre but has a negative w, so it is refused as behind the eye.
    const Case cases[] = {
        {0.0, 0.0, 1.0f, true},   {0.81, 0.71, 1.0f, true}, {-0.81, -0.71, 1.0f, true},
        {0.83, 0.0, 1.0f, false}, {-0.83, 0.0, 1.0f, false}, {0.0, 0.73, 1.0f, false},
        {0.0, -0.73, 1.0f, false}, {0.0, 0.0, -1.0f, false},
    };
    for (const Case& c : cases) {
        PadScreen s;
        s.height_at = [](const Vec3&) { return 10.0; };
        s.view_proj = glm::mat4(1.0f);
        s.view_proj[3][3] = c.w_sign;
        // The point stands at the pole, 10 m up. With the eye at the same height and shifted by -x
        // and -y, the offset is exactly (x, y, 0).
        s.eye = {-c.x, -c.y, PLANET_RADIUS_M + 10.0};
        const auto ndc = candidate_on_screen(point, s);
        ASSERT_EQ(ndc.has_value(), c.on_screen) << c.x << "," << c.y << " w " << c.w_sign;
        if (ndc) {
            EXPECT_NEAR(ndc->x, c.x, 1e-6);
            EXPECT_NEAR(ndc->y, c.y, 1e-6);
        }
    }
}

TEST(BuildPad, WholeScenarioThroughTheBusEndsWithTheResultLineAndFile) {
    GateRun run;
    FakePort& port = run.port;
    // The 300 m altitude must come back: the gate asks for it in its second step and prints the
    // whole pose with the catalogue picture.
    port.camera = reply::Camera{0.5, 1.25, 300.0};
    Json state = pad_less_state(0);

    run.frame(state);
    ASSERT_EQ(run.gate.step, 1u) << run.fail_line();
    ASSERT_EQ(port.pushed_of<cmd::GrantResources>().size(), 1u);
    EXPECT_EQ(port.pushed_of<cmd::GrantResources>()[0].regolith, 50.0f);
    EXPECT_EQ(port.err.back(),
              "BUILDPAD 0: 8 зданий без пада подтверждены через BUS — 40 тессарин, энергия +12.5, вода 500.0, "
              "запас 80М/250Р, дозачислено 0М/50Р");
    EXPECT_TRUE(std::filesystem::is_directory(run.dir));

    // Emptied so that the count and positions below cover the commands of the next step alone.
    port.pushed.clear();
    run.frame(state);
    ASSERT_EQ(run.gate.step, 2u);
    ASSERT_EQ(port.pushed.size(), 6u);
    EXPECT_TRUE(std::holds_alternative<cmd::ClearSelection>(port.pushed[0].command));
    EXPECT_EQ(std::get<cmd::SelectBuilding>(port.pushed[1].command).idx, std::nullopt);
    EXPECT_EQ(std::get<cmd::UiPress>(port.pushed[2].command).id, UiButton(UiButton::StatusBubblesToggle));
    EXPECT_EQ(std::get<cmd::CameraSetAltitude>(port.pushed[4].command).meters, 300.0);
    EXPECT_EQ(std::get<cmd::UiPress>(port.pushed[5].command).id, UiButton(UiButton::BuildPanelToggle));
    for (const BusRecord& r : port.pushed) EXPECT_EQ(r.origin, CommandOrigin::system());

    // The granted 50 regolith arrives only because the test adds it: 250 + 50 = 300.
    state["regolith"] = 300.0;
    // Cards 80 px wide make a row of 6 * 80 + 5 * 10 = 530 px, the width seen in the printed
    // lines.
    port.ui_list = catalogue({6, 2}, 80.0);
    run.frame(state);
    EXPECT_EQ(run.gate.step, 2u) << "the catalogue waits 45 ticks";
    run.tick += 45;
    run.frame(state);
    ASSERT_EQ(run.gate.step, 3u) << run.fail_line();
    EXPECT_EQ(port.shots.back(), (run.dir / "01_build_catalog.png").string());
    EXPECT_EQ(port.err.back(),
              "BUILDPAD 2: UiList=8, сетка 6+2, ширина 530px, CameraPose=(0.500,1.250,300м); запрошен кадр каталога");

    run.frame(state);
    ASSERT_EQ(run.gate.step, 4u);
    run.frame(state);
    ASSERT_EQ(run.gate.step, 5u);
    EXPECT_EQ(port.pushed_of<cmd::CameraSetAltitude>().back().meters, 650.0);
    // The gate reads the altitude back from the camera, so the test moves it to the 650 m just
    // asked for, and the 45 ticks let the wait run out.
    port.camera.altitude_m = 650.0;
    run.tick += 45;
    run.frame(state);
    ASSERT_EQ(run.gate.step, 6u) << run.fail_line();
    run.frame(state);
    ASSERT_EQ(run.gate.step, 7u);
    EXPECT_EQ(std::get<cmd::UiPress>(port.pushed.back().command).id, UiButton(UiButton::BuildLandingPad));
    run.tick += 3;
    run.frame(state);
    ASSERT_EQ(run.gate.step, 8u) << run.fail_line();
    // flat_screen projects every point to the centre, so the first candidate is accepted and the
    // pointer goes to (0, 0).
    EXPECT_EQ(port.pushed_of<cmd::BuildMove>().back().ndc, glm::vec2(0.0f, 0.0f));

    // Set just before the gate asks about the placement. One function serves both queries, the
    // placement now and the finished building later; other queries get no answer from it.
    port.answer = [](const Query& q) -> std::optional<Reply> {
        if (std::holds_alternative<query::PlacementValid>(q)) return reply::Placement{true, "OK"};
        if (std::holds_alternative<query::BuildingNear>(q)) return reply::Building{true, "Посадочный пад", true};
        return std::nullopt;
    };
    run.tick += 2;
    run.frame(state);
    ASSERT_EQ(run.gate.step, 9u);
    EXPECT_EQ(port.err.back(), "BUILDPAD 5: Query::PlacementValid=true → BuildConfirm через BUS (кандидат #1)");

    run.frame(state);
    EXPECT_EQ(run.gate.step, 9u) << "no pad yet: wait";
    // The pad and its hopper appear together, at the pole and 55 m from the plant, which is the
    // distance in the printed line.
    run.frame(pad_built_state(0));
    ASSERT_EQ(run.gate.step, 10u) << run.fail_line();
    EXPECT_EQ(port.err.back(), "BUILDPAD 6: пад #8 готов и запитан, FuelPlant 55.0 м, хоппер на месте, энергобаланс +12.5 — BUS");

    run.tick += 3;
    port.pushed.clear();
    run.frame(pad_built_state(0));
    ASSERT_EQ(run.gate.step, 11u);
    ASSERT_EQ(port.pushed.size(), 4u);
    EXPECT_EQ(std::get<cmd::SelectBuilding>(port.pushed[1].command).idx, 8u);
    EXPECT_EQ(std::get<cmd::CameraSetAltitude>(port.pushed[3].command).meters, 120.0);

    // Five metres off the 120 asked for: the camera need not match exactly.
    port.camera.altitude_m = 125.0;
    run.tick += 45;
    run.frame(pad_built_state(0));
    ASSERT_EQ(run.gate.step, 12u) << run.fail_line();
    EXPECT_EQ(port.shots.back(), (run.dir / "02_landing_pad_built.png").string());
    // The result comes one frame after the second picture is requested, not in the same frame.
    run.frame(pad_built_state(0));
    ASSERT_TRUE(port.ended);
    EXPECT_EQ(port.ended->line,
              "BUILDPAD_RESULT OK: UI_IDS=8 ROWS=2 COLS=6 WIDTH_PX=530 INITIAL_PAD=0 LANDING_PAD_BUILT=1 OPERATIONAL=1 "
              "POWERED=1 FUELPLANT_RADIUS_OK=1 CAMERA_QUERY=1 SCREENSHOTS=2 BUS_ONLY=1");
    EXPECT_EQ(port.ended->code, EXIT_OK);
    EXPECT_EQ(port.ended->stream, ResultStream::StdErr);
    EXPECT_EQ(port.ended->folder, run.dir.string());
    EXPECT_EQ(port.ended->file, "buildpad_result.txt");
}

TEST(BuildPad, ColonyPhaseWaitsOrFails) {
    struct Case {
        const char* name;
        Json state;
        uint64_t tick_after_first;  // the tick of a second frame
        std::string expected;       // "" keeps waiting
    };
    Json with_pad = pad_less_state(0);
    with_pad["own_buildings"].push_back(build_pad_building("LandingPad", 8, 0.0));
    // Too few units as well, yet the expected message is the one about the pad, so an existing pad
    // is reported ahead of missing units.
    with_pad["alive_own"] = 12;
    Json few_units = pad_less_state(0);
    few_units["alive_own"] = 39;
    Json enough = pad_less_state(0);
    enough["metal"] = 60.0;
    enough["regolith"] = 300.0;
    // The first frame runs at tick 100 and the wait lasts 3600 ticks, so 3699 still waits and 3700
    // fails.
    const std::vector<Case> cases = {
        {"a seeded pad", with_pad, 1, build_pad_fail_line("инфраструктурный гейт: пад уже существует до нажатия BuildLandingPad")},
        {"39 units before the deadline", few_units, 3699, ""},
        {"39 units at the deadline", few_units, 3700, build_pad_fail_line("за 120 с не построены 8 зданий-предпосылок и 40 тессарин")},
    };
    for (const Case& c : cases) {
        GateRun run;
        run.frame(c.state);
        run.tick = c.tick_after_first;
        run.frame(c.state);
        // An empty text stands for a gate that has not ended.
        EXPECT_EQ(run.port.ended ? run.port.ended->line : "", c.expected) << c.name;
    }
    GateRun run;
    run.frame(enough);
    EXPECT_EQ(run.gate.step, 1u);
    EXPECT_TRUE(run.port.pushed_of<cmd::GrantResources>().empty()) << "stores at the price: no grant";

    GateRun no_tick;
    Json st = pad_less_state(0);
    st.erase("tick");
    no_tick.port.state = st;
    // Calls the step directly, because GateRun::frame would write the missing tick back into the
    // state.
    build_pad_step(no_tick.gate, no_tick.port, no_tick.screen);
    EXPECT_EQ(no_tick.fail_line(), build_pad_fail_line("Query::State не вернул tick"));
}

TEST(BuildPad, CatalogueRetriesTheToggleTwiceThenListsWhatItSees) {
    // The catalogue appears at the third frame in the first pass and not at all in the second,
    // since 99 is beyond the loop.
    for (const int shows_after : {2, 99}) {
        GateRun run;
        run.at_phase(2);
        // One press is counted as already made, so the two retries here are numbers 2 and 3 of 3.
        run.gate.panel_retries = 1;
        run.port.camera.altitude_m = 300.0;
        Json state = pad_less_state(0);
        state["regolith"] = 300.0;
        run.port.ui_list = Json::array({card("HudToggle", 0, 0), card("BuildPanelToggle", 40, 0)});
        // Frames run 6 ticks apart. The first two press the button again, and the third either
        // finds the cards or has no retry left; the phase check stops the loop once the gate moves
        // on.
        for (int frame = 0; frame < 4 && !run.port.ended && run.gate.step == 2; ++frame) {
            if (frame == shows_after) run.port.ui_list = catalogue({6, 2}, 80.0);
            run.frame(state);
            run.tick += 6;
        }
        if (shows_after == 2) {
            EXPECT_EQ(run.gate.step, 3u) << run.fail_line();
            EXPECT_EQ(run.port.err[1], "BUILDPAD: UiList ещё не показывает карточки, повтор UiPress(BuildPanelToggle) #3/3");
        } else {
            EXPECT_EQ(run.fail_line(),
                      build_pad_fail_line("в UiList нет полного уникального каталога: ожидали [\"BuildMainBase\", \"BuildReactor\", "
                                "\"BuildExtractor\", \"BuildFabricator\", \"BuildTessFactory\", \"BuildWarehouse\", "
                                "\"BuildLandingPad\", \"BuildFuelPlant\"], видны [\"HudToggle\", \"BuildPanelToggle\"]"));
        }
        EXPECT_EQ(run.port.pushed_of<cmd::UiPress>().size(), 2u) << "two retries at most";
    }
}

TEST(BuildPad, RejectedCandidatesArePrintedEveryTwentyFourth) {
    GateRun run;
    run.at_phase(7);
    run.port.answer = [](const Query& q) -> std::optional<Reply> {
        if (std::holds_alternative<query::PlacementValid>(q)) return reply::Placement{false, "СКЛОН"};
        return std::nullopt;
    };
    const Json state = pad_less_state(0);
    for (int frame = 0; frame < 100; ++frame) {
        run.frame(state);
        run.tick += 2;
    }
    // A candidate takes two frames, one to move the pointer there and one to ask whether the place
    // is valid, so 100 frames get through 50. The run spans 200 ticks, well inside the 900 before
    // the deadline.
    EXPECT_EQ(run.gate.candidate, 50u);
    EXPECT_EQ(run.port.err, (std::vector<std::string>{"BUILDPAD: кандидат #24 отклонён: СКЛОН",
                                                      "BUILDPAD: кандидат #48 отклонён: СКЛОН"}));
}

TEST(BuildPad, NoCandidateOnScreenFailsAfterTheLast) {
    GateRun run;
    run.at_phase(7);
    run.screen = flat_screen(/*behind=*/true);
    run.frame(pad_less_state(0));
    // Candidates that are off screen cost no frame: all 240 are passed over in this single step.
    EXPECT_EQ(run.gate.candidate, 240u);
    EXPECT_EQ(run.fail_line(), build_pad_fail_line("за 240 BUS-кандидатов не найдено видимое место для пада"));

    GateRun no_ground;
    no_ground.at_phase(7);
    // Without a height function no candidate can be placed in the view, so the gate fails with its
    // own message instead of running through them.
    no_ground.screen.height_at = nullptr;
    no_ground.frame(pad_less_state(0));
    EXPECT_EQ(no_ground.fail_line(), build_pad_fail_line("рельеф не загружен"));
}

TEST(BuildPad, ReadyPadChecks) {
    struct Case {
        const char* name;
        Json state;
        std::string expected;  // "" waits
    };
    Json no_hopper = pad_built_state(0);
    no_hopper["hoppers"] = Json::array();
    Json unpowered = pad_built_state(0);
    unpowered["own_buildings"][8]["powered"] = false;
    Json far = pad_built_state(0);
    far["own_buildings"][8]["normal"] = normal_at(-50.0);  // 105 m from the plant
    Json building_up = pad_built_state(0);
    building_up["own_buildings"][8]["operational"] = false;
    Json unbound = pad_built_state(0);
    // A null pad index is printed as pad=None, which separates an unbound hopper from one bound to
    // pad 8 but in the wrong state.
    unbound["hoppers"][0]["pad_idx"] = nullptr;
    // Things that may still come, a hopper or the end of construction, keep the gate waiting. A
    // finished pad that is unpowered, out of reach or has the wrong hopper fails at once.
    const std::vector<Case> cases = {
        {"hopper flying", pad_built_state(0, 1), build_pad_fail_line("хоппер не привязан к готовому паду: pad=Some(8), state=1")},
        {"hopper of no pad", unbound, build_pad_fail_line("хоппер не привязан к готовому паду: pad=None, state=0")},
        {"no hopper yet", no_hopper, ""},
        {"still building", building_up, ""},
        {"unpowered", unpowered, build_pad_fail_line("готовый пад красный: powered=false, enabled=true, balance=12.5")},
        {"out of the plant's reach", far, build_pad_fail_line("готовый пад вне радиуса FuelPlant: 105.0 м")},
    };
    for (const Case& c : cases) {
        GateRun run;
        run.at_phase(9);
        // The query about the building at the spot succeeds in every case, so the outcome depends
        // on the state alone.
        run.port.answer = [](const Query& q) -> std::optional<Reply> {
            if (std::holds_alternative<query::BuildingNear>(q)) return reply::Building{true, "Посадочный пад", true};
            return std::nullopt;
        };
        run.frame(c.state);
        EXPECT_EQ(run.port.ended ? run.port.ended->line : "", c.expected) << c.name;
        if (c.expected.empty()) {
            EXPECT_EQ(run.gate.step, 9u) << c.name;
            // Jumps straight to the deadline set by at_phase; the unchanged state must then end
            // the run.
            run.tick = run.gate.give_up_at;
            run.frame(c.state);
            EXPECT_TRUE(run.port.ended) << c.name << ": the wait ends at the deadline";
        }
    }
}

}  // namespace
}  // namespace vesk::demo_gates
