/*
 * Builds the sound bank, opens the output device if it can, and moves loop loudness and one-shot
 * pauses forward with time. AudioSystem::create hands the output five looping voices that share
 * their gain cells with the system, so a store to a cell changes a loop already playing. Cue code
 * sets targets, and update slews the current values toward them and publishes the results.
 * One-shots reach the output as new voices through play_sound.
 */
#include "audio/audio_system.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/stream_line.h"
#include "core/env.h"
#include "core/log.h"
#include "core/numeric.h"

namespace vesk::audio {

namespace {

// This and the next two constants are only printed in the startup line. The pauses and threshold
// that take effect are in cue_units, so a change there must be repeated here.
constexpr float STEP_CYCLE = 0.3f;
constexpr float STEP_HALF_CYCLE = 0.15f;
constexpr unsigned CROWD_THRESHOLD = 8;

double milliseconds(const SoundBuffer& b) { return static_cast<double>(b.size()) / 22050.0 * 1000.0; }

// Takes the volumes as arguments because create calls it before filling in the volume fields. The
// sounds and the output must already be in place, as both are read.
void log_startup_line(const AudioSystem& a, std::uint8_t music_vol, std::uint8_t wind_vol) {
    auto& logger = log::target("vesk::audio");
    if (!logger.should_log(log::Level::info)) return;
    const SoundBank& s = a.sounds;
    logger.info(
        "VESK_AUDIO_DBG музыка: буфер {} сэмплов, громкость {:.2f} | ветер: буфер {} сэмплов, "
        "громкость {:.2f} | шаг: буфер {} сэмплов ({:.1f} мс), пик {:.3f} | моторы: буфер {} "
        "сэмплов ({:.1f} мс), пик {:.3f} | толпа: буфер {} сэмплов ({:.1f} мс), пик {:.3f} | "
        "двигатель хоппера: буфер {} сэмплов ({:.1f} мс), пик {:.3f} | цикл шага: полный {:.3f} "
        "с, полуцикл {:.3f} с, порог толпы {} юнитов | устройство: {}",
        s.music.size(), music_vol / 100.0f, s.wind.size(), wind_vol / 100.0f,
        s.footstep.size(), milliseconds(s.footstep), s.footstep.peak(),
        s.motors.size(), milliseconds(s.motors), s.motors.peak(),
        s.crowd.size(), milliseconds(s.crowd), s.crowd.peak(),
        s.hopper_engine.size(), milliseconds(s.hopper_engine), s.hopper_engine.peak(),
        STEP_CYCLE, STEP_HALF_CYCLE, CROWD_THRESHOLD, a.silent() ? "НЕТ (no-op)" : "ОК");
}

// Moves current toward target by at most rate·dt and publishes it to the loop's cell.
void slew(float& current, float target, float rate, float dt, const GainCell& cell) {
    // At rate 1.2 and dt 0.1 s the step is 0.12, so going from 0 to 1 takes about 0.83 s. dt must
    // not be negative: clamp needs its lower bound at or below its upper one.
    const float step = rate * dt;
    current += std::clamp(target - current, -step, step);
    cell->store(current, std::memory_order_relaxed);
}

// A workshop one-shot behind its cooldown.
void play_workshop(AudioSystem& a, bool fire, float gain, float& cooldown, float pause,
                   const SoundBuffer& buffer, std::string_view what) {
    // The negated comparison also refuses a NaN gain. A refused request leaves the cooldown as it
    // was.
    if (!fire || !(gain > 0.0f) || cooldown > 0.0f) return;
    play_sound(a.output.get(), buffer, gain, a.fx_volume);
    cooldown = pause;
    if (a.debug) write_stderr_line(fmt::format("VESK_AUDIO_DBG ЦЕХ: звук {}, gain={:.2f}", what, gain));
}

}  // namespace

void play_sound(AudioOutput* output, const SoundBuffer& buffer, float gain, float volume) {
    if (output == nullptr) return;
    const float g = gain * volume;
    // Gain 0.02 at volume 0.04 gives 0.0008, so no voice is added; NaN is dropped too.
    if (!(g > 0.001f)) return;
    output->add(one_shot(buffer, g));
}

AudioSystem AudioSystem::create(std::uint8_t music_vol, std::uint8_t wind_vol,
                                std::uint8_t steps_vol, std::uint8_t fx_vol) {
    AudioSystem a;
    if (!env::flag("VESK_NOAUDIO")) {
        auto opened = AudioOutput::open_default();
        if (opened) {
            a.output = std::move(*opened);
        } else {
            log::target("vesk::audio")
                .warn("Аудио недоступно ({}) — игра идёт без звука", opened.error().to_string());
        }
    }
    a.sounds = synthesise_all();
    a.music_gain = make_gain_cell(music_vol / 100.0f);
    // Music starts at its set loudness, while these four loops start silent and fade in once they
    // get a target.
    a.wind_gain = make_gain_cell(0.0f);
    a.motors_gain = make_gain_cell(0.0f);
    a.crowd_gain = make_gain_cell(0.0f);
    a.engine_gain = make_gain_cell(0.0f);

    a.debug = env::flag("VESK_AUDIO_DBG");
    if (a.debug) log_startup_line(a, music_vol, wind_vol);

    // Must follow the synthesis and the cells, since each loop takes its buffer and cell here.
    if (a.output) {
        a.output->add(gained_loop(a.sounds.music, a.music_gain));
        a.output->add(gained_loop(a.sounds.wind, a.wind_gain));
        a.output->add(gained_loop(a.sounds.motors, a.motors_gain));
        a.output->add(gained_loop(a.sounds.crowd, a.crowd_gain));
        a.output->add(gained_loop(a.sounds.hopper_engine, a.engine_gain));
    }
    a.steps_volume = steps_vol / 100.0f;
    a.fx_volume = fx_vol / 100.0f;
    a.wind_volume = wind_vol / 100.0f;
    return a;
}

void AudioSystem::update(float dt) {
    dt = nmax(dt, 0.0f);  // a bad frame time must not jam the cooldowns or overshoot a slew
    slew(wind_current, wind_target, 1.2f, dt, wind_gain);
    // These rates are one over the time of a full 0 to 1 sweep: 0.3 s for motors, 0.35 s for the
    // crowd, 0.18 s for the engine.
    slew(motors_current, motors_target, 1.0f / 0.3f, dt, motors_gain);
    slew(crowd_current, crowd_target, 1.0f / 0.35f, dt, crowd_gain);
    slew(engine_current, engine_target, 1.0f / 0.18f, dt, engine_gain);

    laser_cooldown = std::max(laser_cooldown - dt, 0.0f);
    // These may run below zero, since the code that reads them only tests for zero or less.
    step_timer -= dt;
    build_cooldown -= dt;
    gate_cooldown -= dt;
    metal_cooldown -= dt;
    regolith_cooldown -= dt;

    if (!debug) return;
    debug_clock += dt;
    if (debug_clock < 1.0f) return;
    debug_clock = 0.0f;
    auto& logger = log::target("vesk::audio");
    if (logger.should_log(log::Level::info)) {
        logger.info(
            "VESK_AUDIO_DBG толпа: {} (юнитов рядом {}), gain толпы={:.2f}, gain моторов={:.2f}, "
            "gain двигателя хоппера={:.2f}",
            crowd_on ? "ВКЛ" : "ВЫКЛ", walkers_near, crowd_current, motors_current,
            engine_current);
    }
}

void AudioSystem::play_gate_open(bool fire, float gain) {
    play_workshop(*this, fire, gain, gate_cooldown, 0.12f, sounds.gate_open, "открытия ворот");
}

void AudioSystem::play_metal_load(bool fire, float gain) {
    play_workshop(*this, fire, gain, metal_cooldown, 0.3f, sounds.metal_load, "загрузки металла");
}

void AudioSystem::play_regolith_unload(bool fire, float gain) {
    play_workshop(*this, fire, gain, regolith_cooldown, 0.3f, sounds.regolith_unload,
                  "выгрузки реголита");
}

void AudioSystem::set_volumes(std::uint8_t music_vol, std::uint8_t wind_vol,
                              std::uint8_t steps_vol, std::uint8_t fx_vol) {
    // No music cell without an audio device; the other volumes are still kept.
    if (music_gain) music_gain->store(music_vol / 100.0f, std::memory_order_relaxed);
    // Not written to the cell here: cue_frame_start copies it to wind_target and later updates
    // slew to it, so 100 to 40 percent takes about 0.5 s.
    wind_volume = wind_vol / 100.0f;
    steps_volume = steps_vol / 100.0f;
    fx_volume = fx_vol / 100.0f;
}

}  // namespace vesk::audio
