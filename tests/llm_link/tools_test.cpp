#include <gtest/gtest.h>

#include "core/log.h"
#include "llm_link/tools.h"

namespace vesk::llm_link {
namespace {

using json = nlohmann::json;

TEST(LlmTools, DefinitionsAreTheFixedTable) {
    const json expected = json::parse(R"([
 {"type":"function","function":{"name":"build","description":"Заложить здание в точке (градусы).",
  "parameters":{"type":"object","properties":{
   "kind":{"type":"string","enum":["MainBase","Reactor","Extractor","Warehouse","Fabricator","TessFactory","LandingPad","FuelPlant"]},
   "lon":{"type":"number"},"lat":{"type":"number"}},"required":["kind","lon","lat"]}}},
 {"type":"function","function":{"name":"produce","description":"Заказать тессарин на готовой фабрике.",
  "parameters":{"type":"object","properties":{"count":{"type":"integer","minimum":1,"maximum":8}},"required":["count"]}}},
 {"type":"function","function":{"name":"select","description":"Выделить своих юнитов по id.",
  "parameters":{"type":"object","properties":{"ids":{"type":"array","items":{"type":"integer"}}},"required":["ids"]}}},
 {"type":"function","function":{"name":"move_to","description":"Приказ выделенным идти в точку (градусы).",
  "parameters":{"type":"object","properties":{"lon":{"type":"number"},"lat":{"type":"number"}},"required":["lon","lat"]}}},
 {"type":"function","function":{"name":"gather","description":"Приказ выделенным добывать залежь по index.",
  "parameters":{"type":"object","properties":{"deposit":{"type":"integer"}},"required":["deposit"]}}},
 {"type":"function","function":{"name":"demolish","description":"Снести своё здание в точке.",
  "parameters":{"type":"object","properties":{"lon":{"type":"number"},"lat":{"type":"number"}},"required":["lon","lat"]}}},
 {"type":"function","function":{"name":"hopper_board","description":"Погрузить заранее выделенных своих тессарин в хоппер на готовом паде.",
  "parameters":{"type":"object","properties":{"pad_idx":{"type":"integer","minimum":0}},"required":["pad_idx"]}}},
 {"type":"function","function":{"name":"hopper_launch","description":"Запустить свой загруженный хоппер в мировую точку (градусы).",
  "parameters":{"type":"object","properties":{"lon":{"type":"number","minimum":-180,"maximum":180},
   "lat":{"type":"number","minimum":-90,"maximum":90}},"required":["lon","lat"]}}},
 {"type":"function","function":{"name":"hopper_unload","description":"Высадить пассажиров из своего севшего хоппера.",
  "parameters":{"type":"object","properties":{}}}}
])");
    // Text comparison: integer bounds must stay integers, not 1.0.
    EXPECT_EQ(build_llm_tools().dump(), expected.dump());
    EXPECT_FALSE(build_llm_tools()[8]["function"]["parameters"].contains("required"));
}

std::vector<Command> call(const char* name, const char* args) {
    std::vector<Command> batch;
    execute_tool_call(batch, name, json::parse(args));
    return batch;
}

TEST(LlmTools, ProduceCountIsClampedToOneToEight) {
    const std::pair<const char*, size_t> cases[] = {
        {R"({"count":0})", 1}, {R"({"count":1})", 1}, {R"({"count":8})", 8}, {R"({"count":9})", 8}, {R"({"count":3.5})", 1}};
    for (const auto& [args, n] : cases) {
        auto batch = call("produce", args);
        ASSERT_EQ(batch.size(), n) << args;
        for (const Command& c : batch) {
            const auto* q = std::get_if<cmd::QueueTessarin>(&c);
            ASSERT_NE(q, nullptr);
            EXPECT_EQ(q->faction, 0);
            EXPECT_EQ(q->gate, DVec3(0.0));
            EXPECT_EQ(q->rally, DVec3(0.0));
        }
    }
}

TEST(LlmTools, SelectKeepsNonNegativeIntegersOnly) {
    auto batch = call("select", R"({"ids":[3,-1,4.5,"7",9]})");
    ASSERT_EQ(batch.size(), 1u);
    const auto& s = std::get<cmd::Select>(batch[0]);
    EXPECT_EQ(s.ids, (std::vector<uint32_t>{3, 9}));
    EXPECT_FALSE(s.additive);
    batch = call("select", "{}");
    ASSERT_EQ(batch.size(), 1u);
    EXPECT_TRUE(std::get<cmd::Select>(batch[0]).ids.empty());
}

TEST(LlmTools, BuildTakesExactKindNames) {
    auto batch = call("build", R"({"kind":"TessFactory","lon":0,"lat":0})");
    ASSERT_EQ(batch.size(), 1u);
    const auto& b = std::get<cmd::BuildAt>(batch[0]);
    EXPECT_EQ(b.kind, BuildingKind::TessFactory);
    EXPECT_EQ(b.faction, 0);
    EXPECT_NEAR(b.normal.x, 0.0, 1e-15);
    EXPECT_NEAR(b.normal.y, 0.0, 1e-15);
    EXPECT_NEAR(b.normal.z, 1.0, 1e-15);
    log::Capture capture;
    EXPECT_TRUE(call("build", R"({"kind":"tessfactory","lon":0,"lat":0})").empty());
    // The propellant chain is not among the model's eight kinds.
    for (const char* args : {R"({"kind":"Compressor","lon":0,"lat":0})", R"({"kind":"Electrolyzer","lon":0,"lat":0})",
                             R"({"kind":"Sabatier","lon":0,"lat":0})"})
        EXPECT_TRUE(call("build", args).empty()) << args;
    EXPECT_TRUE(capture.lines().empty());
}

TEST(LlmTools, PointsOrdersAndDeposits) {
    auto batch = call("move_to", R"({"lon":90,"lat":0})");
    ASSERT_EQ(batch.size(), 1u);
    EXPECT_NEAR(std::get<cmd::Move>(batch[0]).target.x, 1.0, 1e-12);
    batch = call("move_to", "null");  // missing numbers count as 0
    EXPECT_NEAR(std::get<cmd::Move>(batch[0]).target.z, 1.0, 1e-12);
    batch = call("demolish", R"({"lon":0,"lat":90})");
    EXPECT_NEAR(std::get<cmd::DemolishAt>(batch[0]).normal.y, 1.0, 1e-12);
    batch = call("gather", R"({"deposit":5})");
    EXPECT_EQ(std::get<cmd::Gather>(batch[0]).deposit, 5u);
    EXPECT_TRUE(std::get<cmd::Gather>(batch[0]).ids.empty());
    batch = call("gather", R"({"deposit":-2})");
    EXPECT_EQ(std::get<cmd::Gather>(batch[0]).deposit, 0u);
    batch = call("hopper_unload", R"("anything")");
    ASSERT_EQ(batch.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<cmd::HopperUnload>(batch[0]));
    batch = call("hopper_board", R"({"pad_idx":2})");
    EXPECT_EQ(std::get<cmd::HopperBoard>(batch[0]).pad_idx, 2u);
}

TEST(LlmTools, RefusedAndUnknownCallsWarnAndAppendNothing) {
    struct Case {
        const char* name;
        const char* args;
        const char* warning;
    };
    const Case table[] = {
        {"hopper_launch", R"({"lon":200,"lat":0})",
         "LLM: отклонён инструмент hopper_launch: lon должен быть конечным числом от -180 до 180"},
        {"hopper_launch", R"({"lon":0,"lat":95})",
         "LLM: отклонён инструмент hopper_launch: lat должен быть конечным числом от -90 до 90"},
        {"hopper_launch", R"({"lon":"10","lat":0})", "LLM: отклонён инструмент hopper_launch: нужен lon в градусах"},
        {"hopper_board", R"({"pad_idx":2.0})", "LLM: отклонён инструмент hopper_board: нужен целый pad_idx"},
        {"hopper_board", R"({"pad_idx":-1})", "LLM: отклонён инструмент hopper_board: нужен целый pad_idx"},
        {"Build", R"({"kind":"MainBase","lon":0,"lat":0})", "LLM: неизвестный инструмент «Build»"},
    };
    for (const Case& c : table) {
        log::Capture capture;
        EXPECT_TRUE(call(c.name, c.args).empty()) << c.name << " " << c.args;
        EXPECT_TRUE(capture.contains(c.warning)) << c.warning;
    }
}

}  // namespace
}  // namespace vesk::llm_link
