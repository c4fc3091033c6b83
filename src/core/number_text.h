#pragma once
// Numbers in start-up switches: the standard decimal syntax of the type, no surrounding blanks.
// Floating values accept an optional sign, exponents, "inf" and "NaN"; none when unparsable.

#include <optional>
#include <string_view>

namespace vesk::number_text {

std::optional<double> parse_f64(std::string_view s);
std::optional<float> parse_f32(std::string_view s);

// The variable parsed as a number; none when unset, not valid text or unparsable.
std::optional<double> env_f64(std::string_view name);
std::optional<float> env_f32(std::string_view name);

}  // namespace vesk::number_text
