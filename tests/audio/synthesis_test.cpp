/*
 * Checks the generated sound bank: buffer lengths, picked samples against stored reference values,
 * peaks, silent starts, loop seams and repeatability. Every test except the wind envelope one
 * reads the shared bank, which is built on first use and handed out as const. The reference table
 * names sounds by string, and samples_of turns such a name into the matching buffer of that bank.
 * Only the repeatability test synthesises a second bank to hold against the first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "audio/synth.h"

using namespace vesk;
using namespace vesk::audio;

namespace {

// Built once for the whole file: synthesis of every sound takes a while under the sanitizers.
const SoundBank& bank() {
    // A function-local static is built on the first call and lives until the program exits, so
    // references into it stay valid across tests.
    static const SoundBank b = synthesise_all();
    return b;
}

// The map is rebuilt on every call but holds only pointers into the static bank, so the returned
// reference outlives it. A name that is not listed makes at() throw, which fails the test.
const std::vector<float>& samples_of(const std::string& name) {
    const SoundBank& b = bank();
    const std::map<std::string, const SoundBuffer*> by_name = {
        {"laser_shot", &b.laser_shot}, {"build_tick", &b.build_tick},
        {"gate_open", &b.gate_open},   {"metal_load", &b.metal_load},
        {"regolith_unload", &b.regolith_unload}, {"footstep", &b.footstep},
        {"wind", &b.wind},             {"music", &b.music},
        {"motors", &b.motors},         {"crowd", &b.crowd},
        {"hopper_engine", &b.hopper_engine},
    };
    return *by_name.at(name)->samples;
}

// One checked position: an index into the sound's samples and the value expected there.
struct Pick {
    std::size_t index;
    float value;
};

// Samples computed in 32-bit floats straight from the recipes by reference_samples.py
// (an independent script), not taken from this code.
const std::vector<std::pair<std::string, std::vector<Pick>>> REFERENCE = {
    {"laser_shot", {{0, 0.408263773f}, {1, 0.733197868f}, {100, -0.258955896f}, {991, -0.122367874f}, {1983, -0.0885845944f}}},
    {"build_tick", {{0, 0.0f}, {37, -0.0663530156f}, {1102, -0.000653116382f}, {1433, -0.0610483475f}, {1434, -0.0210906789f}, {1500, -0.391873568f}, {2540, 0.0425004624f}, {3086, -0.0288953632f}}},
    {"gate_open", {{0, -0.0f}, {500, -0.161822319f}, {6840, 0.417404771f}, {12570, 0.150455356f}, {13000, -0.0218451452f}, {15880, 0.150198892f}, {17500, -0.0293434188f}, {18080, -1.85805842e-08f}}},
    {"metal_load", {{0, -0.0f}, {1000, -0.0471875481f}, {4411, -0.186927602f}, {11700, -0.051240135f}, {20000, 0.0460040085f}, {24700, 0.0974785089f}, {28663, -1.72063537e-07f}}},
    {"regolith_unload", {{0, 0.0f}, {2000, -0.0989735276f}, {6200, -0.0206636488f}, {15655, 0.067449294f}, {22500, 0.161090285f}, {31310, 2.17467289e-08f}}},
    {"footstep", {{0, 0.0f}, {1, 1.69220016e-08f}, {661, -0.00509475404f}, {1322, 0.10298194f}, {1323, 0.0f}, {2000, 0.175192401f}, {4000, -0.256929696f}, {6393, -2.07178807e-08f}}},
    {"motors", {{0, 0.00974444672f}, {1, 0.016663786f}, {11025, 0.022773616f}, {30000, 0.0869805962f}, {44099, 0.0207086504f}}},
    {"crowd", {{0, 0.0216091909f}, {5000, 0.16848138f}, {40000, -0.0421640165f}, {70000, -0.0867356807f}, {88199, -0.0416958593f}}},
    {"wind", {{0, -0.000888579176f}, {1, -0.00104911544f}, {31, 0.0165111125f}, {32, 0.0160188992f}, {100000, -0.0197151732f}, {311274, -0.0184527151f}, {340000, -0.0433069356f}, {372000, 0.252332211f}, {420000, 0.0375871733f}}},
    {"music", {{0, 0.0f}, {1, 3.17678106e-11f}, {22050, -0.0854752213f}, {66150, 0.0332159549f}, {200000, -0.638398886f}, {264600, -0.0f}, {500000, -0.0846595913f}, {800000, 0.00690509751f}, {1058399, -3.05705711e-10f}}},
    {"hopper_engine", {{0, 0.160000011f}, {1, 0.172303677f}, {1000, 0.420890301f}, {22050, 0.160013229f}, {44099, 0.139818639f}}},
};

}  // namespace

TEST(Synthesis, BufferLengthsInStorageOrder) {
    const SoundBank& b = bank();
    const std::pair<const SoundBuffer*, std::size_t> expected[] = {
        {&b.laser_shot, 1984},   {&b.build_tick, 3087}, {&b.gate_open, 18081},
        {&b.metal_load, 28664},  {&b.regolith_unload, 31311}, {&b.footstep, 6394},
        {&b.wind, 441000},       {&b.music, 1058400},   {&b.motors, 44100},
        {&b.crowd, 88200},       {&b.hopper_engine, 44100},
    };
    for (const auto& [buffer, length] : expected) EXPECT_EQ(buffer->size(), length);
    // Lengths and durations agree at 22050 samples a second: 1058400 / 22050 = 48 and 441000 /
    // 22050 = 20.
    EXPECT_DOUBLE_EQ(b.music.duration_seconds(), 48.0);
    EXPECT_DOUBLE_EQ(b.wind.duration_seconds(), 20.0);
}

TEST(Synthesis, SamplesMatchTheRecipes) {
    for (const auto& [name, picks] : REFERENCE) {
        const std::vector<float>& s = samples_of(name);
        for (const Pick& p : picks) {
            // A fatal assertion is needed here, since a buffer that came out too short would
            // otherwise be read past its end on the next check.
            ASSERT_LT(p.index, s.size()) << name;
            // Last-bit differences of the single-precision maths functions are allowed.
            const float tolerance = 4e-7f * std::max(std::fabs(p.value), 0.05f);
            EXPECT_NEAR(s[p.index], p.value, tolerance) << name << "[" << p.index << "]";
        }
    }
}

TEST(Synthesis, NormalisedPeaksAndFullScale) {
    const SoundBank& b = bank();
    // These three sounds must hit their target peak almost exactly. The music below is only
    // bounded, and its lower limit of 0.5 catches a track that came out nearly silent.
    EXPECT_NEAR(b.gate_open.peak(), 0.78f, 1e-7f);
    EXPECT_NEAR(b.metal_load.peak(), 0.72f, 1e-7f);
    EXPECT_NEAR(b.regolith_unload.peak(), 0.68f, 1e-7f);
    EXPECT_LE(b.music.peak(), 0.98f);
    EXPECT_GT(b.music.peak(), 0.5f);
    for (const SoundBuffer* s : {&b.gate_open, &b.metal_load, &b.regolith_unload, &b.footstep,
                                 &b.wind, &b.motors, &b.crowd, &b.hopper_engine}) {
        EXPECT_LE(s->peak(), 1.0f);
    }
}

TEST(Synthesis, AttacksStartAtZeroAndFootstepCrunchWaitsForTheOnset) {
    const SoundBank& b = bank();
    EXPECT_EQ((*b.footstep.samples)[0], 0.0f);
    // Negative zero compares equal to zero, so the -0.0 that the reference table lists for this
    // sample passes too.
    EXPECT_EQ((*b.gate_open.samples)[0], 0.0f);
    EXPECT_EQ((*b.metal_load.samples)[0], 0.0f);
    // Sample 1323 is 1323 / 22050 = 0.06 s into the sound.
    EXPECT_EQ((*b.footstep.samples)[1323], 0.0f);  // crunch starts with a zero-height bump
}

TEST(Synthesis, WindIsCalmUntilItsGust) {
    // Turns a sample index into seconds, the unit the envelope takes.
    auto e = [](std::size_t i) { return wind_gust_envelope(static_cast<float>(i) / 22050.0f); };
    // The calm stretch must be exactly 0.1, not merely close, up to sample 311274 at about 14.12
    // s. ASSERT stops at the first bad index instead of reporting hundreds of thousands of them.
    for (std::size_t i = 0; i <= 311274; ++i) ASSERT_EQ(e(i), 0.1f) << i;
    EXPECT_GT(e(311275 + 2205), 0.1f);  // swelling 0.1 s into the gust
    EXPECT_NEAR(e(376530), 1.0f, 1e-3f);  // 17.076 s: top of the gust
    // Index 440999 is the last sample of the 20 s wind buffer.
    EXPECT_NEAR(e(440999), 0.1f, 1e-3f);  // back to calm where the loop joins
}

TEST(Synthesis, LoopsJoinEndToEnd) {
    const SoundBank& b = bank();
    // The step across the seam is no larger than the biggest step inside the loop.
    for (const SoundBuffer* loop : {&b.wind, &b.music, &b.motors, &b.crowd, &b.hopper_engine}) {
        const std::vector<float>& s = *loop->samples;
        // The loop's own steepest step serves as the limit, so a noisy sound may have a larger
        // jump at the seam than a smooth one.
        float largest_step = 0.0f;
        for (std::size_t i = 1; i < s.size(); ++i) {
            largest_step = std::max(largest_step, std::fabs(s[i] - s[i - 1]));
        }
        EXPECT_LE(std::fabs(s.front() - s.back()), largest_step);
    }
}

TEST(Synthesis, TwoRunsAreBitIdentical) {
    const SoundBank again = synthesise_all();
    const SoundBank& first = bank();
    // Only the first element spells out std::pair; the braced ones after it take their type from
    // that one, so it must stay first and keep its type.
    for (const auto& [a, b] : {std::pair{&first.laser_shot, &again.laser_shot},
                               {&first.build_tick, &again.build_tick},
                               {&first.gate_open, &again.gate_open},
                               {&first.metal_load, &again.metal_load},
                               {&first.regolith_unload, &again.regolith_unload},
                               {&first.footstep, &again.footstep},
                               {&first.wind, &again.wind},
                               {&first.music, &again.music},
                               {&first.motors, &again.motors},
                               {&first.crowd, &again.crowd},
                               {&first.hopper_engine, &again.hopper_engine}}) {
        EXPECT_EQ(*a->samples, *b->samples);
        // Different addresses prove that the second run filled buffers of its own. If both banks
        // shared one buffer, the comparison above would pass without testing anything.
        EXPECT_NE(a->samples.get(), b->samples.get());
    }
    // The start-up build splits the music over threads; one pass gives the same samples.
    EXPECT_EQ(synth_music(), *first.music.samples);
}
