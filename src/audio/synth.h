#pragma once
// Recipes of every game sound. Each function is pure: the same samples on every call.

#include <cstddef>
#include <span>
#include <vector>

#include "audio/sound_buffer.h"

namespace vesk::audio {

// One-shots.
std::vector<float> synth_laser_shot();
std::vector<float> synth_build_tick();
std::vector<float> synth_footstep();
std::vector<float> synth_gate_open();
std::vector<float> synth_metal_load();
std::vector<float> synth_regolith_unload();

// Loops: each ends where it began closely enough to repeat end to end.
std::vector<float> synth_wind();
std::vector<float> synth_music();
inline constexpr std::size_t MUSIC_SAMPLES = 1058400;  // 48 s
// Music samples first .. first + out.size() - 1; each sample depends on its index only.
void synth_music_range(std::span<float> out, std::size_t first);
std::vector<float> synth_motors();
std::vector<float> synth_crowd();
std::vector<float> synth_hopper_engine();

// The wind's gust envelope at time t: calm at 0.1, then a swell to 1 and back near the end.
float wind_gust_envelope(float t);

// The eleven buffers in the order the audio system stores them.
struct SoundBank {
    SoundBuffer laser_shot;
    SoundBuffer build_tick;
    SoundBuffer gate_open;
    SoundBuffer metal_load;
    SoundBuffer regolith_unload;
    SoundBuffer footstep;
    SoundBuffer wind;
    SoundBuffer music;
    SoundBuffer motors;
    SoundBuffer crowd;
    SoundBuffer hopper_engine;
};

SoundBank synthesise_all();

}  // namespace vesk::audio
