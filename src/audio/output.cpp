/*
 * Opens the default SDL audio device and feeds it from a mixer. The game thread leaves voices in a
 * locked queue. SDL's callback moves them into the mixer before each block, so mixing itself runs
 * without the lock.
 */
#include "audio/output.h"

#include <SDL.h>

#include <algorithm>
#include <span>

namespace vesk::audio {

Result<std::unique_ptr<AudioOutput>> AudioOutput::open_default() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return failf("audio subsystem: {}", SDL_GetError());
    }
    // Made before the device because its address becomes the callback's userdata, so the object
    // must stay where it is on the heap.
    std::unique_ptr<AudioOutput> out(new AudioOutput());

    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;  // SDL converts if the device wants another format
    want.channels = 2;
    want.samples = 1024;
    want.callback = &AudioOutput::fill;
    want.userdata = out.get();
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(
        nullptr, 0, &want, &have,
        SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE |
            SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (device == 0) {
        auto error = failf("default output device: {}", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        // device_ is still 0 here, so the destructor skips its own cleanup and the subsystem is
        // quit once.
        return error;
    }
    out->device_ = device;
    out->channels_ = have.channels;
    out->rate_ = static_cast<std::uint32_t>(have.freq);
    out->mixer_.channels = have.channels;
    out->mixer_.rate = out->rate_;
    // SDL opens devices paused, so the callback cannot run until the mixer has its channel count
    // and rate.
    SDL_PauseAudioDevice(device, 0);
    return out;
}

AudioOutput::~AudioOutput() {
    if (device_ != 0) {
        // Must come before the members are destroyed, since the callback uses the mixer and the
        // queue.
        SDL_CloseAudioDevice(device_);  // joins the output thread
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void AudioOutput::add(Voice voice) {
    {
        std::lock_guard lock(pending_mutex_);
        pending_.push_back(std::move(voice));
    }
    voices_added_.fetch_add(1);
}

void AudioOutput::fill(void* self, std::uint8_t* stream, int bytes) {
    auto& out = *static_cast<AudioOutput*>(self);
    {
        std::lock_guard lock(out.pending_mutex_);
        for (Voice& v : out.pending_) out.mixer_.voices.push_back(std::move(v));
        out.pending_.clear();
    }
    const std::size_t count = static_cast<std::size_t>(bytes < 0 ? 0 : bytes) / sizeof(float);
    mix(out.mixer_, std::span<float>(reinterpret_cast<float*>(stream), count));
    // Samples become frames: 8192 bytes are 2048 floats, or 1024 stereo frames.
    out.frames_mixed_.fetch_add(count / std::max<std::size_t>(out.mixer_.channels, 1));
}

}  // namespace vesk::audio
