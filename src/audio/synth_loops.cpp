// Endless loops: wind, music, unit motors, crowd of walkers and the hopper engine.
#include <algorithm>
#include <cmath>
#include <span>
#include <thread>

#include "audio/noise.h"
#include "audio/synth.h"
#include "audio/synth_math.h"

namespace vesk::audio {

using namespace synth;

// Calm for about 14.1 s, a gust swelling for 2.96 s and fading for 2.92 s.
float wind_gust_envelope(float t) {
    // Builds the looping sounds and assembles the whole sound bank. Loops are kept seamless by
    // choosing lengths that hold whole cycles, or by bringing the level back to its starting value
    // at the end. Oscillators and filters carry state from sample to sample and so must run in
    // order, while the music is computed from the sample index alone, which lets the bank builder
    // spread it over threads. Buffer lengths and frequencies therefore have to be changed
    // together.
    constexpr float START = 14.1167603f;
    constexpr float RISE = 2.95934463f;
    constexpr float FALL = 2.92389512f;
    if (t < START) return 0.1f;
    // 17.0761051 is START + RISE, so the two branches meet at the full level of 1.
    if (t < 17.0761051f) return 0.1f + 0.9f * smoothstep(clampf((t - START) / RISE, 0.0f, 1.0f));
    // RISE and FALL after START end at 20 s, the length of the wind buffer, so the loop restarts
    // at the same calm 0.1.
    return 0.1f + 0.9f * (1.0f - smoothstep(clampf((t - START - RISE) / FALL, 0.0f, 1.0f)));
}

namespace {

// The motor hum shared by the motors and crowd loops: a wobbling sawtooth over low noise.
struct Hum {
    // First member, so Hum{Noise{seed}} sets the generator and leaves phases and filter at zero.
    Noise noise;
    float p1 = 0.0f, p2 = 0.0f, p3 = 0.0f;
    float l = 0.0f;
    // Advances one sample; returns the sawtooth, leaves the filtered noise in l.
    float step(float t) {
        const float f = 150.0f + 20.0f * sin_cycles(8.0f * t);
        // Phases are summed because the pitch swings between 130 and 170 Hz. The swing averages
        // out over each eighth of a second, so 2 s hold about 300 whole cycles and the saw meets
        // its start.
        p1 += f / RATE;
        p2 += 2.0f * f / RATE;
        p3 += 3.0f * f / RATE;
        l = l + 0.289610624f * (noise.next() - l);
        return saw3(p1, p2, p3);
    }
};

}  // namespace

std::vector<float> synth_wind() {
    std::vector<float> out(441000);
    Noise layers{0x076F218E896976EDULL};
    Noise hiss_noise{0x1D3A2B7F00000004ULL};
    float w2 = 0.0f, w4 = 0.0f, w8 = 0.0f, w16 = 0.0f, w32 = 0.0f;
    float body = 0.0f;
    float hiss = 0.0f;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = time_of(i);
        const float e = wind_gust_envelope(t);
        // Octaves of held noise: slower layers are redrawn less often.
        const float w1 = layers.next();
        // At i = 0 all the layers draw, so none starts unset. They share one generator, which
        // makes the order of these lines part of the sound: 32 samples use 63 draws.
        if (i % 2 == 0) w2 = layers.next();
        if (i % 4 == 0) w4 = layers.next();
        if (i % 8 == 0) w8 = layers.next();
        if (i % 16 == 0) w16 = layers.next();
        if (i % 32 == 0) w32 = layers.next();
        const float avg = (w1 + w2 + w4 + w8 + w16 + w32) / 6.0f;
        body = body + 0.0553967953f * (avg - body);
        hiss = hiss + 0.347815394f * (hiss_noise.next() - hiss);
        // The hiss belongs to the gust alone: at the calm level 0.1 its factor is 0, at the peak
        // 0.3. The body rises from 0.13 to 1.3 over the same range.
        out[i] = clampf(1.3f * e * body + 0.3f * std::max((e - 0.1f) / 0.9f, 0.0f) * hiss,
                        -1.0f, 1.0f);
    }
    return out;
}

