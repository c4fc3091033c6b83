/*
 * Finds a buffer's largest absolute sample and rescales buffers to a chosen peak.
 */
#include "audio/synth_math.h"

#include <algorithm>

namespace vesk::audio {

float SoundBuffer::peak() const {
    float p = 0.0f;
    if (samples) {
        for (float s : *samples) p = std::max(p, std::fabs(s));
    }
    return p;
}

namespace synth {

void normalise_peak(std::vector<float>& samples, float target) {
    float peak = 0.0f;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    // The floor avoids a division by zero for silent or empty buffers.
    const float gain = target / std::max(peak, 1e-6f);
    for (float& s : samples) s = clampf(s * gain, -1.0f, 1.0f);
}

}  // namespace synth
}  // namespace vesk::audio
