#pragma once
// Numeric helpers with the exact semantics the game rules rely on.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <string>

namespace vesk {

// Float-to-integer cast that saturates at the target's range, truncates toward zero and
// maps NaN to 0 (never undefined behaviour).
template <std::integral I, std::floating_point F>
constexpr I sat_cast(F v) {
    if (std::isnan(v)) return 0;
    constexpr auto lo = std::numeric_limits<I>::min();
    constexpr auto hi = std::numeric_limits<I>::max();
    if (v <= static_cast<F>(lo)) return lo;
    // static_cast<F>(hi) can round up past hi (2^63 for i64); compare with >= then.
    if (v >= static_cast<F>(hi)) return hi;
    return static_cast<I>(v);
}

// Minimum and maximum that ignore a NaN operand (NaN only when both are NaN).
template <std::floating_point F>
constexpr F nmin(F a, F b) { return std::fmin(a, b); }
template <std::floating_point F>
constexpr F nmax(F a, F b) { return std::fmax(a, b); }

// Clamp that passes NaN through unchanged; lo <= hi is required.
template <std::floating_point F>
constexpr F clampf(F v, F lo, F hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

// Saturating unsigned arithmetic for counters that must never wrap.
template <std::unsigned_integral U>
constexpr U sat_add(U a, U b) {
    U r = a + b;
    return r < a ? std::numeric_limits<U>::max() : r;
}
template <std::unsigned_integral U>
constexpr U sat_sub(U a, U b) { return a > b ? U(a - b) : U(0); }

// Shortest decimal text that reads back as the same value, never with an exponent:
// 250.0 -> "250", 0.1 -> "0.1", 1e20 -> "100000000000000000000"; NaN -> "NaN", inf -> "inf".
std::string shortest(double v);
std::string shortest(float v);

}  // namespace vesk
