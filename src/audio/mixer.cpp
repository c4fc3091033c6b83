/*
 * Creates voices and sums them into the output block, stepping through each buffer at the ratio of
 * the source rate to the device rate. A voice keeps its position between calls to mix, so
 * consecutive blocks join without a gap. Whether loop_gain is set decides if a voice wraps around
 * or ends and is removed.
 */
#include "audio/mixer.h"

#include <algorithm>
#include <cmath>

#include "audio/synth_math.h"
#include "core/numeric.h"

namespace vesk::audio {

GainCell make_gain_cell(float value) { return std::make_shared<std::atomic<float>>(value); }

Voice one_shot(SoundBuffer buffer, float gain) {
    return Voice{.buffer = std::move(buffer), .fixed_gain = gain, .loop_gain = {}};
}

Voice gained_loop(SoundBuffer buffer, GainCell gain) {
    return Voice{.buffer = std::move(buffer), .loop_gain = std::move(gain)};
}

Result<void> try_seek(Voice& voice, double seconds) {
    if (voice.looped()) return fail("seek not supported by source type Gained");
    // NaN or negative times go to the start, times past the end to the end.
    voice.index = std::min(sat_cast<std::size_t>(seconds * SAMPLE_RATE), voice.buffer.size());
    voice.rem = 0;
    return {};
}

void mix(Mixer& mixer, std::span<float> out) {
    std::fill(out.begin(), out.end(), 0.0f);
    // At least one channel and a rate of at least 1 keep the divisions below from dividing by
    // zero.
    const std::size_t channels = std::max<std::size_t>(mixer.channels, 1);
    const std::size_t frames = out.size() / channels;
    const std::uint32_t rate = std::max<std::uint32_t>(mixer.rate, 1);

    for (Voice& v : mixer.voices) {
        // The wrap below takes a remainder by the buffer size, so it must not be zero.
        if (v.buffer.size() == 0) continue;
        const auto& data = *v.buffer.samples;
        const std::size_t n = data.size();
        for (std::size_t f = 0; f < frames; ++f) {
            if (v.index >= n) {
                if (!v.looped()) break;
                v.index %= n;
            }
            float value = data[v.index];
            if (v.rem != 0) {
                float next = 0.0f;  // a one-shot fades to silence past its last sample
                // A loop blends its last sample into its first, which avoids a jump at the seam.
                if (v.index + 1 < n) next = data[v.index + 1];
                else if (v.looped()) next = data[0];
                const float frac = static_cast<float>(v.rem) / static_cast<float>(rate);
                value += (next - value) * frac;
            }
            const float gain =
                v.looped() ? v.loop_gain->load(std::memory_order_relaxed) : v.fixed_gain;
            const float s = value * gain;
            for (std::size_t c = 0; c < channels; ++c) out[f * channels + c] += s;

            // Advance by 22050 / rate source samples, kept as an exact fraction.
            v.rem += SAMPLE_RATE;
            // At 48000 Hz rem goes 22050, 44100, 66150; the third step moves index by 1 and leaves
            // 18150. The division must come before the remainder.
            v.index += v.rem / rate;
            v.rem %= rate;
        }
        if (v.looped() && v.index >= n) v.index %= n;
    }

    // Done after the loop, since erasing would invalidate the references it walks over.
    std::erase_if(mixer.voices, [](const Voice& v) {
        return !v.looped() && v.index >= v.buffer.size();
    });
    for (float& s : out) s = std::isnan(s) ? 0.0f : synth::clampf(s, -1.0f, 1.0f);
}

}  // namespace vesk::audio
