// Workshop one-shots: gate opening, metal loading and regolith unloading. Each is a filtered
// noise bed under a tone with short beeps on top, normalised to its own peak.
#include <algorithm>
#include <cmath>

#include "audio/noise.h"
#include "audio/synth.h"
#include "audio/synth_math.h"

namespace vesk::audio {

using namespace synth;

// Builds three longer one-shots in the same three stages. A loop first mixes filtered noise with a
// tone of moving pitch under a fade-in and fade-out, then short beeps are overlaid at fixed sample
// offsets, and last the whole buffer is scaled to its peak. The beeps come after the fades so they
// keep their own level, and before the scaling so the peak covers them too. Filter and phase state
// runs through each loop, so samples must be made in order.
std::vector<float> synth_gate_open() {
    std::vector<float> out(18081);
    Noise noise{0x6A7E5E1200000011ULL};
    const float a = 0.979075789f;
    const float b = 0.299660206f;
    float h = 0.0f, x_prev = 0.0f, l = 0.0f;
    float p1 = 0.0f, p2 = 0.0f;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = time_of(i);
        const float attack = std::min(t / 0.045f, 1.0f);
        // The pitch climbs from 78 to 150 Hz and gets there at 0.82 * 0.76, about 0.62 s, then
        // holds.
        const float glide = std::min((t / 0.82f) / 0.76f, 1.0f);
        const float f = 78.0f + 72.0f * smoothstep(glide);
        p1 += f / RATE;
        p2 += 2.07f * f / RATE;
        const float tone = (0.56f + 0.44f * std::fabs(sin_cycles(18.5f * t))) *
                           (0.74f * sin_cycles(p1) + 0.26f * sin_cycles(p2)) * 0.39f;

        const float x1 = noise.next();
        h = a * (h + x1 - x_prev);
        const float l1 = l + b * (h - l);

        // A hiss burst late in the opening runs a second noise draw through the same filters.
        float burst = 0.0f;
        if (t >= 0.57f && t <= 0.75f) {
            const float s = clampf((t - 0.57f) / 0.18f, 0.0f, 1.0f);
            const float x2 = noise.next();
            // x1 was the last input filtered, so it takes the place of x_prev for this extra step.
            h = a * (h + x2 - x1);
            const float l2 = l1 + b * (h - l1);
            // Rises over the first fifth of the 0.18 s window, then falls in a straight line to
            // zero.
            burst = smoothstep(clampf(5.0f * s, 0.0f, 1.0f)) * (1.0f - s) * l2 * 0.46f;
            // Both branches must leave the last filtered input and output behind, or the next
            // sample would start with a jump.
            x_prev = x2;
            l = l2;
        } else {
            x_prev = x1;
            l = l1;
        }

        // Full until 0.69 s, then down to zero at 0.82 s, the end of the buffer.
        const float release = clampf((0.82f - t) / 0.13f, 0.0f, 1.0f);
        out[i] = (0.28f * l1 + tone + burst) * smoothstep(release) * smoothstep(attack);
    }

    struct Chime { std::size_t offset; float freq; float amp; };
    // Offsets are 0.31 s and 0.72 s. The second chime ends at about 0.805 s, just inside the
    // buffer.
    for (const Chime c : {Chime{6835, 420.0f, 0.38f}, Chime{15876, 255.0f, 0.72f}}) {
        overlay(out, c.offset, 0.085f, [&](float tau) {
            return c.amp * std::exp(-46.0f * tau) *
                   (sin_cycles(c.freq * tau) + 0.42f * sin_cycles(1.73f * c.freq * tau));
        });
    }
    normalise_peak(out, 0.78f);
    return out;
}

