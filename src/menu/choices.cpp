/*
 * The pairs keep the input's order; duplicates of `current` are all marked, and a `current` absent
 * from the list is not added.
 */
#include "menu/choices.h"

namespace vesk::menu {

std::vector<std::pair<std::string, bool>> choices_with_current(std::span<const std::string> choices,
                                                               const std::optional<std::string>& current) {
    std::vector<std::pair<std::string, bool>> out;
    out.reserve(choices.size());
    for (const std::string& c : choices) out.emplace_back(c, current && *current == c);
    return out;
}

}  // namespace vesk::menu
