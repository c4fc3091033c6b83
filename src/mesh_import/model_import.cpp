/*
 * Turns a JSON model into a Mesh, or returns none when it cannot be used. load_model_json fetches
 * the bytes from the asset folders and hands them to model_from_bytes, which checks the encoding,
 * parses and lets import_document validate and convert. A fault in the document travels back as a
 * Refusal and is logged once there, whereas bytes that are not UTF-8 are turned down without a log
 * line. Ports are only counted for the log; the returned mesh does not carry them.
 */
#include "mesh_import/model_import.h"

#include <cstdint>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/env.h"
#include "core/log.h"
#include "files/file_read.h"
#include "texture/find_asset.h"

namespace vesk::mesh_import {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr uint32_t BAD_INDEX = std::numeric_limits<uint32_t>::max();
constexpr size_t FLOATS_PER_VERTEX = 13;

log::Target& logger() { return log::target("vesk::mesh_import"); }

std::string model_path(std::string_view name) { return fmt::format("models/{}.json", name); }

// A model at the vertex budget, written with full-precision decimals and pretty-printed, takes
// about 7 MiB; a file over this cap is not a model of ours.
constexpr size_t MAX_MODEL_BYTES = 16u << 20;

// The model file's bytes from the asset folders. None when no folder holds it (silently) or when
// the file there cannot be read whole (a folder, device, FIFO, too large: logged with its path).
std::optional<std::vector<uint8_t>> read_asset(std::string_view name, const std::string& relative) {
    for (const fs::path& p : texture::asset_candidates(relative)) {
        auto bytes = files::read_file(p, MAX_MODEL_BYTES);
        if (bytes) return std::move(*bytes);
        // Only a missing file moves on to the next folder. Any other fault ends the search, so a
        // broken file is reported and not hidden by a copy further down the list.
        if (bytes.error().fault == files::FileFault::Missing) continue;
        logger().warn("МОДЕЛЬ {} отвергнута ({}) — использую процедурный меш", name, bytes.error().to_string());
        break;
    }
    return std::nullopt;
}

std::optional<std::array<float, 3>> three_numbers(const json& obj, const char* key) {
    auto it = obj.find(key);
    // Longer arrays are accepted and their extra entries ignored.
    if (it == obj.end() || !it->is_array() || it->size() < 3) return std::nullopt;
    std::array<float, 3> out{};
    for (size_t i = 0; i < 3; i++) {
        if (!(*it)[i].is_number()) return std::nullopt;
        out[i] = static_cast<float>((*it)[i].get<double>());
    }
    return out;
}

struct Refusal {
    std::string reason;
};

// The checks in their fixed order; the first fault found is the reason.
std::variant<Mesh, Refusal> import_document(const json& doc, size_t& ports) {
    // Stays 0 for a document that is no object or whose version is absent, negative, fractional or
    // text, so these are refused as version 0. Past this check doc is known to be an object, which
    // the lookups below rely on.
    uint64_t version = 0;
    if (doc.is_object()) {
        auto it = doc.find("version");
        if (it != doc.end() && it->is_number_unsigned()) version = it->get<uint64_t>();
    }
    if (version != 1) return Refusal{fmt::format("неизвестная версия формата {} (жду 1)", version)};

    auto verts = doc.find("verts");
    if (verts == doc.end() || !verts->is_array()) return Refusal{"нет массива verts"};
    size_t numbers = verts->size();
    if (numbers % FLOATS_PER_VERTEX != 0) return Refusal{fmt::format("verts не кратен 13 (len {})", numbers)};
    size_t vertex_count = numbers / FLOATS_PER_VERTEX;
    // Checked before the reserve, so an oversized model costs no mesh memory. Zero vertices pass,
    // and with an empty index list the result is an empty mesh.
    if (vertex_count > VERTEX_BUDGET)
        return Refusal{fmt::format("слишком тяжёлая модель: {} вершин (бюджет {})", vertex_count, VERTEX_BUDGET)};

    Mesh mesh;
    mesh.vertices.reserve(vertex_count);
    std::array<float, FLOATS_PER_VERTEX> f{};
    for (size_t i = 0; i < numbers; i++) {
        const json& n = (*verts)[i];
        if (!n.is_number()) return Refusal{fmt::format("verts[{}]", i)};
        f[i % FLOATS_PER_VERTEX] = static_cast<float>(n.get<double>());
        // f is refilled for each vertex and flushed on its 13th number: i = 12 completes the first
        // vertex, i = 25 the second.
        if (i % FLOATS_PER_VERTEX == FLOATS_PER_VERTEX - 1)
            mesh.vertices.push_back({{f[0], f[1], f[2]}, {f[3], f[4], f[5]}, {f[6], f[7], f[8]}, {f[9], f[10], f[11], f[12]}});
    }

    auto indices = doc.find("indices");
    if (indices == doc.end() || !indices->is_array()) return Refusal{"нет массива indices"};
    if (indices->size() % 3 != 0) return Refusal{fmt::format("indices не кратен 3 (len {})", indices->size())};
    mesh.indices.reserve(indices->size());
    for (const json& n : *indices) {
        // Whatever is not a whole number in the 32-bit range, such as −3, 2.0 or a string, keeps
        // BAD_INDEX and is caught by the range check after the loop, which then names 4294967295
        // as the index.
        uint32_t index = BAD_INDEX;
        // An integer written "-0" is parsed as a signed zero; it is the non-negative 0 all the same.
        if (n.is_number_unsigned() && n.get<uint64_t>() <= BAD_INDEX) index = static_cast<uint32_t>(n.get<uint64_t>());
        else if (n.is_number_integer() && n.get<int64_t>() == 0) index = 0;
        mesh.indices.push_back(index);
    }
    for (uint32_t index : mesh.indices)
        if (index >= vertex_count) return Refusal{fmt::format("индекс {} вне {} вершин", index, vertex_count)};

    // Ports are optional: a missing list or a malformed entry lowers the count but does not refuse
    // the model.
    ports = 0;
    auto list = doc.find("ports");
    if (list != doc.end() && list->is_array())
        for (const json& p : *list)
            if (read_ports(p)) ports++;
    return mesh;
}

}  // namespace

