#pragma once
// A list of choices with the current one marked, as the settings' folder list shows it.

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vesk::menu {

// Every string copied, marked current when `current` is present and equal to it byte for byte.
std::vector<std::pair<std::string, bool>> choices_with_current(std::span<const std::string> choices,
                                                               const std::optional<std::string>& current);

}  // namespace vesk::menu
