// Short effects: laser shot, construction tick and footstep.
#include <algorithm>
#include <cmath>

#include "audio/noise.h"
#include "audio/synth.h"
#include "audio/synth_math.h"

namespace vesk::audio {

using namespace synth;

// Builds three short effects sample by sample from decaying sines, saw partials and filtered
// noise. Where pitch glides, the phase is summed step by step, because multiplying the current
// frequency by time would bend the pitch wrongly. Fixed seeds and locally held filter state make
// repeated calls give equal buffers.
std::vector<float> synth_laser_shot() {
    std::vector<float> out(1984);
    Noise noise{0xB1A57E1200000001ULL};
    float p = 0.0f;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = time_of(i);
        // Falls from 1800 Hz to 400 Hz over the buffer.
        const float f = 1800.0f * std::pow(0.22222222f, t / 0.09f);
        p += f / RATE;
        const float tone = 0.85f * sin_cycles(p);
        const float hiss = 0.15f * noise.next();
        out[i] = std::exp(-26.0f * t) * (tone + hiss);
    }
    return out;
}

std::vector<float> synth_build_tick() {
    std::vector<float> out(3087);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = time_of(i);
        float s = 0.0f;
        // 320 Hz for 0.05 s is 16 whole cycles, so the knock is cut at a zero crossing; the second
        // one ends after 14.
        if (t <= 0.05f) s += 0.75f * sin_cycles(320.0f * t) * std::exp(-60.0f * t);
        // Second knock 65 ms later.
        const float u = t - 0.065f;
        // Without the lower bound a negative u would make the exponential grow above 1 before the
        // knock starts.
        if (u >= 0.0f && u <= 0.05f) s += 0.65f * sin_cycles(280.0f * u) * std::exp(-60.0f * u);
        s += 0.18f * sin_cycles(90.0f * t) * (0.5f * std::exp(-8.0f * t) + 0.12f);
        out[i] = s;
    }
    return out;
}

namespace {

// Zero outside (0, 1) and for NaN, which also keeps pow from seeing a negative base. The top,
// about 0.59, lies near v = 0.39.
float bump(float v) {
    if (!(v > 0.0f && v < 1.0f)) return 0.0f;
    return 6.5f * std::pow(v, 1.4f) * std::pow(1.0f - v, 2.2f);
}

}  // namespace

std::vector<float> synth_footstep() {
    // 1323 tone samples plus 5071 crunch samples fill the 6394 of the buffer exactly; change these
    // lengths together.
    constexpr std::size_t ONSET = 1323;  // 0.06 s of tone before the crunch
    std::vector<float> out(6394, 0.0f);

    float p1 = 0.0f, p2 = 0.0f, p3 = 0.0f;
    for (std::size_t i = 0; i < ONSET; ++i) {
        const float t = time_of(i);
        const float a = t / 0.06f;
        const float f = 150.0f + 40.0f * a;
        p1 += f / RATE;
        p2 += 2.0f * f / RATE;
        p3 += 3.0f * f / RATE;
        out[i] = 0.36f * saw3(p1, p2, p3) * (0.5f + 0.5f * sin_cycles(55.0f * t)) *
                 smoothstep(std::min(a, 1.0f));
    }

    std::vector<float> crunch(5071);
    Noise grit{0x57E9401C00000002ULL};
    // A generator of its own, so drawing the wobble does not shift the grit sequence.
    Noise wobble{0x57E9401C00000005ULL};
    HighPass hp{0.977711976f};
    float l = 0.0f;
    float m = 0.0f;
    for (std::size_t k = 0; k < crunch.size(); ++k) {
        const float u = time_of(k) / 0.229977325f;
        hp.step(grit.next());
        l = l + 0.328963935f * (hp.h - l);
        // The second, weaker bump runs from u = 0.42 to about 0.87, giving the step a heel and toe
        // shape.
        const float shape = bump(u) + 0.45f * bump(2.2f * (u - 0.42f));
        const float y = wobble.next();
        m = m + 0.00681549311f * ((2.0f * y - 1.0f) - m);
        const float level = clampf(2.28f * m + 0.62f, 0.25f, 1.0f);
        crunch[k] = level * shape * l;
    }
    float peak = 0.0f;
    for (float c : crunch) peak = std::max(peak, std::fabs(c));
    // Scales the crunch alone to a peak of 0.6; the floor avoids dividing by zero if it is silent.
    const float gain = 0.6f / std::max(peak, 1e-6f);
    for (std::size_t k = 0; k < crunch.size(); ++k) out[ONSET + k] += crunch[k] * gain;

    for (float& s : out) s = clampf(s, -1.0f, 1.0f);
    return out;
}

}  // namespace vesk::audio
