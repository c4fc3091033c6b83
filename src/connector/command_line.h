#pragma once
// The CONNECT/1 command line (module to game): {"commands":[{"op":...},...]}. Parsing never
// fails: a bad element costs only itself and a warning (target vesk::connector), a broken line
// costs the line. The id, kind and coordinate readers are shared with the model commanders and
// the match payload decoder.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "command/command.h"

namespace vesk::connector {

std::vector<Command> parse_commands(std::string_view line);

// A refusal of a hopper operation's arguments (Russian, for the warning).
struct Refusal {
    std::string text;
};
// The name was none of the three hopper operations.
struct NotHopperOp {};
using HopperArgs = std::variant<Command, Refusal, NotHopperOp>;
HopperArgs parse_lonlat_args(std::string_view op, const nlohmann::json& args);

// The eight kinds a commander may build by name; the propellant chain is not among them.
std::optional<BuildingKind> building_kind_from_name(std::string_view name);
// All eleven kind names (match payloads carry every kind).
std::optional<BuildingKind> any_building_kind_from_name(std::string_view name);

// The non-negative integer elements of an array, low 32 bits each; everything else skipped.
std::vector<uint32_t> json_ids(const nlohmann::json& array);

// A JSON number as f64 (integer or float), none otherwise.
std::optional<double> json_number(const nlohmann::json& v);

}  // namespace vesk::connector
