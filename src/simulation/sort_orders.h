#pragma once
// Sort orders used by other subsystems (expedition planning's is in `ai_commander/deposit_order.h`,
// where the commander may include it). Each is a "comes before" predicate for a stable sort;
// elements for which it holds in neither direction keep their relative order.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace vesk::savegame {

// Unicode default full lowercase of UTF-8 text, without language tailoring (ICU root locale):
// final sigma in context, U+0130 to "i" + U+0307. Invalid UTF-8 is returned unchanged.
std::string full_lowercase(std::string_view utf8);

// Directories first, then names compared after full lowercasing as UTF-8 bytes.
bool cmp_dirs_first_by_name(std::string_view a_name, bool a_is_dir, std::string_view b_name, bool b_is_dir);

}  // namespace vesk::savegame

namespace vesk::demo_gates {

// Reading order of UI buttons: by the integer of "y0", then of "x0" (−1 when missing or not a
// number; numbers truncated toward zero and saturated to i64).
bool cmp_by_y0_x0(const nlohmann::json& a, const nlohmann::json& b);

// The integer of member `name` of v as cmp_by_y0_x0 reads it.
int64_t json_member_int(const nlohmann::json& v, std::string_view name);

}  // namespace vesk::demo_gates
