#pragma once
// The command line: the only option is "--shot <path>".

#include <optional>
#include <span>
#include <string>

namespace vesk::app {

// Arguments without the program name. A later "--shot" replaces an earlier one; a trailing
// "--shot" leaves no path at all. Everything else is ignored.
std::optional<std::string> shot_path_from_args(std::span<const std::string> args);

}  // namespace vesk::app
