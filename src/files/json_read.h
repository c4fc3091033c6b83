#pragma once
// Parsing JSON that comes from outside. Nesting is limited while parsing, so no accepted
// document can make later serialisation or copying recurse deeply; a deeper document is
// refused like any other broken text. No exception escapes.

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.h"

namespace vesk::files {

// Far deeper than any file of ours nests (settings and manifests use two or three levels).
inline constexpr size_t JSON_MAX_DEPTH = 64;

// The document, or the parser's error text (or the depth refusal) as the message.
Result<nlohmann::json> parse_json(std::string_view text, size_t max_depth = JSON_MAX_DEPTH);

}  // namespace vesk::files
