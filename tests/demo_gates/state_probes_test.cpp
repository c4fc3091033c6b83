/*
 * Feeds small hand-written JSON states to the probe functions and checks what they read, what they
 * refuse and which messages they return, then checks how the gate notes model commands.
 * hopper_state() is the complete sample: the refusal cases for hoppers copy it and spoil one key,
 * so a failed read points at that key alone. Some command checks run in a child process, where the
 * text on stderr and the exit code can be examined apart from the test program.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "core/env.h"
#include "demo_gates/child_run.h"
#include "demo_gates/gate_records.h"
#include "demo_gates/state_probes.h"

using namespace vesk;
using namespace vesk::demo_gates;

namespace {

Json hopper_state() {
    return Json::parse(R"({"tick": 10, "hoppers": [{"pad_idx": 7, "normal": [0, 0, 1], "heading": [1, 0, 0],
        "alt_m": 0.0, "fuel_kg": 7600.0, "passengers": 2, "eta_s": 0.0, "pitch": 0.1, "throttle": 0.5,
        "speed_mps": 0.0, "vspeed_mps": 0.0, "faction": 0, "state": 0}]})");
}

// The dereference relies on hopper_state() holding every key that from_state requires, so a new
// required key must be added to the sample too.
HopperProbe probe() { return *HopperProbe::from_state(hopper_state()); }

}  // namespace

TEST(StateProbes, HopperProbeReadsTheFirstHopper) {
    const HopperProbe p = probe();
    EXPECT_EQ(p.pad_idx, 7u);
    EXPECT_EQ(p.fuel_kg, 7600.0f);
    EXPECT_EQ(p.passengers, 2u);
    EXPECT_EQ(p.state, 0);

    // A hopper without a pad is still a valid probe with an empty pad_idx, whereas a missing
    // fuel_kg below refuses the whole probe.
    Json no_pad = hopper_state();
    no_pad["hoppers"][0].erase("pad_idx");
    auto without = HopperProbe::from_state(no_pad);
    ASSERT_TRUE(without.has_value());
    EXPECT_FALSE(without->pad_idx.has_value());

    // The JSON library keeps 2 and 2.0 as different types, and the count is not converted: one
    // wrongly typed field leaves no probe at all.
    Json float_passengers = hopper_state();
    float_passengers["hoppers"][0]["passengers"] = 2.0;
    EXPECT_FALSE(HopperProbe::from_state(float_passengers).has_value());

    // An empty hopper list and a state without the key both give an empty optional rather than an
    // exception.
    Json empty = hopper_state();
    empty["hoppers"] = Json::array();
    EXPECT_FALSE(HopperProbe::from_state(empty).has_value());
    EXPECT_FALSE(HopperProbe::from_state(Json::parse(R"({"tick": 1})")).has_value());

    Json no_fuel = hopper_state();
    no_fuel["hoppers"][0].erase("fuel_kg");
    EXPECT_FALSE(HopperProbe::from_state(no_fuel).has_value());
}

TEST(StateProbes, HopperComparisonTolerances) {
    const HopperProbe a = probe();
    HopperProbe b = a;
    // The throttle tolerance lies between these two steps: a difference of 0.00005 passes and
    // 0.0002 does not.
    b.throttle = a.throttle + 0.00005f;
    EXPECT_TRUE(HopperProbe::same_as(a, b));
    b.throttle = a.throttle + 0.0002f;
    EXPECT_FALSE(HopperProbe::same_as(a, b));

    b = a;
    const double step = 0.02 / PLANET_RADIUS_M;  // 2 cm along the ground
    // The sample normal is (0, 0, 1), so this tilts it by the angle of 2 cm on the ground. A
    // quarter of the step, 5 mm, must still compare equal, which puts the position tolerance
    // between the two.
    b.normal = {std::sin(step), 0.0, std::cos(step)};
    EXPECT_FALSE(HopperProbe::same_as(a, b));
    b.normal = {std::sin(step / 4), 0.0, std::cos(step / 4)};
    EXPECT_TRUE(HopperProbe::same_as(a, b));

    b = a;
    b.faction = 3;
    b.pad_idx = std::nullopt;
    EXPECT_TRUE(HopperProbe::same_as(a, b)) << "faction and pad are not compared";
    // The changed faction and empty pad are still in b and are ignored, so the state alone makes
    // this comparison fail.
    b.state = 1;
    EXPECT_FALSE(HopperProbe::same_as(a, b));
}

TEST(StateProbes, UnitVectorRule) {
    // Only the first three numbers count: the length of (3, 0, 4) is 5, which gives (0.6, 0, 0.8),
    // and the 99 is ignored.
    const auto v = json_unit_vector(Json::parse("[3, 0, 4, 99]"));
    ASSERT_TRUE(v.has_value());
    EXPECT_NEAR((*v)[0], 0.6, 1e-12);
    EXPECT_NEAR((*v)[1], 0.0, 1e-12);
    EXPECT_NEAR((*v)[2], 0.8, 1e-12);
    // A zero vector is returned, not refused, but its components are not finite. A caller that
    // needs a real direction has to check for that itself.
    const auto zero = json_unit_vector(Json::parse("[0, 0, 0]"));
    ASSERT_TRUE(zero.has_value());
    EXPECT_FALSE(std::isfinite((*zero)[0]));
    EXPECT_FALSE(json_unit_vector(Json::parse("[1, 2]")).has_value());
    EXPECT_FALSE(json_unit_vector(Json::parse(R"([1, "2", 3])")).has_value());
}

TEST(StateProbes, BuildingLookupsTakeOnlyTheFirstOfAKind) {
    const Json state = Json::parse(R"({"own_buildings": [
        {"idx": 0, "kind": "Warehouse", "normal": [0, 0, 1]},
        {"idx": 1, "kind": "Warehouse", "normal": [0, 1, 0], "store": 5.0, "feed_a": 1, "feed_b": 2},
        {"idx": 2, "kind": "LandingPad", "normal": [1, 0, 0]},
        {"idx": 3.0, "kind": "FuelPlant", "normal": [1, 0, 0], "store": 1, "feed_a": 1, "feed_b": 2}]})");
    // The second Warehouse is complete but is not used: the first of the kind lacks store and
    // feeds, and the lookup does not go on to the next.
    EXPECT_FALSE(find_own_building(state, "Warehouse").has_value());
    EXPECT_FALSE(find_port_probe(state, "Warehouse").has_value());
    EXPECT_FALSE(find_own_building(state, "FuelPlant").has_value()) << "a float idx is no index";
    // The port probe accepts the same entry whose float idx was refused above, so it does not
    // depend on idx.
    const auto port = find_port_probe(state, "FuelPlant");
    ASSERT_TRUE(port.has_value());
    EXPECT_EQ(port->feed_b, 2.0f);
    EXPECT_EQ(find_building_idx(state), 2u);

    // get_ref borrows the array inside state without a copy, so state has to outlive entries.
    const auto& entries = state["own_buildings"].get_ref<const Json::array_t&>();
    ASSERT_NE(find_landing_pad_entry(entries), nullptr);
    EXPECT_EQ((*find_landing_pad_entry(entries))["idx"], 2);
    // The three messages keep three failures apart: no building of the kind, a building without a
    // normal, and a normal that cannot be read. std::get throws if a vector came back instead.
    EXPECT_EQ(std::get<std::string>(normal_of_kind(entries, "Reactor")), "после проверки состава потерян Reactor");
    const Json odd = Json::parse(R"([{"kind": "MainBase"}, {"kind": "Reactor", "normal": [1, 2]}])");
    const auto& odd_entries = odd.get_ref<const Json::array_t&>();
    EXPECT_EQ(std::get<std::string>(normal_of_kind(odd_entries, "MainBase")), "MainBase без normal");
    EXPECT_EQ(std::get<std::string>(normal_of_kind(odd_entries, "Reactor")), "не разобрана normal Reactor");
}

TEST(StateProbes, StateFieldNamesTheMissingKey) {
    const Json state = Json::parse(R"({"water": 5, "metal": "x"})");
    EXPECT_EQ(std::get<double>(state_field(state, "water")), 5.0);
    // A value of the wrong type is reported with the same message as an absent key.
    EXPECT_EQ(std::get<std::string>(state_field(state, "metal")), "Query::State не вернул metal");
    EXPECT_EQ(std::get<std::string>(state_field(state, "regolith")), "Query::State не вернул regolith");
}

TEST(StateProbes, PadButtonsHiddenUnlessAnyPadControlShows) {
    EXPECT_TRUE(pad_buttons_hidden(R"([{"id": "MenuPlay"}])"));
    EXPECT_FALSE(pad_buttons_hidden(R"([{"id": "HudPadFlyHome"}])"));
    // This input is bare text, not valid JSON, and still counts as a pad control showing.
    EXPECT_FALSE(pad_buttons_hidden("PadCockpit"));
}

TEST(StateProbes, NoteModelCommandOnlyForSideZeroOfAnEnabledGate) {
    LlmHopGate gate;
    gate.enabled = true;
    // The child reports by exit code: 3 means that a side 1 command set a flag, 0 that both stayed
    // clear. _exit leaves at once, without running the test program's own exit handlers.
    const test::ChildRun side1 = test::run_in_child([&] {
        gate.note_model_command(1, Command{cmd::HopperBoard{}});
        gate.note_model_command(1, Command{cmd::HopperLaunch{}});
        if (gate.board_seen || gate.launch_seen) _exit(3);
        _exit(0);
    });
    EXPECT_EQ(side1.code, 0);
    EXPECT_EQ(side1.err, "");

    gate.note_model_command(0, Command{cmd::HopperBoard{}});
    EXPECT_TRUE(gate.board_seen);
    EXPECT_FALSE(gate.launch_seen);
    // The launch line is printed for each accepted command, not just for the first one.
    const test::ChildRun twice = test::run_in_child([&] {
        gate.note_model_command(0, Command{cmd::HopperLaunch{}});
        gate.note_model_command(0, Command{cmd::HopperLaunch{}});
        _exit(0);
    });
    EXPECT_EQ(twice.err, "LLMHOPTEST MODEL_TOOL: hopper_launch принят из ответа модели\n"
                         "LLMHOPTEST MODEL_TOOL: hopper_launch принят из ответа модели\n");

    LlmHopGate off;
    off.note_model_command(0, Command{cmd::HopperBoard{}});
    EXPECT_FALSE(off.board_seen);
}