// Phases come straight from t instead of a running sum, so any range can be filled without the
// samples before it.
void synth_music_range(std::span<float> out, std::size_t first) {
    struct Chord { float f1; float f2; };
    constexpr Chord CHORDS[4] = {{110.0f, 164.813995f},
                                  {87.3069992f, 130.813004f},
                                  {65.4059982f, 97.9990005f},
                                  {97.9990005f, 146.832001f}};
    for (std::size_t k = 0; k < out.size(); ++k) {
        const float t = time_of(first + k);
        // Picks one of four 12 s chords: t = 30 gives segment 2 and u = 6, where the fade is full.
        // The cap keeps the index inside the table from 48 s on.
        const auto segment = static_cast<std::size_t>(std::min(std::floor(t / 12.0f), 3.0f));
        const float u = std::fmod(t, 12.0f);
        float fade = 1.0f;
        // Each chord starts and ends at silence, which hides the jump in frequency between chords
        // and the seam where the loop repeats. At u = 11 the fade is smoothstep(1/3), about 0.26.
        if (u < 3.0f) fade = smoothstep(u / 3.0f);
        else if (u > 9.0f) fade = smoothstep(std::max((12.0f - u) / 3.0f, 0.0f));
        const float f1 = CHORDS[segment].f1;
        const float f2 = CHORDS[segment].f2;
        // The weights add up to 0.98, so the sum stays within [-1, 1] without a clamp.
        out[k] = fade * (0.44f * sin_cycles(f1 * t) + 0.28f * sin_cycles(f2 * t) +
                         0.16f * sin_cycles(2.0f * f1 * t) + 0.1f * sin_cycles(2.0f * f2 * t));
    }
}

std::vector<float> synth_music() {
    std::vector<float> out(MUSIC_SAMPLES);
    synth_music_range(out, 0);
    return out;
}

std::vector<float> synth_motors() {
    std::vector<float> out(44100);
    Hum hum{Noise{0x6D070E0500000006ULL}};
    for (std::size_t i = 0; i < out.size(); ++i) {
        // A statement of its own because step() also updates hum.l, and C++ leaves open which
        // operand of a sum is evaluated first.
        const float saw = hum.step(time_of(i));
        out[i] = clampf(0.1f * hum.l + 0.45f * saw, -1.0f, 1.0f);
    }
    return out;
}

std::vector<float> synth_crowd() {
    constexpr std::size_t LENGTH = 88200;
    std::vector<float> out(LENGTH);
    Hum hum{Noise{0x6D070E0500000007ULL}};
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float saw = hum.step(time_of(i));
        out[i] = 0.08f * hum.l + 0.28f * saw;
    }

    // Fifty footstep grains at random places, pitches and loudness.
    Noise grains{0x9C4E2A1100000008ULL};
    for (std::uint64_t g = 0; g < 50; ++g) {
        const float r0 = grains.next();
        const float r1 = grains.next();
        const float r2 = grains.next();
        // Starts lie in the first 3.83125 s. The longest grain, at k = 0.8, lasts 0.11875 s, so
        // grains finish by 3.95 s and none is cut at the 4 s loop point.
        const auto start = static_cast<std::size_t>((r0 + 1.0f) * 0.5f * 3.83125f * RATE);
        // From 0.8 to 1.2; it raises both filter cutoffs and shortens the grain by the same
        // factor.
        const float k = 1.0f + 0.2f * r1;
        const float q = 0.6f + 0.4f * (r2 + 1.0f) * 0.5f;
        const auto length = static_cast<std::size_t>(0.095f / k * RATE);
        // Low-pass coefficient for a cutoff of 350 Hz times k, about 0.095 at k = 1. The high-pass
        // below sits at 80 Hz times k, with 4.53514731e-5 being one sample period in seconds.
        const float c = 1.0f - std::exp(-(TWO_PI * 350.0f * k) / RATE);
        const float rc = 1.0f / (TWO_PI * 80.0f * k);
        HighPass hp{rc / (rc + 4.53514731e-5f)};
        float l = 0.0f;
        // Seeded from the grain number, so a grain's noise does not depend on the length of the
        // earlier ones. The unsigned product may wrap.
        Noise grit{(g * 0x9E3779B97F4A7C15ULL) ^ 0xA000000000000000ULL};
        for (std::size_t j = 0; j < length && start + j < LENGTH; ++j) {
            // Time stretched by k, so short and long grains alike decay to about 2% at their end.
            const float tau = time_of(j) * k;
            hp.step(grit.next());
            l = l + c * (hp.h - l);
            out[start + j] += std::exp(-42.0f * tau) *
                              smoothstep(clampf(tau / 0.005f, 0.0f, 1.0f)) * l * q * 0.6f;
        }
    }
    // Clamped last, since grains can overlap and add to the hum.
    for (float& s : out) s = clampf(s, -1.0f, 1.0f);
    return out;
}

