/*
 * Builds a colony's state answer as JSON by hand, spoils one value at a time and hands it to the
 * two colony checks. Each check answers with one of three outcomes: a report, "not yet", or a
 * failure with a message, and the tests compare that message word for word. Much of what is pinned
 * down here is which problem wins when several hold at once, and which problems mean waiting
 * rather than failing. Every scenario starts from a freshly built state, so edits do not leak from
 * one into the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "demo_gates/colony_checks.h"

using namespace vesk::demo_gates;

namespace {

// A point `m` metres along the ground from the north pole, towards +x.
Json colony_checks_normal_at(double m) {
    // Arc length divided by the radius is the angle in radians. Sine and cosine of that angle make
    // a unit vector, so the result needs no normalising.
    const double a = m / PLANET_RADIUS_M;
    return Json::array({std::sin(a), 0.0, std::cos(a)});
}

Json colony_checks_building(const char* kind, uint64_t idx, double at_m) {
    return Json{{"idx", idx}, {"kind", kind}, {"normal", colony_checks_normal_at(at_m)}, {"operational", true},
                {"powered", true}, {"enabled", true}};
}

// The seeded full colony as the state answer shows it: the pad at 0 m, the plant 55 m away.
Json full_state() {
    // List order fixes the indices: the seven kinds take 0 to 6 and stand at 60, 70 and so on up
    // to 120 m, then the pad gets 7 and the plant 8. The hopper's `pad_idx` and the test that
    // erases element 4 rely on this order.
    Json b = Json::array();
    const char* kinds[] = {"MainBase", "Warehouse", "Fabricator", "TessFactory", "Reactor", "Reactor", "Extractor"};
    uint64_t idx = 0;
    for (const char* k : kinds) {
        b.push_back(colony_checks_building(k, idx, 60.0 + 10.0 * static_cast<double>(idx)));
        ++idx;
    }
    b.push_back(colony_checks_building("LandingPad", idx++, 0.0));
    b.push_back(colony_checks_building("FuelPlant", idx++, 55.0));
    Json hopper = {{"pad_idx", 7},    {"normal", colony_checks_normal_at(0.0)}, {"heading", {1, 0, 0}}, {"alt_m", 0.0},
                   {"fuel_kg", 7600.0}, {"passengers", 0},        {"eta_s", 0.0},         {"pitch", 0.0},
                   {"throttle", 0.0}, {"speed_mps", 0.0},         {"vspeed_mps", 0.0},    {"faction", 0},
                   {"state", 0}};
    return Json{{"tick", 3},        {"alive_own", 40},   {"own_buildings", b}, {"power_balance", 12.5},
                {"water", 500.0},   {"metal", 2000.0},   {"regolith", 2000.0}, {"hoppers", Json::array({hopper})}};
}

// Returns a reference into `state`, so an edit through it changes the state itself. The counter
// drops only on a matching kind, because `&&` skips the decrement otherwise: `nth` = 1 passes the
// reactor at index 4 and returns the one at 5. With no match it throws, which fails the test
// instead of editing nothing.
Json& find_kind(Json& state, const char* kind, int nth = 0) {
    for (Json& e : state["own_buildings"])
        if (e["kind"] == kind && nth-- == 0) return e;
    throw std::runtime_error("no such building");
}

// Turns any outcome into text, so a wrong outcome shows up in the comparison as "(ready)" or "(not
// yet)" rather than as a bad variant access.
template <class R>
std::string failed(const ColonyOutcome<R>& o) {
    if (const auto* f = std::get_if<Failed>(&o)) return f->message;
    return std::holds_alternative<NotYet>(o) ? "(not yet)" : "(ready)";
}

// The colony before the pad: the pad entry taken out.
Json colony_checks_pad_less_state() {
    Json s = full_state();
    auto& list = s["own_buildings"];
    for (auto it = list.begin(); it != list.end(); ++it)
        if ((*it)["kind"] == "LandingPad") {
            // Erasing invalidates the iterator, so the loop has to stop here. Eight buildings
            // remain, and the plant keeps index 8 although it now sits at position 7.
            list.erase(it);
            break;
        }
    return s;
}

}  // namespace

TEST(FullColony, ReadyReportsTheColony) {
    const auto o = check_full_colony(full_state());
    ASSERT_TRUE(std::holds_alternative<FullColonyReport>(o)) << failed(o);
    const auto& r = std::get<FullColonyReport>(o);
    EXPECT_EQ(r.tick, 3u);
    EXPECT_EQ(r.alive_own, 40u);
    EXPECT_EQ(r.pad_idx, 7u);
    EXPECT_EQ(r.water, 500.0f);
    EXPECT_EQ(r.hopper.fuel_kg, 7600.0f);
    EXPECT_NEAR(std::hypot(r.colony_centre[0], r.colony_centre[1], r.colony_centre[2]), 1.0, 1e-12);
}

TEST(FullColony, WaitsUntilFortyUnitsAndEveryBuildingIsFinished) {
    Json s = full_state();
    // Both a missing unit and an unpowered reactor are present. The unpowered reactor alone would
    // be a failure, so "not yet" shows that the unit count is judged first.
    s["alive_own"] = 39;
    find_kind(s, "Reactor")["powered"] = false;
    EXPECT_TRUE(std::holds_alternative<NotYet>(check_full_colony(s))) << "39 units: not yet, whatever else";

    s = full_state();
    find_kind(s, "Reactor", 1)["operational"] = false;
    EXPECT_TRUE(std::holds_alternative<NotYet>(check_full_colony(s)));
    find_kind(s, "Reactor", 1)["operational"] = true;
    // A building still under construction means waiting, but a finished one that is switched off
    // is an error at once.
    find_kind(s, "Reactor", 1)["enabled"] = false;
    EXPECT_EQ(failed(check_full_colony(s)), "готовое здание Some(\"Reactor\") не запитано или выключено");

    s = full_state();
    s["own_buildings"].erase(4);  // one reactor short
    EXPECT_TRUE(std::holds_alternative<NotYet>(check_full_colony(s)));
}

TEST(FullColony, FailureMessages) {
    struct Case {
        const char* what;
        void (*edit)(Json&);
        const char* message;
    };
    // Each row spoils one value. A missing or wrongly typed field has its own message, distinct
    // from a bad amount: water 0 is "no water", water erased is "not returned". The balance 1e-50
    // is positive as a double but too small for a float, hence the printed 0. A plant at 100.06 m
    // is refused and its distance printed rounded as 100.1.
    const Case cases[] = {
        {"float tick", [](Json& s) { s["tick"] = 3.0; }, "Query::State не вернул tick"},
        {"no alive_own", [](Json& s) { s.erase("alive_own"); }, "Query::State не вернул alive_own"},
        {"buildings not a list", [](Json& s) { s["own_buildings"] = 1; }, "Query::State не вернул own_buildings"},
        {"zero balance", [](Json& s) { s["power_balance"] = 0.0; }, "энергобаланс не положительный: 0"},
        {"tiny balance", [](Json& s) { s["power_balance"] = 1e-50; }, "энергобаланс не положительный: 0"},
        {"negative balance", [](Json& s) { s["power_balance"] = -2.5; }, "энергобаланс не положительный: -2.5"},
        {"no balance", [](Json& s) { s.erase("power_balance"); }, "Query::State не вернул power_balance"},
        {"no water", [](Json& s) { s["water"] = 0; }, "на складе нет воды для FuelPlant"},
        {"water missing", [](Json& s) { s.erase("water"); }, "Query::State не вернул water"},
        {"plant far", [](Json& s) { find_kind(s, "FuelPlant")["normal"] = colony_checks_normal_at(100.2); },
         "FuelPlant слишком далеко от пада: 100.2 м"},
        {"plant just far", [](Json& s) { find_kind(s, "FuelPlant")["normal"] = colony_checks_normal_at(100.06); },
         "FuelPlant слишком далеко от пада: 100.1 м"},
        {"pad without normal", [](Json& s) { find_kind(s, "LandingPad").erase("normal"); }, "LandingPad без normal"},
        {"plant normal short", [](Json& s) { find_kind(s, "FuelPlant")["normal"] = {1, 0}; },
         "не разобрана normal FuelPlant"},
        {"no hopper", [](Json& s) { s["hoppers"] = Json::array(); }, "нет хоппера на готовом паде"},
        {"hopper flying", [](Json& s) { s["hoppers"][0]["state"] = 1; }, "хоппер не готов на паде: state=1, fuel=7600.0"},
        {"hopper empty", [](Json& s) { s["hoppers"][0]["fuel_kg"] = 0.0; }, "хоппер не готов на паде: state=0, fuel=0.0"},
        {"pad without idx", [](Json& s) { find_kind(s, "LandingPad").erase("idx"); }, "LandingPad без BUS-индекса"},
    };
    for (const Case& c : cases) {
        Json s = full_state();
        c.edit(s);
        EXPECT_EQ(failed(check_full_colony(s)), c.message) << c.what;
    }
    // The accepted side of the distance limit: 99.9 m passes, while the table's 100.06 m does not.
    Json near = full_state();
    find_kind(near, "FuelPlant")["normal"] = colony_checks_normal_at(99.9);
    EXPECT_TRUE(std::holds_alternative<FullColonyReport>(check_full_colony(near))) << failed(check_full_colony(near));
}

TEST(BuildPadColony, ReadyBeforeThePad) {
    const auto o = check_buildpad_colony(colony_checks_pad_less_state());
    ASSERT_TRUE(std::holds_alternative<PadColonyReport>(o)) << failed(o);
    const auto& r = std::get<PadColonyReport>(o);
    EXPECT_EQ(r.metal, 2000.0f);
    EXPECT_EQ(r.regolith, 2000.0f);
    EXPECT_NEAR(r.plant_normal[0], std::sin(55.0 / PLANET_RADIUS_M), 1e-15);
}

TEST(BuildPadColony, OutcomesInTheirOrder) {
    Json s = full_state();
    EXPECT_EQ(failed(check_buildpad_colony(s)), "пад уже существует до нажатия BuildLandingPad");
    // With 12 units the answer is still a failure, so here the pad is looked for before the units
    // are counted; waiting could not make an existing pad go away.
    s["alive_own"] = 12;
    EXPECT_EQ(failed(check_buildpad_colony(s)), "пад уже существует до нажатия BuildLandingPad") << "also below 40 units";

    s = colony_checks_pad_less_state();
    s["alive_own"] = 39;
    EXPECT_TRUE(std::holds_alternative<NotYet>(check_buildpad_colony(s)));

    s = colony_checks_pad_less_state();
    // Without the pad there are 8 buildings, and this one makes 9. A surplus is a failure, not a
    // reason to wait.
    s["own_buildings"].push_back(colony_checks_building("Warehouse", 9, 300.0));
    EXPECT_EQ(failed(check_buildpad_colony(s)), "до постройки пада ожидалось ровно 8 зданий, получено 9");

    s = colony_checks_pad_less_state();
    find_kind(s, "Warehouse")["operational"] = false;
    EXPECT_TRUE(std::holds_alternative<NotYet>(check_buildpad_colony(s)));

    s = colony_checks_pad_less_state();
    // The entry stays in the list, so the count is still 8 and passes; what is missing is one of
    // the required kinds, and that means waiting.
    find_kind(s, "Extractor").erase("kind");
    EXPECT_TRUE(std::holds_alternative<NotYet>(check_buildpad_colony(s))) << "an extractor short";

    s = colony_checks_pad_less_state();
    find_kind(s, "MainBase")["powered"] = false;
    EXPECT_EQ(failed(check_buildpad_colony(s)), "готовое здание Some(\"MainBase\") не запитано или выключено");

    s = colony_checks_pad_less_state();
    s.erase("metal");
    s["power_balance"] = 0.0;  // every amount is read before any is judged
    EXPECT_EQ(failed(check_buildpad_colony(s)), "Query::State не вернул metal");

    s = colony_checks_pad_less_state();
    // A negative amount gets the same message as an empty store.
    s["water"] = -1.0;
    EXPECT_EQ(failed(check_buildpad_colony(s)), "на складе нет воды для FuelPlant");

    s = colony_checks_pad_less_state();
    find_kind(s, "FuelPlant")["normal"] = "x";
    EXPECT_EQ(failed(check_buildpad_colony(s)), "не разобрана normal FuelPlant");
}
