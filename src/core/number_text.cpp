#include "core/number_text.h"

#include <cmath>
#include <charconv>
#include <cstdlib>
#include <string>

#include "core/env.h"

namespace vesk::number_text {
namespace {

template <class F>
std::optional<F> parse_float(std::string_view s) {
    // from_chars takes a leading '-' but not '+'; a '+' may not precede a '-'.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && s.front() == '-') return std::nullopt;
    }
    if (s.empty()) return std::nullopt;
    F v{};
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Out-of-range values become infinities, as the standard float parsers do.
    if (ec == std::errc::result_out_of_range && end == s.data() + s.size()) {
        bool negative = s.front() == '-';
        // Tiny values underflow to zero, big ones overflow.
        std::string text(s);
        double probe = std::strtod(text.c_str(), nullptr);
        return static_cast<F>(negative ? -std::abs(probe) : std::abs(probe));
    }
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

}  // namespace

std::optional<double> parse_f64(std::string_view s) { return parse_float<double>(s); }
std::optional<float> parse_f32(std::string_view s) { return parse_float<float>(s); }

std::optional<double> env_f64(std::string_view name) {
    auto v = env::get(name);
    if (!v) return std::nullopt;
    return parse_f64(*v);
}

std::optional<float> env_f32(std::string_view name) {
    auto v = env::get(name);
    if (!v) return std::nullopt;
    return parse_f32(*v);
}

}  // namespace vesk::number_text
