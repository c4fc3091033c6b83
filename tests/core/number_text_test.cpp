/*
 * Checks which texts parse as floating-point numbers and which give no value.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/number_text.h"

using namespace vesk::number_text;

TEST(NumberText, DecimalSyntaxOfFloats) {
    EXPECT_EQ(parse_f64("60"), 60.0);
    EXPECT_EQ(parse_f64("+2.5"), 2.5);
    EXPECT_EQ(parse_f64("-5"), -5.0);
    EXPECT_EQ(parse_f64("1e3"), 1000.0);
    EXPECT_EQ(parse_f64(".5"), 0.5);
    EXPECT_TRUE(std::isinf(*parse_f64("inf")));
    EXPECT_TRUE(std::isnan(*parse_f64("NaN")));
    // Overflow yields infinity, not a failure.
    EXPECT_TRUE(std::isinf(*parse_f64("1e400")));
    EXPECT_EQ(parse_f32("0.1"), 0.1f);
    // The whole text must be a number: spaces, commas, hex and trailing letters are refused.
    for (const char* bad : {"", "abc", " 1", "1 ", "1,5", "+-1", "0x10", "1.5x"})
        EXPECT_FALSE(parse_f64(bad).has_value()) << bad;
}