std::vector<float> synth_hopper_engine() {
    std::vector<float> out(44100);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = time_of(i);
        // The angular speeds are whole frequencies in hertz: 47, 94, 141, 113 and 211 here, 431 to
        // 1237 in the whine, and 3 for the throb. Each completes whole cycles in 2 s, so the loop
        // closes; a new partial must do the same.
        const float tonal = 0.34f * std::sin(295.309723f * t) + 0.15f * std::sin(590.619446f * t) +
                            0.08f * std::sin(885.929138f * t) + 0.12f * std::sin(709.999939f * t) +
                            0.07f * std::sin(1325.7522f * t);
        const float whine = 0.055f * std::cos(2708.05298f * t) + 0.045f * std::cos(4253.7168f * t) +
                            0.035f * std::cos(5774.24756f * t) + 0.025f * std::cos(7772.30029f * t);
        out[i] = clampf((0.82f + 0.18f * std::sin(18.849556f * t)) * tonal + whine, -1.0f, 1.0f);
    }
    return out;
}

SoundBank synthesise_all() {
    // The music is the bulk of the work and each of its samples stands alone: split it over
    // a few threads while this one builds the rest. The result does not depend on the split.
    std::vector<float> music(MUSIC_SAMPLES);
    constexpr std::size_t PARTS = 4;
    // Rounded up so that no tail is left over; here it is 264600 samples a part.
    const std::size_t part = (music.size() + PARTS - 1) / PARTS;
    // Declared after music, so if a recipe below throws, the threads are joined before the buffer
    // they write to is freed.
    std::vector<std::jthread> workers;
    for (std::size_t first = 0; first < music.size(); first += part) {
        const std::size_t count = std::min(part, music.size() - first);
        // first and count are captured by value because the loop moves on while the thread runs.
        // The ranges do not overlap, so the shared buffer needs no lock.
        workers.emplace_back([&music, first, count] {
            synth_music_range(std::span<float>(music).subspan(first, count), first);
        });
    }
    SoundBank bank{
        .laser_shot = SoundBuffer::from(synth_laser_shot()),
        .build_tick = SoundBuffer::from(synth_build_tick()),
        .gate_open = SoundBuffer::from(synth_gate_open()),
        .metal_load = SoundBuffer::from(synth_metal_load()),
        .regolith_unload = SoundBuffer::from(synth_regolith_unload()),
        .footstep = SoundBuffer::from(synth_footstep()),
        .wind = SoundBuffer::from(synth_wind()),
        .music = {},
        .motors = SoundBuffer::from(synth_motors()),
        .crowd = SoundBuffer::from(synth_crowd()),
        .hopper_engine = SoundBuffer::from(synth_hopper_engine()),
    };
    // Has to precede the move: until the join, workers may still be writing through music.
    workers.clear();  // joins
    bank.music = SoundBuffer::from(std::move(music));
    return bank;
}

}  // namespace vesk::audio
