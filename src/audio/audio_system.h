#pragma once
// The game's audio: the synthesised sounds, the output device (or silence when there is
// none), five endless loops steered through gain cells, and the one-shot cooldowns.
// Owned by the application state; used from the main thread only.

#include <cstdint>

#include "audio/mixer.h"
#include "audio/output.h"
#include "audio/synth.h"
#include "core/smart_ptr.h"

namespace vesk::audio {

// Plays a buffer once at gain·volume. Dropped when the output is silent (null) or the
// product is at most 0.001. The buffer is shared, not copied.
void play_sound(AudioOutput* output, const SoundBuffer& buffer, float gain, float volume);

struct AudioSystem {
    std::unique_ptr<AudioOutput> output;  // null: silent, every play request is dropped
    SoundBank sounds;

    GainCell music_gain;
    GainCell wind_gain;
    GainCell motors_gain;
    GainCell crowd_gain;
    GainCell engine_gain;

    float steps_volume = 0.0f;
    float fx_volume = 0.0f;
    float wind_current = 0.0f;
    float wind_target = 0.0f;
    float wind_volume = 0.0f;
    float motors_current = 0.0f;
    float motors_target = 0.0f;
    float crowd_current = 0.0f;
    float crowd_target = 0.0f;
    float engine_current = 0.0f;
    float engine_target = 0.0f;
    std::uint32_t walkers_near = 0;
    float debug_clock = 0.0f;

    float laser_cooldown = 0.0f;
    float step_timer = 0.0f;
    float build_cooldown = 0.0f;
    float gate_cooldown = 0.0f;
    float metal_cooldown = 0.0f;
    float regolith_cooldown = 0.0f;

    bool crowd_on = false;
    bool debug = false;

    // Volumes are the settings in percent (0..100). Never fails: without a device, or with
    // VESK_NOAUDIO set, the system is silent. The sounds are synthesised either way.
    static AudioSystem create(std::uint8_t music_vol, std::uint8_t wind_vol,
                              std::uint8_t steps_vol, std::uint8_t fx_vol);

    bool silent() const { return output == nullptr; }

    // Once per playing frame: slews the loop gains toward their targets and runs the
    // cooldowns down. dt in seconds.
    void update(float dt);

    // Workshop one-shots, each with its own cooldown.
    void play_gate_open(bool fire, float gain);
    void play_metal_load(bool fire, float gain);
    void play_regolith_unload(bool fire, float gain);

    // The settings screen's volume change (percent): music at once, wind through its slew.
    void set_volumes(std::uint8_t music_vol, std::uint8_t wind_vol, std::uint8_t steps_vol,
                     std::uint8_t fx_vol);
};

}  // namespace vesk::audio
