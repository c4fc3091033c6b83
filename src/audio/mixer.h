#pragma once
// The software mixer: sums mono 22050 Hz voices into the device's interleaved f32 frames,
// resampling by linear interpolation and copying the mono value to every channel.
// Pure data and functions, so it is tested without a device; the output thread owns one.

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "audio/sound_buffer.h"
#include "core/result.h"
#include "core/smart_ptr.h"

namespace vesk::audio {

// A loudness written by the game thread and read by the output thread for every sample.
using GainCell = std::shared_ptr<std::atomic<float>>;
static_assert(std::atomic<float>::is_always_lock_free, "the output thread must never wait on a gain");

GainCell make_gain_cell(float value);

// One playing copy of a buffer: once at a fixed gain, or looped at the gain its cell holds.
struct Voice {
    SoundBuffer buffer;
    float fixed_gain = 1.0f;
    GainCell loop_gain;  // set: an endless loop (the "Gained" source); empty: a one-shot
    // Read position in source samples: index plus rem / device rate.
    std::size_t index = 0;
    std::uint32_t rem = 0;

    bool looped() const { return static_cast<bool>(loop_gain); }
};

Voice one_shot(SoundBuffer buffer, float gain);
Voice gained_loop(SoundBuffer buffer, GainCell gain);

// Moves a one-shot to a time within its buffer. Loops cannot seek.
Result<void> try_seek(Voice& voice, double seconds);

struct Mixer {
    std::uint16_t channels = 2;
    std::uint32_t rate = 48000;
    std::vector<Voice> voices;
};

// Fills out (frames × channels interleaved) with the sum of every voice, clamped to [-1, 1]
// since loops and one-shots together can exceed full scale. Finished one-shots are dropped.
void mix(Mixer& mixer, std::span<float> out);

}  // namespace vesk::audio
