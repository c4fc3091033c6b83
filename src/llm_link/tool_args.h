#pragma once
// Argument readers shared by the model's tools: ids, building kind names and the checked
// arguments of the three hopper tools. Each is a pure function of one JSON value.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "command/command.h"

namespace vesk::llm_link {

// The named argument of an object, none when the arguments are not an object or lack it.
const nlohmann::json* tool_arg(const nlohmann::json& args, const char* key);

// The elements of a JSON array that are non-negative integers, each cut to its low 32 bits,
// in array order; anything that is not an array gives the empty list.
std::vector<uint32_t> json_ids(const nlohmann::json& value);

// The kind whose exact name this is ("TessFactory"); none for any other text.
std::optional<BuildingKind> building_kind_from_name(std::string_view name);

// Unit direction of longitude and latitude in degrees.
DVec3 direction_from_lonlat(double lon_deg, double lat_deg);

// The command of "hopper_board", "hopper_launch" or "hopper_unload" with faction 0, or the
// refusal text when an argument is missing or out of range.
std::variant<Command, std::string> parse_lonlat_args(std::string_view tool, const nlohmann::json& args);

}  // namespace vesk::llm_link