// An entry counts only with a string name and three leading numbers in both pos and dir; other
// fields are ignored.
std::optional<ModelPort> read_ports(const json& value) {
    if (!value.is_object()) return std::nullopt;
    auto name = value.find("name");
    if (name == value.end() || !name->is_string()) return std::nullopt;
    auto pos = three_numbers(value, "pos");
    auto dir = three_numbers(value, "dir");
    if (!pos || !dir) return std::nullopt;
    return ModelPort{name->get<std::string>(), *pos, *dir};
}

std::optional<Mesh> model_from_bytes(std::string_view name, std::string_view bytes) {
    if (!env::is_valid_utf8(bytes)) return std::nullopt;
    std::variant<Mesh, Refusal> result;
    size_t ports = 0;
    try {
        json doc = json::parse(bytes);
        result = import_document(doc, ports);
    } catch (const json::exception& e) {
        result = Refusal{fmt::format("не JSON: {}", e.what())};
    }
    if (auto* refusal = std::get_if<Refusal>(&result)) {
        logger().warn("МОДЕЛЬ {} отвергнута ({}) — использую процедурный меш", name, refusal->reason);
        return std::nullopt;
    }
    Mesh& mesh = std::get<Mesh>(result);
    logger().info("МОДЕЛЬ {}: {} вершин, {} треугольников, портов {} (assets/{})", name, mesh.vertices.size(),
                  mesh.indices.size() / 3, ports, model_path(name));
    // mesh is a reference into the variant, so without the move the vertex and index arrays would
    // be copied.
    return std::move(mesh);
}

std::optional<Mesh> load_model_json(std::string_view name) {
    auto bytes = read_asset(name, model_path(name));
    if (!bytes) return std::nullopt;
    // The view borrows from bytes, which lives until the call returns.
    return model_from_bytes(name, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

}  // namespace vesk::mesh_import
