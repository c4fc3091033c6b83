#pragma once
// The open audio device: SDL pulls interleaved f32 frames from a mixer on its own thread.
// The game thread only queues new voices; the output thread takes them in before each fill.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "audio/mixer.h"
#include "core/result.h"
#include "core/smart_ptr.h"

namespace vesk::audio {

class AudioOutput {
public:
    // Opens the default output device and starts it. Fails when there is no audio
    // subsystem or device.
    static Result<std::unique_ptr<AudioOutput>> open_default();

    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Thread-safe; the voice starts with the next block the device asks for.
    void add(Voice voice);

    std::uint16_t channels() const { return channels_; }
    std::uint32_t rate() const { return rate_; }
    std::uint64_t voices_added() const { return voices_added_.load(); }
    std::uint64_t frames_mixed() const { return frames_mixed_.load(); }

private:
    AudioOutput() = default;
    static void fill(void* self, std::uint8_t* stream, int bytes);

    std::uint32_t device_ = 0;
    std::uint16_t channels_ = 0;
    std::uint32_t rate_ = 0;
    std::mutex pending_mutex_;
    std::vector<Voice> pending_;
    Mixer mixer_;  // output thread only, once the device runs
    std::atomic<std::uint64_t> voices_added_{0};
    std::atomic<std::uint64_t> frames_mixed_{0};
};

}  // namespace vesk::audio
