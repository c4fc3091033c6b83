/*
 * Runs an AudioSystem against SDL's dummy driver, and then with no usable output, and checks what
 * it reports through its gain cells, cooldowns, voice and frame counters and log lines. The tests
 * set a loop's target, call update to move the current level and its gain cell towards it, then
 * trigger one-shots and see whether the voice count rose. The SDL driver hint is shared by the
 * whole process, so it has to be chosen before create runs. Debug and no-audio switches come from
 * environment overrides, which likewise must be in place before create.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "audio/audio_system.h"
#include "core/env.h"
#include "core/log.h"

using namespace vesk;
using namespace vesk::audio;

namespace {

// Chooses SDL's audio driver for the next open, over whatever the environment says.
void use_audio_driver(const char* name) {
    // The hint stays in force after the test that set it, so the fixture sets it before each test
    // and the missing-driver test puts "dummy" back.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, name, SDL_HINT_OVERRIDE);
}

// A line counts once however often the needle occurs in it, so a result of 1 means one log line.
std::size_t count_lines(const log::Capture& capture, std::string_view needle) {
    const auto lines = capture.lines();
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.find(needle) != std::string::npos;
    }));
}

// Every shared AudioSystem test opens the dummy device (no sound card needed).
class AudioOnDummyDevice : public ::testing::Test {
protected:
    void SetUp() override { use_audio_driver("dummy"); }
    // std::nullopt stands for an absent variable, unlike the empty string, which the silent test
    // uses to turn the switch on. Members are built before SetUp and the test body, so create runs
    // with both overrides active.
    env::Override no_noaudio_{"VESK_NOAUDIO", std::nullopt};
    env::Override no_debug_{"VESK_AUDIO_DBG", std::nullopt};
};

TEST_F(AudioOnDummyDevice, PlaysLoopsAndOneShotsForASecondAndCloses) {
    // Declared outside the inner block so that it still records while the AudioSystem is being
    // destroyed.
    log::Capture capture;
    {
        AudioSystem a = AudioSystem::create(40, 10, 60, 60);
        ASSERT_FALSE(a.silent());
        EXPECT_EQ(a.output->voices_added(), 5u);  // the five loops
        a.wind_target = a.wind_volume;
        a.motors_target = 0.5f;
        // Bounds the loop by wall clock, so a device that stops mixing fails the frame check below
        // instead of hanging the run.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // One second of output is reached when frames_mixed equals the rate. Each pass takes 0.05
        // off the gate's 0.12 pause, so the gate sounds on passes 1, 4, 7 and so on, while the
        // laser goes straight to play_sound, ignores laser_cooldown and adds a voice on each pass.
        do {
            a.update(0.05f);
            a.play_gate_open(true, 1.0f);
            play_sound(a.output.get(), a.sounds.laser_shot, 0.8f, a.fx_volume);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (a.output->frames_mixed() < a.output->rate() &&
                 std::chrono::steady_clock::now() < deadline);
        EXPECT_GE(a.output->frames_mixed(), a.output->rate());
        EXPECT_GT(a.output->voices_added(), 5u);
    }
    EXPECT_EQ(count_lines(capture, "Аудио недоступно"), 0u);
}

TEST_F(AudioOnDummyDevice, StartsWithMusicGainOnlyAndEveryCounterZero) {
    // The arguments are percentages for music, wind, steps and effects, in that order. Giving
    // effects 75 against 60 for steps makes a swap of the two visible.
    AudioSystem a = AudioSystem::create(40, 10, 60, 75);
    EXPECT_FLOAT_EQ(a.music_gain->load(), 0.4f);
    // A loop's gain cell starts at zero whatever its volume, because update fades it in; the wind
    // has volume 0.1 here but gain 0.
    for (const GainCell& c : {a.wind_gain, a.motors_gain, a.crowd_gain, a.engine_gain}) {
        EXPECT_EQ(c->load(), 0.0f);
    }
    EXPECT_FLOAT_EQ(a.wind_volume, 0.1f);
    EXPECT_FLOAT_EQ(a.steps_volume, 0.6f);
    EXPECT_FLOAT_EQ(a.fx_volume, 0.75f);
    for (float v : {a.wind_current, a.wind_target, a.motors_current, a.motors_target,
                    a.crowd_current, a.crowd_target, a.engine_current, a.engine_target,
                    a.debug_clock, a.laser_cooldown, a.step_timer, a.build_cooldown,
                    a.gate_cooldown, a.metal_cooldown, a.regolith_cooldown}) {
        EXPECT_EQ(v, 0.0f);
    }
    EXPECT_EQ(a.walkers_near, 0u);
    EXPECT_FALSE(a.crowd_on);
    EXPECT_FALSE(a.debug);
}

TEST_F(AudioOnDummyDevice, PlaySoundDropsGainsAtOrBelowThreshold) {
    AudioSystem a = AudioSystem::create(40, 10, 60, 60);
    ASSERT_FALSE(a.silent());
    const auto before = a.output->voices_added();
    // The gain and the volume are multiplied before the test. The product here is exactly 0.001
    // and is dropped, so the comparison is strict; 0.0011 further down gets through.
    play_sound(a.output.get(), a.sounds.footstep, 0.001f, 1.0f);
    play_sound(a.output.get(), a.sounds.footstep, 1.0f, 0.0f);
    play_sound(a.output.get(), a.sounds.footstep, -1.0f, 1.0f);
    EXPECT_EQ(a.output->voices_added(), before);
    play_sound(a.output.get(), a.sounds.footstep, 0.0011f, 1.0f);
    EXPECT_EQ(a.output->voices_added(), before + 1);
}

TEST_F(AudioOnDummyDevice, WorkshopOneShotsRespectTheirCooldowns) {
    AudioSystem a = AudioSystem::create(40, 10, 60, 60);
    ASSERT_FALSE(a.silent());
    // Pairs each cue method with the cooldown field it guards, through member pointers, so one
    // loop can put the three cues through the same sequence.
    struct Case {
        const char* name;
        void (AudioSystem::*play)(bool, float);
        float AudioSystem::*cooldown;
        float pause;
    };
    const Case cases[] = {
        {"gate", &AudioSystem::play_gate_open, &AudioSystem::gate_cooldown, 0.12f},
        {"metal", &AudioSystem::play_metal_load, &AudioSystem::metal_cooldown, 0.3f},
        {"regolith", &AudioSystem::play_regolith_unload, &AudioSystem::regolith_cooldown, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        a.*(c.cooldown) = 0.0f;
        const auto before = a.output->voices_added();
        (a.*(c.play))(false, 1.0f);  // no event
        (a.*(c.play))(true, 0.0f);   // out of earshot
        // Neither a missing event nor a zero gain may add a voice. The next call must then play at
        // once, so those two calls must not start the cooldown either.
        EXPECT_EQ(a.output->voices_added(), before);
        (a.*(c.play))(true, 0.7f);
        EXPECT_EQ(a.output->voices_added(), before + 1);
        EXPECT_FLOAT_EQ(a.*(c.cooldown), c.pause);
        (a.*(c.play))(true, 0.7f);  // next frame, inside the cooldown
        EXPECT_EQ(a.output->voices_added(), before + 1);
        // Taking the pause off brings the cooldown back to about zero rather than well below it,
        // so a cue has to count as ready at zero.
        a.*(c.cooldown) -= c.pause;  // the cooldown has run out
        (a.*(c.play))(true, 0.7f);
        EXPECT_EQ(a.output->voices_added(), before + 2);
    }
}

TEST_F(AudioOnDummyDevice, GateEventOnTwoConsecutiveFramesPlaysOnce) {
    AudioSystem a = AudioSystem::create(40, 10, 60, 60);
    const auto before = a.output->voices_added();
    a.update(1.0f / 60.0f);
    a.play_gate_open(true, 1.0f);
    // One frame takes the gate's cooldown from 0.12 to about 0.103, still positive, so the second
    // event is dropped.
    a.update(1.0f / 60.0f);
    a.play_gate_open(true, 1.0f);
    EXPECT_EQ(a.output->voices_added(), before + 1);
}

TEST_F(AudioOnDummyDevice, ZeroVolumesSilenceTheirGroups) {
    AudioSystem a = AudioSystem::create(40, 100, 60, 60);
    a.wind_target = a.wind_volume;
    // At 1.2 per second a whole second would move the wind by 1.2; it stops at its target of 1.0,
    // which gives the fade below a known start.
    a.update(1.0f);
    ASSERT_FLOAT_EQ(a.wind_gain->load(), 1.0f);

    a.set_volumes(0, 0, 0, 0);
    EXPECT_EQ(a.music_gain->load(), 0.0f);  // at once
    const auto before = a.output->voices_added();
    // With the volumes at zero the products passed on are zero too, below the play threshold, so
    // even a full-strength event adds no voice.
    a.play_gate_open(true, 1.0f);
    play_sound(a.output.get(), a.sounds.footstep, 1.0f, a.steps_volume);
    play_sound(a.output.get(), a.sounds.laser_shot, 1.0f, a.fx_volume);
    EXPECT_EQ(a.output->voices_added(), before);

    // The wind fades out through its slew: 1.2 per second from full.
    float elapsed = 0.0f;
    // Each frame takes off 1.2 / 60 = 0.02, so silence comes after about 50 frames or 0.83 s, and
    // the 0.85 limit leaves roughly one frame for rounding. The 2-second bound ends the loop if
    // the gain never reaches zero.
    while (a.wind_gain->load() > 0.0f && elapsed < 2.0f) {
        // The target is set again each frame from the volume, as the game's frame cue does; it is
        // now zero, which is what starts the fade.
        a.wind_target = a.wind_volume;
        a.update(1.0f / 60.0f);
        elapsed += 1.0f / 60.0f;
    }
    EXPECT_EQ(a.wind_gain->load(), 0.0f);
    EXPECT_LE(elapsed, 0.85f);
}

TEST_F(AudioOnDummyDevice, UpdateSlewsEachLoopAtItsRateAndRunsCooldownsDown) {
    AudioSystem a = AudioSystem::create(40, 10, 60, 60);
    a.wind_target = a.motors_target = a.crowd_target = a.engine_target = 1.0f;
    // A value other than the initial 0.4, so the later check would notice update writing the music
    // gain back from its volume.
    a.music_gain->store(0.3f);
    a.laser_cooldown = 0.05f;
    // The wind moves 1.2 per second, giving 0.12. The other loops are defined by the time for a
    // full sweep: 0.3 s for motors, 0.35 s for the crowd and 0.18 s for the engine.
    a.update(0.1f);
    EXPECT_FLOAT_EQ(a.wind_current, 0.12f);
    EXPECT_FLOAT_EQ(a.motors_current, 0.1f / 0.3f);
    EXPECT_FLOAT_EQ(a.crowd_current, 0.1f / 0.35f);
    EXPECT_FLOAT_EQ(a.engine_current, 0.1f / 0.18f);
    // update copies each current level into its gain cell unchanged, hence the exact comparison.
    EXPECT_EQ(a.wind_gain->load(), a.wind_current);
    EXPECT_EQ(a.motors_gain->load(), a.motors_current);
    EXPECT_EQ(a.crowd_gain->load(), a.crowd_current);
    EXPECT_EQ(a.engine_gain->load(), a.engine_current);
    EXPECT_FLOAT_EQ(a.music_gain->load(), 0.3f);  // the music is never slewed

    EXPECT_EQ(a.laser_cooldown, 0.0f);  // floored at zero
    for (float v : {a.step_timer, a.build_cooldown, a.gate_cooldown, a.metal_cooldown,
                    a.regolith_cooldown}) {
        EXPECT_FLOAT_EQ(v, -0.1f);  // may go below zero
    }

    const float gate_before = a.gate_cooldown;
    a.update(std::nanf(""));  // a broken frame time changes nothing
    EXPECT_EQ(a.gate_cooldown, gate_before);
    EXPECT_FLOAT_EQ(a.engine_current, 0.1f / 0.18f);

    // A full second would carry the engine more than five times past its range, so the level has
    // to stop exactly on the target, going up and going down.
    a.update(1.0f);  // never overshoots
    EXPECT_EQ(a.engine_current, 1.0f);
    a.engine_target = 0.0f;
    a.update(1.0f);
    EXPECT_EQ(a.engine_current, 0.0f);
}

TEST_F(AudioOnDummyDevice, DebugLinesOnceASecondAndPerWorkshopSound) {
    // Must come before create, which is where the debug flag gets its value.
    env::Override debug("VESK_AUDIO_DBG", "1");
    log::Capture capture;
    AudioSystem a = AudioSystem::create(40, 10, 60, 60);
    ASSERT_TRUE(a.debug);
    EXPECT_EQ(count_lines(capture, "устройство: ОК"), 1u);

    a.walkers_near = 3;
    a.crowd_on = true;
    // Three updates bring the debug clock to 0.9, short of a second. The fourth reaches 1.2,
    // prints the line and sets the clock to zero, without carrying the extra 0.2 over.
    for (int i = 0; i < 3; ++i) a.update(0.3f);
    EXPECT_EQ(count_lines(capture, "VESK_AUDIO_DBG толпа"), 0u);
    a.update(0.3f);
    EXPECT_EQ(count_lines(capture,
                          "VESK_AUDIO_DBG толпа: ВКЛ (юнитов рядом 3), gain толпы=0.00, "
                          "gain моторов=0.00, gain двигателя хоппера=0.00"),
              1u);
    EXPECT_EQ(a.debug_clock, 0.0f);

    struct Case {
        void (AudioSystem::*play)(bool, float);
        const char* line;
    };
    const Case cases[] = {
        {&AudioSystem::play_gate_open, "VESK_AUDIO_DBG ЦЕХ: звук открытия ворот, gain=0.46"},
        {&AudioSystem::play_metal_load, "VESK_AUDIO_DBG ЦЕХ: звук загрузки металла, gain=0.46"},
        {&AudioSystem::play_regolith_unload, "VESK_AUDIO_DBG ЦЕХ: звук выгрузки реголита, gain=0.46"},
    };
    // The printed gain is the one passed in, rounded from 0.456 to 0.46, before the 0.6 effects
    // volume is applied; with it the line would show 0.27. These lines are read from stderr, not
    // from the log capture.
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        (a.*(c.play))(true, 0.456f);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.line), std::string::npos) << err;
    }
}

TEST(AudioSilent, NoAudioSwitchOpensNoDeviceAndNamesItInTheDebugLine) {
    // An empty value still switches the option on: being set is what counts, for both variables.
    env::Override noaudio("VESK_NOAUDIO", "");
    env::Override debug("VESK_AUDIO_DBG", "");
    log::Capture capture;
    AudioSystem a = AudioSystem::create(40, 10, 60, 60);
    EXPECT_TRUE(a.silent());
    EXPECT_EQ(count_lines(capture, "Аудио недоступно"), 0u);
    // The lengths fit 22050 samples per second: a 290 ms step is 6394.5 samples, cut to 6394. The
    // needle stops before the peak value, so changes in loudness don't break the match.
    EXPECT_EQ(count_lines(capture,
                          "VESK_AUDIO_DBG музыка: буфер 1058400 сэмплов, громкость 0.40 | "
                          "ветер: буфер 441000 сэмплов, громкость 0.10 | шаг: буфер 6394 сэмплов "
                          "(290.0 мс), пик "),
              1u);
    EXPECT_EQ(count_lines(capture, "| моторы: буфер 44100 сэмплов (2000.0 мс), пик "), 1u);
    EXPECT_EQ(count_lines(capture, "| толпа: буфер 88200 сэмплов (4000.0 мс), пик "), 1u);
    EXPECT_EQ(count_lines(capture, "| двигатель хоппера: буфер 44100 сэмплов (2000.0 мс), пик "), 1u);
    EXPECT_EQ(count_lines(capture,
                          "| цикл шага: полный 0.300 с, полуцикл 0.150 с, порог толпы 8 юнитов | "
                          "устройство: НЕТ (no-op)"),
              1u);
    // The sounds exist even without output.
    EXPECT_EQ(a.sounds.music.size(), 1058400u);
}

TEST(AudioSilent, MissingAudioSubsystemLogsOnceAndEverythingStillRuns) {
    use_audio_driver("vesk_no_such_driver");
    // Without the no-audio switch, silence here has to come from the driver failing to open, which
    // is the case that logs a warning.
    env::Override noaudio("VESK_NOAUDIO", std::nullopt);
    log::Capture capture;
    {
        AudioSystem a = AudioSystem::create(40, 10, 60, 60);
        EXPECT_TRUE(a.silent());
        for (int frame = 0; frame < 30; ++frame) {
            a.wind_target = a.wind_volume;
            a.update(1.0f / 30.0f);
            a.play_gate_open(true, 1.0f);
            a.play_metal_load(true, 1.0f);
            play_sound(a.output.get(), a.sounds.laser_shot, 1.0f, 1.0f);
        }
        // Checked right after a gate event, the cooldown is positive in either case: still
        // running, or just restarted by that event.
        EXPECT_GT(a.gate_cooldown, 0.0f);  // the cues run as usual
        EXPECT_GT(a.wind_gain->load(), 0.0f);
    }
    // The warning is matched in two pieces because the reason between the brackets comes from the
    // failure itself.
    EXPECT_EQ(count_lines(capture, "Аудио недоступно ("), 1u);
    EXPECT_EQ(count_lines(capture, ") — игра идёт без звука"), 1u);
    use_audio_driver("dummy");
}

}  // namespace
