/*
 * Checks how one line of JSON text becomes a list of typed commands. parse_commands reads the
 * elements in order, drops those it can't use with one warning apiece, and keeps the rest. Some
 * bad fields make it refuse the element, while others fall back to a default, and the tests fix
 * which is which. The log is captured in several tests because a warning is the one trace a
 * refused element leaves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connector/command_line.h"
#include "core/log.h"

namespace vesk::connector {
namespace {

// Counts the captured lines that carry this connector's log target, so output from elsewhere in
// the program can't disturb the totals.
size_t warnings(const log::Capture& cap) {
    size_t n = 0;
    for (const auto& l : cap.lines())
        if (l.find("vesk::connector") != std::string::npos) ++n;
    return n;
}

TEST(ParseCommands, LinesWithoutCommandsGiveNothingAndNoWarning) {
    // Well-formed JSON of an unexpected shape is not an error: a bare array, a missing list and an
    // object in place of the list all mean no commands. Surrounding spaces and the line feed are
    // accepted too.
    for (const char* line : {R"({"commands":[]})", "[]", "{}", R"({"commands":{}})", "  {\"commands\":[]}\n"}) {
        log::Capture cap;
        EXPECT_TRUE(parse_commands(line).empty()) << line;
        EXPECT_EQ(warnings(cap), 0u) << line;
    }
}

TEST(ParseCommands, BrokenJsonCostsTheLineWithOneWarning) {
    log::Capture cap;
    EXPECT_TRUE(parse_commands(R"({"commands":[{"op":"move")").empty());
    EXPECT_TRUE(cap.contains("CONNECT/1: битый JSON от модуля"));
}

TEST(ParseCommands, ProduceCountIsClampedToOneToSixteen) {
    struct Case {
        const char* count;
        size_t expected;
    };
    // The count turns into that many separate commands: 40 is cut to 16, while 0 and -3 are raised
    // to 1. A value that isn't a JSON integer, such as 2.0 or "4", is not converted and gives 1,
    // the same as a missing count.
    for (const Case c : {Case{"40", 16}, {"0", 1}, {"-3", 1}, {"5", 5}, {"2.0", 1}, {"\"4\"", 1}, {"16", 16}}) {
        const auto cmds = parse_commands(std::string(R"({"commands":[{"op":"produce","count":)") + c.count + "}]}");
        ASSERT_EQ(cmds.size(), c.expected) << c.count;
        for (const auto& cmd : cmds) {
            const auto* q = std::get_if<cmd::QueueTessarin>(&cmd);
            ASSERT_NE(q, nullptr);
            // The parser knows nothing of sides, so it leaves side 0 and zero vectors.
            // translate_port_commands puts in the acting side later.
            EXPECT_EQ(q->faction, 0);
            EXPECT_EQ(q->gate, DVec3(0.0));
            EXPECT_EQ(q->rally, DVec3(0.0));
        }
    }
    EXPECT_EQ(parse_commands(R"({"commands":[{"op":"produce"}]})").size(), 1u);
}

TEST(ParseCommands, SelectKeepsOnlyNonNegativeIntegers) {
    // Bad entries drop out one by one: "x", -1 and 2.5 go, 3 and 7 stay in order.
    const auto cmds = parse_commands(R"({"commands":[{"op":"select","ids":[3,"x",-1,2.5,7]}]})");
    ASSERT_EQ(cmds.size(), 1u);
    const auto& s = std::get<cmd::Select>(cmds[0]);
    EXPECT_EQ(s.ids, (std::vector<uint32_t>{3, 7}));
    EXPECT_FALSE(s.additive);
    // When ids is not an array, the command still comes out with an empty list.
    const auto none = parse_commands(R"({"commands":[{"op":"select","ids":"3"}]})");
    ASSERT_EQ(none.size(), 1u);
    EXPECT_TRUE(std::get<cmd::Select>(none[0]).ids.empty());
}

TEST(ParseCommands, RefusedElementsWarnAndTheOthersStillCount) {
    struct Case {
        const char* element;
        const char* warning;
    };
    // A missing or non-string name is reported as an empty one, so {"op":5} and a bare 7 give the
    // same warning. Indices must be JSON integers, which is why 2.0 is refused. BuildSabatier is
    // an existing button kind, yet press does not accept it: the names open to modules are a
    // narrower set.
    const Case cases[] = {
        {R"({"op":"build","kind":"Sabatier","lon":1,"lat":2})", "CONNECT/1: неизвестный вид здания «Sabatier»"},
        {R"({"op":"build","lon":1,"lat":2})", "CONNECT/1: неизвестный вид здания «»"},
        {R"({"op":"hopper_launch","lon":200,"lat":0})",
         "CONNECT/1: отклонён hopper_launch: lon должен быть конечным числом от -180 до 180"},
        {R"({"op":"hopper_launch","lon":10})", "CONNECT/1: отклонён hopper_launch: нужен lat в градусах"},
        {R"({"op":"hopper_launch","lat":10})", "CONNECT/1: отклонён hopper_launch: нужен lon в градусах"},
        {R"({"op":"hopper_launch","lon":10,"lat":-91})",
         "CONNECT/1: отклонён hopper_launch: lat должен быть конечным числом от -90 до 90"},
        {R"({"op":"hopper_board","pad_idx":2.0})", "CONNECT/1: отклонён hopper_board: нужен целый pad_idx"},
        {R"({"op":"hopper_board","pad_idx":-1})", "CONNECT/1: отклонён hopper_board: нужен целый pad_idx"},
        {R"({"op":5})", "CONNECT/1: неизвестный op «»"},
        {R"(7)", "CONNECT/1: неизвестный op «»"},
        {R"({"op":"Move"})", "CONNECT/1: неизвестный op «Move»"},
        {R"({"op":"press","id":"DebugSpawn"})", "CONNECT/1: неизвестная кнопка «DebugSpawn»"},
        {R"({"op":"press","id":"BuildSabatier"})", "CONNECT/1: неизвестная кнопка «BuildSabatier»"},
        {R"({"op":"press"})", "CONNECT/1: неизвестная кнопка «»"},
    };
    for (const auto& c : cases) {
        log::Capture cap;
        // The bad element sits between two good ones, which shows that parsing goes on after it
        // and that the order of the survivors is kept.
        const auto cmds =
            parse_commands(std::string(R"({"commands":[{"op":"hopper_unload"},)") + c.element + R"(,{"op":"gather","deposit":4}]})");
        EXPECT_TRUE(cap.contains(c.warning)) << c.element;
        EXPECT_EQ(warnings(cap), 1u) << c.element;
        ASSERT_EQ(cmds.size(), 2u) << c.element;
        EXPECT_TRUE(std::holds_alternative<cmd::HopperUnload>(cmds[0]));
        EXPECT_EQ(std::get<cmd::Gather>(cmds[1]).deposit, 4u);
    }
}

TEST(ParseCommands, EachOperationGivesItsCommand) {
    // Unknown keys such as extra are ignored. A stance without fields gets side 1 and aggressive
    // true, a negative deposit becomes 0, and an unusable demolish position counts as lon 0, lat
    // 0. The launch uses the edge values -180 and 90, which are inside the allowed range.
    const auto cmds = parse_commands(
        R"({"commands":[{"op":"move","lon":90,"lat":0,"extra":1},{"op":"build","kind":"Reactor","lon":0,"lat":90},)"
        R"({"op":"press","id":"MenuPlay"},{"op":"stance","faction":257,"aggressive":false},{"op":"stance"},)"
        R"({"op":"gather","deposit":-2},{"op":"demolish","lon":"x"},{"op":"hopper_board","pad_idx":3},)"
        R"({"op":"hopper_launch","lon":-180,"lat":90}]})");
    ASSERT_EQ(cmds.size(), 9u);
    const auto& move = std::get<cmd::Move>(cmds[0]);
    // Longitude 90 on the equator points along +x and the north pole along +y. A tolerance is
    // needed because the cosine of 90 degrees is not exactly zero in floating point.
    EXPECT_NEAR(move.target.x, 1.0, 1e-15);
    EXPECT_NEAR(move.target.y, 0.0, 1e-15);
    EXPECT_NEAR(move.target.z, 0.0, 1e-15);
    const auto& build = std::get<cmd::BuildAt>(cmds[1]);
    EXPECT_EQ(build.kind, BuildingKind::Reactor);
    EXPECT_EQ(build.faction, 0);
    EXPECT_NEAR(build.normal.y, 1.0, 1e-15);
    EXPECT_EQ(std::get<cmd::UiPress>(cmds[2]).id, UiButton{UiButtonKind::MenuPlay});
    EXPECT_EQ(std::get<cmd::FactionStance>(cmds[3]).faction, 1);
    EXPECT_FALSE(std::get<cmd::FactionStance>(cmds[3]).aggressive);
    EXPECT_EQ(std::get<cmd::FactionStance>(cmds[4]).faction, 1);
    EXPECT_TRUE(std::get<cmd::FactionStance>(cmds[4]).aggressive);
    EXPECT_EQ(std::get<cmd::Gather>(cmds[5]).deposit, 0u);
    // Lon 0, lat 0 is the +z direction, and it comes out exact because the sine of 0 is 0 and the
    // cosine is 1.
    EXPECT_EQ(std::get<cmd::DemolishAt>(cmds[6]).normal, DVec3(0.0, 0.0, 1.0));
    EXPECT_EQ(std::get<cmd::HopperBoard>(cmds[7]).pad_idx, 3u);
    EXPECT_NEAR(std::get<cmd::HopperLaunch>(cmds[8]).target.y, 1.0, 1e-15);
}

TEST(BuildingKindFromName, AcceptsTheEightClassicKindsOnly) {
    EXPECT_EQ(building_kind_from_name("FuelPlant"), BuildingKind::FuelPlant);
    EXPECT_EQ(building_kind_from_name("MainBase"), BuildingKind::MainBase);
    // Names must match to the letter, so lower case and a trailing space fail. The first three
    // fail for another reason: they lie outside the classic set, and Sabatier is found by the
    // wider lookup below.
    for (const char* n : {"Compressor", "Electrolyzer", "Sabatier", "mainbase", "", "Reactor "})
        EXPECT_FALSE(building_kind_from_name(n)) << n;
    EXPECT_EQ(any_building_kind_from_name("Sabatier"), BuildingKind::Sabatier);
}

}  // namespace
}  // namespace vesk::connector
