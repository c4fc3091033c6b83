#pragma once
// The sounds' noise source: a 64-bit linear congruential state with the PCG multiplier and
// increment. Each sound owns its generators and seeds them with fixed values, so every run
// produces the same buffers.

#include <cstdint>

namespace vesk::audio {

struct Noise {
    std::uint64_t state;

    // Advances the state, then maps its high 32 bits to [-1, 1).
    float next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const auto high = static_cast<float>(static_cast<std::uint32_t>(state >> 32));
        return high * 2.3283064e-10f * 2.0f - 1.0f;
    }
};

}  // namespace vesk::audio
