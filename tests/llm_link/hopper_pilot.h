#pragma once
// A scripted model that flies the hopper as the commander's system prompt asks: a ready, empty
// hopper with boardable tessarin gets `select` of three of them and `hopper_board` at its pad;
// a ready, loaded one gets one `hopper_launch` 2° of longitude east (wrapped at 180), once the
// caller allows it; everything else waits. Used by the fake provider of whole-game runs.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vesk::test {

inline constexpr const char* WAIT_REPLY = R"({"choices":[{"message":{"role":"assistant","content":"WAIT"}}]})";
inline constexpr double PILOT_LAUNCH_EAST_DEG = 2.0;
inline constexpr size_t PILOT_CREW = 3;

// The observation of a chat request: the last user message's text (or its first text part),
// parsed; none when the body holds no readable observation.
inline std::optional<nlohmann::json> last_observation(const nlohmann::json& body) {
    if (!body.is_object() || !body.contains("messages") || !body["messages"].is_array()) return std::nullopt;
    const auto& messages = body["messages"];
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        if (!it->is_object() || it->value("role", "") != "user" || !it->contains("content")) continue;
        const auto& content = (*it)["content"];
        std::string text;
        if (content.is_string()) text = content.get<std::string>();
        else if (content.is_array() && !content.empty() && content[0].is_object()) text = content[0].value("text", "");
        auto parsed = nlohmann::json::parse(text, nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
        return parsed;
    }
    return std::nullopt;
}

// The tool calls of one turn, each [name, arguments]; empty to wait.
inline nlohmann::json pilot_calls(const nlohmann::json& obs, int side, bool launch_allowed, bool launched_before) {
    using json = nlohmann::json;
    json calls = json::array();
    if (!obs.contains("hoppers") || !obs["hoppers"].is_array()) return calls;
    const json* own = nullptr;
    for (const auto& h : obs["hoppers"])
        if (h.is_object() && h.value("faction", -1) == side) {
            own = &h;
            break;
        }
    if (own == nullptr || own->value("state", -1) != 0) return calls;
    const int passengers = own->value("passengers", 0);
    if (passengers == 0) {
        const auto& pad = (*own)["pad_idx"];
        const auto& ids = obs.contains("hopper_boardable_ids") ? obs["hopper_boardable_ids"] : json();
        if (!pad.is_number_integer() || !ids.is_array() || ids.empty()) return calls;
        json crew = json::array();
        for (size_t i = 0; i < ids.size() && i < PILOT_CREW; ++i) crew.push_back(ids[i]);
        calls.push_back(json::array({"select", {{"ids", crew}}}));
        calls.push_back(json::array({"hopper_board", {{"pad_idx", pad}}}));
        return calls;
    }
    if (!launch_allowed || launched_before) return calls;
    double lon = own->value("lon", 0.0) + PILOT_LAUNCH_EAST_DEG;
    if (lon > 180.0) lon -= 360.0;
    calls.push_back(json::array({"hopper_launch", {{"lon", lon}, {"lat", own->value("lat", 0.0)}}}));
    return calls;
}

// A chat-completions reply carrying the calls, or the waiting reply without any.
inline std::string chat_reply(const nlohmann::json& calls) {
    using json = nlohmann::json;
    if (calls.empty()) return WAIT_REPLY;
    json list = json::array();
    for (size_t i = 0; i < calls.size(); ++i)
        list.push_back({{"id", "call" + std::to_string(i)},
                        {"type", "function"},
                        {"function", {{"name", calls[i][0]}, {"arguments", calls[i][1].dump()}}}});
    return json{{"choices", {{{"message", {{"role", "assistant"}, {"content", nullptr}, {"tool_calls", list}}}}}}}.dump();
}

}  // namespace vesk::test
