#pragma once
// Hand-made building models, models/<name>.json in the assets folder. The file is outside input:
// its structure and limits are checked before anything is built from it, and a refused or
// missing model never stops the game (the caller falls back to the procedural mesh).

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "mesh/mesh.h"

namespace vesk::mesh_import {

// Most vertices a model may carry.
inline constexpr size_t VERTEX_BUDGET = 20000;

struct ModelPort {
    std::string name;
    std::array<float, 3> pos;
    std::array<float, 3> dir;
};

// Reads models/<name>.json from the assets folders and imports it; none when the file is
// missing or unreadable (silently) or refused (with a warning).
std::optional<Mesh> load_model_json(std::string_view name);

// The import itself over the file's bytes; logs as load_model_json does.
std::optional<Mesh> model_from_bytes(std::string_view name, std::string_view bytes);

// One entry of "ports": a string name and pos/dir arrays whose first three elements are numbers.
std::optional<ModelPort> read_ports(const nlohmann::json& value);

}  // namespace vesk::mesh_import
