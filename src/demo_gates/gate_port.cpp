/*
 * Turns the port's variant replies into plain optionals: each helper sends its query, picks out
 * the reply kind it expects and yields nullopt, or false for a picture, on another kind. JSON
 * answers share one parser, and the tick is read out of a freshly parsed state.
 */
#include "demo_gates/gate_port.h"
#include <nlohmann/json.hpp>

namespace vesk::demo_gates {
namespace {

// With exceptions off, nlohmann marks bad text as discarded; the text "null" is valid JSON and
// still comes back as a value.
std::optional<Json> parsed(const std::string& text) {
    Json v = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (v.is_discarded()) return std::nullopt;
    return v;
}

}  // namespace

std::optional<Json> state_of(GatePort& port) {
    const Reply r = port.query(query::State{});
    if (const auto* st = std::get_if<reply::State>(&r)) return parsed(st->json);
    return std::nullopt;
}

std::optional<uint64_t> world_tick(GatePort& port) {
    const auto state = state_of(port);
    return state ? unsigned_of(field(*state, "tick")) : std::nullopt;
}

std::optional<Json> ui_list_of(GatePort& port) {
    const Reply r = port.query(query::UiList{});
    if (const auto* ui = std::get_if<reply::Ui>(&r)) return parsed(ui->json);
    return std::nullopt;
}

std::optional<reply::Camera> camera_of(GatePort& port) {
    const Reply r = port.query(query::CameraPose{});
    if (const auto* cam = std::get_if<reply::Camera>(&r)) return *cam;
    return std::nullopt;
}

bool screenshot(GatePort& port, const std::string& path) {
    const Reply r = port.query(query::Screenshot{path});
    const auto* shot = std::get_if<reply::Screenshot>(&r);
    return shot && shot->ok;
}

}  // namespace vesk::demo_gates