std::vector<float> synth_metal_load() {
    std::vector<float> out(28664);
    Noise noise{0x10AD5E1200000012ULL};
    HighPass hp{0.951211154f};
    const float b = 0.4503088f;
    float l = 0.0f;
    float p = 0.0f;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = time_of(i);
        const float c = std::min(t / 1.3f, 1.0f);
        // The climb takes the whole 1.3 s, from 128 to 170 Hz.
        p += (128.0f + 42.0f * smoothstep(c)) / RATE;
        const float tone = (sin_cycles(p) + 0.24f * sin_cycles(3.0f * p)) *
                           (0.66f + 0.34f * std::fabs(sin_cycles(11.0f * t))) * 0.24f;
        hp.step(noise.next());
        l = l + b * (hp.h - l);
        // Fades in over 55 ms and out from 1.14 s to 1.3 s, so the bed starts and ends silent.
        const float env = smoothstep(std::min(t / 0.055f, 1.0f)) *
                          smoothstep(clampf((1.3f - t) / 0.16f, 0.0f, 1.0f));
        out[i] = (0.22f * l + tone) * env;
    }

    struct Beep { std::size_t offset; float freq; float amp; };
    // Beeps at 0.2, 0.53, 0.86 and 1.12 s; the last is the lowest and loudest.
    for (const Beep e : {Beep{4410, 690.0f, 0.5f}, Beep{11686, 610.0f, 0.46f},
                         Beep{18963, 545.0f, 0.44f}, Beep{24696, 330.0f, 0.68f}}) {
        overlay(out, e.offset, 0.075f, [&](float tau) {
            // The 2.5 ms rise, about 55 samples, softens the start of the beep.
            return e.amp * smoothstep(std::min(tau / 0.0025f, 1.0f)) * std::exp(-58.0f * tau) *
                   (sin_cycles(e.freq * tau) + 0.3f * sin_cycles(2.31f * e.freq * tau));
        });
    }
    normalise_peak(out, 0.72f);
    return out;
}

std::vector<float> synth_regolith_unload() {
    std::vector<float> out(31311);
    Noise wobble_noise{0xD09A5E1200000014ULL};
    // Separate generators keep the level wobble independent of the rumble it scales.
    Noise rumble_noise{0xD09A5E1200000013ULL};
    HighPass hp{0.973643064f};
    const float b = 0.375104189f;
    float l = 0.0f;
    float wobble = 0.0f;
    float p = 0.0f;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = time_of(i);
        // Sweeps up to 81 Hz at mid-buffer and back.
        p += (72.0f + 9.0f * std::sin(3.14159274f * t / 1.42f)) / RATE;
        wobble = wobble + 0.00964158773f * (wobble_noise.next() - wobble);
        // Slow noise around 0.55 makes the flow uneven; the limits stop it from falling silent or
        // rising above 1.
        const float level = clampf(1.8f * wobble + 0.55f, 0.18f, 1.0f);
        hp.step(rumble_noise.next());
        l = l + b * (hp.h - l);
        const float env = smoothstep(std::min(t / 0.075f, 1.0f)) *
                          smoothstep(clampf((1.42f - t) / 0.22f, 0.0f, 1.0f));
        out[i] = (0.58f * level * l +
                  0.12f * sin_cycles(p) * (0.62f + 0.38f * sin_cycles(7.0f * t))) *
                 env;
    }

    struct Beep { std::size_t offset; float freq; float amp; };
    // Beeps fall in pitch and level at 0.28, 0.64 and 1.02 s. The last is over by 1.13 s, before
    // the bed starts to fade at 1.2 s.
    for (const Beep e : {Beep{6174, 170.0f, 0.3f}, Beep{14112, 145.0f, 0.25f},
                         Beep{22491, 125.0f, 0.22f}}) {
        overlay(out, e.offset, 0.11f, [&](float tau) {
            return e.amp * smoothstep(std::min(tau / 0.006f, 1.0f)) * std::exp(-34.0f * tau) *
                   sin_cycles(e.freq * tau);
        });
    }
    normalise_peak(out, 0.68f);
    return out;
}

}  // namespace vesk::audio
