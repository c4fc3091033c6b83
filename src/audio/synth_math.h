#pragma once
// Shared building blocks of the sound recipes. Everything is single precision; an angle is
// TWO_PI times a phase in cycles, the phase computed first.

#include <cmath>
#include <cstddef>
#include <vector>

#include "audio/sound_buffer.h"

namespace vesk::audio::synth {

inline constexpr float TWO_PI = 6.2831855f;
inline constexpr float RATE = 22050.0f;

inline float time_of(std::size_t i) { return static_cast<float>(i) / RATE; }

inline float clampf(float x, float lo, float hi) { return x < lo ? lo : (x > hi ? hi : x); }

// x is expected already inside [0, 1].
inline float smoothstep(float x) { return x * x * (3.0f - 2.0f * x); }

inline float sin_cycles(float phase) { return std::sin(TWO_PI * phase); }

// Sawtooth of three partials with separately accumulated phases.
inline float saw3(float p1, float p2, float p3) {
    return 0.636619747f * (sin_cycles(p1) - 0.5f * sin_cycles(p2) + sin_cycles(p3) / 3.0f);
}

// One-pole high-pass: keeps the previous input beside its state.
struct HighPass {
    float a;
    float h = 0.0f;
    float x_prev = 0.0f;
    float step(float x) {
        h = a * (h + x - x_prev);
        x_prev = x;
        return h;
    }
};

// Scales the buffer so its largest |sample| becomes target, clamping to [-1, 1].
void normalise_peak(std::vector<float>& samples, float target);

// Adds term(tau) to samples[offset + j] for tau = j / 22050 while tau <= length.
template <class Term>
void overlay(std::vector<float>& samples, std::size_t offset, float length, Term term) {
    for (std::size_t j = 0; offset + j < samples.size(); ++j) {
        const float tau = time_of(j);
        if (tau > length) break;
        samples[offset + j] += term(tau);
    }
}

}  // namespace vesk::audio::synth
