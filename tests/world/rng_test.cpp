/*
 * Pins the random generator bit for bit: the state step, the output function, the double step and
 * the conversion to float. The expected values come from formulas written here, so a change to the
 * generator cannot alter both sides.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "world/rng.h"

using namespace vesk;

namespace {

// XSH-RR written out independently of the generator's own code.
uint32_t reference_output(uint64_t s) {
    const uint64_t shifted = ((s >> 18) ^ s) >> 27;
    const uint32_t x = static_cast<uint32_t>(shifted & 0xffffffffULL);
    const unsigned rot = static_cast<unsigned>(s >> 59);
    // A shift of a 32-bit value by 32 is undefined in C++, so a rotation by 0 needs its own
    // return.
    if (rot == 0) return x;
    return (x >> rot) | (x << (32 - rot));
}

}  // namespace

TEST(WorldRng, OneStepIsTheLcgAndTheOutputIsXshRrOfTheNewState) {
    for (uint64_t start : {0ULL, 1ULL, 42ULL, 0xdeadbeefcafef00dULL, ~0ULL}) {
        uint64_t s = start;
        const uint32_t out = rng::next_u32(s);
        const uint64_t expected_state = start * 0x5851f42d4c957f2dULL + 0x14057b7ef767814fULL;
        EXPECT_EQ(s, expected_state);
        EXPECT_EQ(out, reference_output(expected_state));
    }
}

TEST(WorldRng, TwoSingleStepsEqualOneJump) {
    for (uint64_t start : {0ULL, 7ULL, 0x123456789abcdef0ULL, ~0ULL}) {
        EXPECT_EQ(rng::advance(rng::advance(start)), rng::advance2(start));
        // With a step s·a + c, two steps give s·a² + c·(a + 1), modulo 2^64.
        EXPECT_EQ(rng::advance2(start), start * 0x685f98a2018fade9ULL + 0x1a08ee1184ba6d32ULL);
    }
}

TEST(WorldRng, FloatDrawIsTopTwentyFourBits) {
    EXPECT_EQ(rng::unit_float(0), 0.0f);
    // The largest draw keeps 24 one-bits, which a float holds exactly, so it cannot round up to 1.
    EXPECT_EQ(rng::unit_float(0xffffffffu), 16777215.0f / 16777216.0f);
    EXPECT_LT(rng::unit_float(0xffffffffu), 1.0f);
    EXPECT_EQ(rng::unit_float(0x80000000u), 0.5f);
    EXPECT_EQ(rng::unit_float(0x000000ffu), 0.0f);  // the low 8 bits are dropped
    uint64_t s = 99;
    uint64_t t = 99;
    const uint32_t u = rng::next_u32(t);
    EXPECT_EQ(rng::next_f32(s), static_cast<float>(u >> 8) * 0x1p-24f);
    EXPECT_EQ(s, t);
}

TEST(WorldRng, RotationByZeroKeepsTheValue) {
    // A state whose top five bits are zero rotates by 0.
    const uint64_t s = 0x0123456789abcdefULL;
    EXPECT_EQ(rng::output(s), static_cast<uint32_t>(((s >> 18) ^ s) >> 27));
}
