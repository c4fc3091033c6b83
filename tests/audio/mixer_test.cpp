/*
 * Drives the mixer with a short ramp of samples and compares the frames it writes with values
 * worked out by hand or recomputed in the test. Each mixing test builds a Mixer at a chosen device
 * rate, pushes voices into it and calls fill, which mixes one block. Voices keep their place
 * between blocks, so a second fill carries on where the first stopped. The last test leaves the
 * mixer out and seeks the voices directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/mixer.h"

using namespace vesk;
using namespace vesk::audio;

namespace {

// At a mixer rate of 22050 one frame consumes one of these samples, so expected output is the ramp
// itself. Its ends differ (1.0 and 0.2), which makes a wrong wrap visible.
const std::vector<float> RAMP = {0.2f, -0.4f, 0.6f, 1.0f};

Mixer mixer_at(std::uint32_t rate, std::uint16_t channels) {
    return Mixer{.channels = channels, .rate = rate, .voices = {}};
}

std::vector<float> fill(Mixer& m, std::size_t frames) {
    // The odd start value exposes any sample that mix leaves unwritten, even where silence is
    // expected.
    std::vector<float> out(frames * m.channels, 123.0f);
    mix(m, out);
    return out;
}

}  // namespace

TEST(Mixer, LoopAtHalfGainGivesHalfAmplitudeAndWraps) {
    Mixer m = mixer_at(22050, 1);
    m.voices.push_back(gained_loop(SoundBuffer::from(RAMP), make_gain_cell(0.5f)));
    // Ten frames pass the seam twice, after frames 4 and 8.
    const auto out = fill(m, 10);
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_FLOAT_EQ(out[i], 0.5f * RAMP[i % RAMP.size()]) << i;
    }
    ASSERT_EQ(m.voices.size(), 1u);  // loops never finish
}

TEST(Mixer, LoopReadsItsGainCellForEveryBlock) {
    Mixer m = mixer_at(22050, 1);
    GainCell cell = make_gain_cell(1.0f);
    m.voices.push_back(gained_loop(SoundBuffer::from(RAMP), cell));
    EXPECT_FLOAT_EQ(fill(m, 1)[0], 0.2f);
    cell->store(0.25f);
    // The first block used up sample 0, so this one starts at sample 1: 0.25 * -0.4 = -0.1.
    EXPECT_FLOAT_EQ(fill(m, 1)[0], 0.25f * -0.4f);
    cell->store(0.0f);  // a zero volume setting silences the loop at once
    for (float s : fill(m, 8)) EXPECT_EQ(s, 0.0f);
}

TEST(Mixer, OneShotPlaysOnceAtFixedGainThenIsDropped) {
    Mixer m = mixer_at(22050, 1);
    m.voices.push_back(one_shot(SoundBuffer::from(RAMP), 0.5f));
    const auto out = fill(m, 6);
    const std::vector<float> expected = {0.1f, -0.2f, 0.3f, 0.5f, 0.0f, 0.0f};
    for (std::size_t i = 0; i < out.size(); ++i) EXPECT_FLOAT_EQ(out[i], expected[i]) << i;
    EXPECT_TRUE(m.voices.empty());
}

TEST(Mixer, MonoIsCopiedToEveryChannelAndResampledLinearly) {
    // 44100 Hz stereo: every second frame lies halfway between two source samples.
    Mixer m = mixer_at(44100, 2);
    m.voices.push_back(one_shot(SoundBuffer::from(RAMP), 1.0f));
    // Each frame advances half a source sample, so frame 1 is (0.2 - 0.4) / 2 = -0.1.
    const auto out = fill(m, 9);
    // The last half step fades toward silence past the one-shot's end.
    const std::vector<float> expected = {0.2f, -0.1f, -0.4f, 0.1f, 0.6f, 0.8f, 1.0f, 0.5f, 0.0f};
    for (std::size_t f = 0; f < expected.size(); ++f) {
        EXPECT_FLOAT_EQ(out[2 * f], expected[f]) << f;
        EXPECT_FLOAT_EQ(out[2 * f + 1], expected[f]) << f;
    }
    EXPECT_TRUE(m.voices.empty());
}

TEST(Mixer, LoopInterpolatesAcrossItsSeamAtDeviceRate) {
    constexpr std::uint32_t RATE = 48000;
    Mixer m = mixer_at(RATE, 1);
    m.voices.push_back(gained_loop(SoundBuffer::from(RAMP), make_gain_cell(1.0f)));
    const auto out = fill(m, 40);
    for (std::size_t f = 0; f < out.size(); ++f) {
        // Source position f·22050/48000, taken apart exactly.
        const std::size_t num = f * 22050;
        // The quotient picks the sample and the remainder the blend. Frame 3 gives 66150, hence
        // sample 1 and 18150 / 48000 = 0.378.
        const std::size_t i = (num / RATE) % RAMP.size();
        const float frac = static_cast<float>(num % RATE) / RATE;
        const float a = RAMP[i];
        const float b = RAMP[(i + 1) % RAMP.size()];
        EXPECT_NEAR(out[f], a + (b - a) * frac, 1e-6f) << f;
    }
}

TEST(Mixer, LoudSumsAreClampedToFullScale) {
    Mixer m = mixer_at(22050, 1);
    const auto loud = SoundBuffer::from({0.8f, -0.8f, 0.3f});
    m.voices.push_back(gained_loop(loud, make_gain_cell(1.0f)));
    m.voices.push_back(gained_loop(loud, make_gain_cell(1.0f)));
    m.voices.push_back(one_shot(loud, 1.0f));
    // The three voices add up to 2.4, -2.4 and 0.9; only the first two sums exceed the range.
    const auto out = fill(m, 3);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], -1.0f);
    EXPECT_FLOAT_EQ(out[2], 0.9f);
}

TEST(Mixer, EmptyMixerWritesSilence) {
    Mixer m = mixer_at(48000, 2);
    for (float s : fill(m, 16)) EXPECT_EQ(s, 0.0f);
}

TEST(Mixer, OneShotSeeksLoopRefuses) {
    // One second of samples at 22050 Hz, so seeking to 0.5 s must land on index 11025.
    Voice shot = one_shot(SoundBuffer::from(std::vector<float>(22050, 0.0f)), 1.0f);
    ASSERT_TRUE(try_seek(shot, 0.5));
    EXPECT_EQ(shot.index, 11025u);
    ASSERT_TRUE(try_seek(shot, 5.0));  // past the end: nothing left to play
    EXPECT_EQ(shot.index, 22050u);
    // NaN and negative times still succeed and rewind to the start.
    ASSERT_TRUE(try_seek(shot, std::nan("")));
    EXPECT_EQ(shot.index, 0u);
    ASSERT_TRUE(try_seek(shot, -1.0));
    EXPECT_EQ(shot.index, 0u);

    Voice loop = gained_loop(SoundBuffer::from(RAMP), make_gain_cell(1.0f));
    const auto r = try_seek(loop, 0.0);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().message.find("not supported"), std::string::npos);
    EXPECT_NE(r.error().message.find("Gained"), std::string::npos);
}
