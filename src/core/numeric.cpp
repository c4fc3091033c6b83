/*
 * Turns floating values into text through one template instantiated per type, so 0.1f gives "0.1"
 * and not the longer digits of its double value.
 */
#include "core/numeric.h"

#include <charconv>

namespace vesk {
namespace {

template <class F>
std::string shortest_impl(F v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    char buf[512];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (ec != std::errc()) return "?";
    return std::string(buf, end);
}

}  // namespace

std::string shortest(double v) { return shortest_impl(v); }
std::string shortest(float v) { return shortest_impl(v); }

}  // namespace vesk
