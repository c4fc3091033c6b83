#pragma once
// The nine function tools offered to a language model and the translation of one tool call
// into commands. Everything produced is side-neutral (faction 0); the receiver makes it the
// side's own (llm_link/receive.h).

#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "command/command.h"

namespace vesk::llm_link {

// The tool definitions sent with every chat request, in their fixed order.
nlohmann::json build_llm_tools();

// Appends the commands of one tool call to `batch`; unknown names and refused hopper
// arguments only warn, an unknown building kind does nothing.
void execute_tool_call(std::vector<Command>& batch, std::string_view name, const nlohmann::json& args);

}  // namespace vesk::llm_link
