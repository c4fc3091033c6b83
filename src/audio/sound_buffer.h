#pragma once
// A synthesised sound: mono f32 samples at 22050 Hz, immutable once built and shared by
// every copy that plays it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/smart_ptr.h"

namespace vesk::audio {

inline constexpr std::uint32_t SAMPLE_RATE = 22050;

struct SoundBuffer {
    std::shared_ptr<const std::vector<float>> samples;

    static SoundBuffer from(std::vector<float> data) {
        return SoundBuffer{std::make_shared<const std::vector<float>>(std::move(data))};
    }
    std::size_t size() const { return samples ? samples->size() : 0; }
    double duration_seconds() const { return static_cast<double>(size()) / SAMPLE_RATE; }
    // Largest |sample|.
    float peak() const;
};

}  // namespace vesk::audio
