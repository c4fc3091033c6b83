#include "llm_link/tools.h"

#include <algorithm>
#include <string>

#include "connector/command_line.h"
#include "core/log.h"
#include "llm_link/excerpt.h"

namespace vesk::llm_link {

namespace {

using json = nlohmann::json;

// The named argument of an object, none when the arguments are not an object or lack it.
const json* tool_arg(const json& args, const char* key) {
    if (!args.is_object()) return nullptr;
    auto it = args.find(key);
    return it == args.end() ? nullptr : &*it;
}

json tool(const char* name, const char* description, json properties, std::vector<const char*> required) {
    json parameters = {{"type", "object"}, {"properties", std::move(properties)}};
    if (!required.empty()) {
        json names = json::array();
        for (const char* r : required) names.push_back(r);
        parameters["required"] = std::move(names);
    }
    return {{"type", "function"},
            {"function", {{"name", name}, {"description", description}, {"parameters", std::move(parameters)}}}};
}

json number() { return {{"type", "number"}}; }

// lon and lat of "build", "move_to" and "demolish": any number, missing counts as 0.
double tools_degrees(const json& args, const char* key) {
    const json* v = tool_arg(args, key);
    return v != nullptr ? connector::json_number(*v).value_or(0.0) : 0.0;
}

// A non-negative integer, none for anything else.
std::optional<uint64_t> index_arg(const json& args, const char* key) {
    const json* v = tool_arg(args, key);
    if (v == nullptr || !v->is_number_integer()) return std::nullopt;
    if (!v->is_number_unsigned() && v->get<int64_t>() < 0) return std::nullopt;
    return v->get<uint64_t>();
}

DVec3 point(const json& args) { return direction_of_lonlat(tools_degrees(args, "lon"), tools_degrees(args, "lat")); }

}  // namespace

json build_llm_tools() {
    json tools = json::array();
    tools.push_back(tool("build", "Заложить здание в точке (градусы).",
                         {{"kind",
                           {{"type", "string"},
                            {"enum", {"MainBase", "Reactor", "Extractor", "Warehouse", "Fabricator", "TessFactory",
                                      "LandingPad", "FuelPlant"}}}},
                          {"lon", number()},
                          {"lat", number()}},
                         {"kind", "lon", "lat"}));
    tools.push_back(tool("produce", "Заказать тессарин на готовой фабрике.",
                         {{"count", {{"type", "integer"}, {"minimum", 1}, {"maximum", 8}}}}, {"count"}));
    tools.push_back(tool("select", "Выделить своих юнитов по id.",
                         {{"ids", {{"type", "array"}, {"items", {{"type", "integer"}}}}}}, {"ids"}));
    tools.push_back(tool("move_to", "Приказ выделенным идти в точку (градусы).", {{"lon", number()}, {"lat", number()}},
                         {"lon", "lat"}));
    tools.push_back(tool("gather", "Приказ выделенным добывать залежь по index.",
                         {{"deposit", {{"type", "integer"}}}}, {"deposit"}));
    tools.push_back(tool("demolish", "Снести своё здание в точке.", {{"lon", number()}, {"lat", number()}},
                         {"lon", "lat"}));
    tools.push_back(tool("hopper_board", "Погрузить заранее выделенных своих тессарин в хоппер на готовом паде.",
                         {{"pad_idx", {{"type", "integer"}, {"minimum", 0}}}}, {"pad_idx"}));
    tools.push_back(tool("hopper_launch", "Запустить свой загруженный хоппер в мировую точку (градусы).",
                         {{"lon", {{"type", "number"}, {"minimum", -180}, {"maximum", 180}}},
                          {"lat", {{"type", "number"}, {"minimum", -90}, {"maximum", 90}}}},
                         {"lon", "lat"}));
    tools.push_back(tool("hopper_unload", "Высадить пассажиров из своего севшего хоппера.", json::object(), {}));
    return tools;
}

void execute_tool_call(std::vector<Command>& batch, std::string_view name, const json& args) {
    auto& log = log::target("vesk::llm_link");
    if (name == "build") {
        const json* k = tool_arg(args, "kind");
        const std::string kind_name = k != nullptr && k->is_string() ? k->get<std::string>() : std::string();
        if (auto kind = connector::building_kind_from_name(kind_name)) batch.push_back(cmd::BuildAt{0, *kind, point(args)});
    } else if (name == "produce") {
        const uint64_t n = std::clamp<uint64_t>(index_arg(args, "count").value_or(1), 1, 8);
        for (uint64_t i = 0; i < n; ++i) batch.push_back(cmd::QueueTessarin{0, DVec3(0.0), DVec3(0.0)});
    } else if (name == "select") {
        const json* ids = tool_arg(args, "ids");
        batch.push_back(cmd::Select{ids != nullptr ? connector::json_ids(*ids) : std::vector<uint32_t>{}, false});
    } else if (name == "move_to") {
        batch.push_back(cmd::Move{point(args)});
    } else if (name == "gather") {
        cmd::Gather gather;  // named: g++ 12 misreads the list-initialised temporary's empty ids
        gather.deposit = index_arg(args, "deposit").value_or(0);
        batch.push_back(std::move(gather));
    } else if (name == "demolish") {
        batch.push_back(cmd::DemolishAt{0, point(args)});
    } else if (name == "hopper_board" || name == "hopper_launch" || name == "hopper_unload") {
        auto parsed = connector::parse_lonlat_args(name, args);
        if (auto* c = std::get_if<Command>(&parsed)) {
            batch.push_back(std::move(*c));
        } else if (auto* refusal = std::get_if<connector::Refusal>(&parsed)) {
            log.warn("LLM: отклонён инструмент {}: {}", name, refusal->text);
        }
    } else {
        log.warn("LLM: неизвестный инструмент «{}»", log_excerpt(name));
    }
}

}  // namespace vesk::llm_link
