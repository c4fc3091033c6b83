#pragma once
// The world's PCG-style random generator, also used by each built-in AI commander
// with a state of its own: a 64-bit linear congruential state and an XSH-RR 32-bit output.

#include <cstdint>

namespace vesk::rng {

inline constexpr uint64_t MULTIPLIER = 0x5851f42d4c957f2dULL;
inline constexpr uint64_t INCREMENT = 0x14057b7ef767814fULL;
// Two steps at once: s · MULTIPLIER2 + INCREMENT2.
inline constexpr uint64_t MULTIPLIER2 = 0x685f98a2018fade9ULL;
inline constexpr uint64_t INCREMENT2 = 0x1a08ee1184ba6d32ULL;

// One step of the state (wrapping).
constexpr uint64_t advance(uint64_t s) { return s * MULTIPLIER + INCREMENT; }
// Two steps at once.
constexpr uint64_t advance2(uint64_t s) { return s * MULTIPLIER2 + INCREMENT2; }

// The u32 output of a state that has just been advanced: ((s >> 18) ^ s) >> 27, truncated,
// rotated right by s >> 59.
constexpr uint32_t output(uint64_t s) {
    const auto x = static_cast<uint32_t>(((s >> 18) ^ s) >> 27);
    const auto rot = static_cast<uint32_t>(s >> 59);
    return (x >> rot) | (x << ((32u - rot) & 31u));
}

// A u32 as a float in [0, 1): (u >> 8) · 2^-24.
constexpr float unit_float(uint32_t u) { return static_cast<float>(u >> 8) * 5.9604644775390625e-8f; }

// One draw: advance the state, return the output of the new state.
constexpr uint32_t next_u32(uint64_t& state) {
    state = advance(state);
    return output(state);
}

// One float draw in [0, 1).
constexpr float next_f32(uint64_t& state) { return unit_float(next_u32(state)); }

}  // namespace vesk::rng
