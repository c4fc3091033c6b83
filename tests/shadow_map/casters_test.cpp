// Caster cap from VESK_SHADOWCAP, the drop count, the units-then-boxes instance order, and
// the prism every non-unit caster is drawn with.

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include <glm/mat4x4.hpp>

#include "core/env.h"
#include "shadow_map/casters.h"
#include "shadow_map/shadow_box.h"

namespace vesk::shadow_map {
namespace {

TEST(InstanceCap, ParsesAnUnsignedDecimalClampedToItsRange) {
    // A leading plus is accepted. Numbers out of range are clamped, 0 up to 64 and 5000 down to
    // 4096, while unset, signed-negative, malformed or overflowing text gives 4096.
    const std::pair<std::optional<std::string>, uint64_t> cases[] = {
        {"+100", 100}, {"0", 64}, {"5000", 4096}, {"-5", 4096}, {"abc", 4096}, {"", 4096},
        {"99999999999999999999", 4096}, {"+", 4096}, {std::nullopt, 4096}, {"64", 64}, {"12a", 4096},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(parse_instance_cap(text), want) << text.value_or("<unset>");
}

TEST(Casters, CapStoresTheFirstCastersAndCountsTheRest) {
    Casters c;
    c.cap = 64;
    const glm::mat4 id(1.0f);
    // Units and boxes share one cap in push order: 60 boxes leave room for 4 of the 10 units, and
    // the other 6 are only counted.
    for (int i = 0; i < 60; ++i) c.push_box({float(i), 0, 0}, {0, 1, 0}, {0, 0, 1}, 10.0f, 5.0f);
    for (int i = 0; i < 10; ++i) c.push_unit({0, float(i), 0}, {0, 1, 0}, {0, 0, 1}, 2.0f, id);
    EXPECT_EQ(c.units.size(), 4u);
    EXPECT_EQ(c.boxes.size(), 60u);
    EXPECT_EQ(c.dropped, 6u);
    // Packing puts units first although the boxes were pushed first, so a box's instance index is
    // its push index plus the number of units.
    auto packed = c.packed();
    ASSERT_EQ(packed.size(), 64u);
    for (int i = 0; i < 4; ++i) {  // instances 0..3: the first four units
        EXPECT_EQ(packed[i].pos, glm::vec4(0, float(i), 0, 2.0f)) << i;
        // A unit repeats its scale in both w components, whereas a box keeps its two sizes apart,
        // 10 in pos.w and 5 in up.w.
        EXPECT_EQ(packed[i].up, glm::vec4(0, 1, 0, 2.0f)) << i;
    }
    for (int i = 0; i < 60; ++i) {  // instances 4..63: the boxes in push order
        EXPECT_EQ(packed[4 + i].pos, glm::vec4(float(i), 0, 0, 10.0f)) << i;
        EXPECT_EQ(packed[4 + i].up, glm::vec4(0, 1, 0, 5.0f)) << i;
        EXPECT_EQ(packed[4 + i].fwd, glm::vec4(0, 0, 1, 0)) << i;
    }
    c.clear();
    EXPECT_EQ(c.dropped, 0u);
    EXPECT_TRUE(c.units.empty() && c.boxes.empty());
}

TEST(ShadowBox, IsTheOctagonalPrismInTheFixedIndexOrder) {
    auto v = box_vertices();
    auto idx = box_indices();
    ASSERT_EQ(v.size(), 16u);
    // Eight sides of two triangles take 48 indices, and two caps of six triangles take 36.
    ASSERT_EQ(idx.size(), 84u);
    // This is 1 / cos(22.5°), the corner radius of an octagon whose flat sides lie at distance 1
    // from the axis.
    const float c = 1.0823922f;
    EXPECT_FLOAT_EQ(v[0].x, c);
    EXPECT_EQ(v[0].y, 0.0f);
    EXPECT_EQ(v[8].y, 1.0f);
    EXPECT_FLOAT_EQ(v[2].z, c);
    EXPECT_NEAR(v[2].x, -4.73e-8f, 0.01e-8f);  // single-precision cos(π/2), not 0
    EXPECT_EQ(v[10].x, v[2].x);
    for (int k = 0; k < 8; ++k) EXPECT_NEAR(std::hypot(v[k].x, v[k].z), c, 1e-6f) << k;
    // Sides: (i, 8+i, 8+j), (i, 8+j, j); then top (8, 9+k, 10+k) and bottom (0, 2+k, 1+k).
    std::array<uint16_t, 84> want{};
    size_t n = 0;
    for (uint16_t i = 0; i < 8; ++i) {
        // The wrap closes the ring: side 7 joins back to corner 0 as (7, 15, 8) and (7, 8, 0).
        uint16_t j = (i + 1) % 8;
        for (uint16_t x : {i, uint16_t(8 + i), uint16_t(8 + j), i, uint16_t(8 + j), j}) want[n++] = x;
    }
    // Top and bottom triangles alternate, so k = 0 fills 48 to 53 with 8, 9, 10, 0, 2, 1. The
    // bottom runs in reverse order to face the other way.
    for (uint16_t k = 0; k < 6; ++k)
        for (uint16_t x : {uint16_t(8), uint16_t(9 + k), uint16_t(10 + k), uint16_t(0), uint16_t(2 + k), uint16_t(1 + k)})
            want[n++] = x;
    EXPECT_EQ(idx, want);
    EXPECT_EQ(idx[0], 0);
    EXPECT_EQ(idx[1], 8);
    EXPECT_EQ(idx[2], 9);
    EXPECT_EQ(idx[48], 8);
    EXPECT_EQ(idx[51], 0);
}

TEST(Casters, DebugSwitchPrintsTheFirstUnitOfAFrame) {
    Casters c;
    env::Override dbg("VESK_SHADOWDBG", "1");
    ::testing::internal::CaptureStderr();
    c.push_unit({1.0f, 2.0f, -3.0f}, {0, 1, 0}, {0, 0, 1}, 1.5f, glm::mat4(0.5f));
    // The whole captured text is compared, so a line printed for this second unit would fail the
    // test.
    c.push_unit({4.0f, 5.0f, 6.0f}, {0, 1, 0}, {0, 0, 1}, 1.5f, glm::mat4(0.5f));
    // clip = 0.5 · (base, 1): x, y, z over w = 0.5 give the base itself.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "ТЕНЬ-ЮНИТ: rel=(1.0,2.0,-3.0) масштаб 1.50 → карта (1.000,2.000,-3.000)\n");
}

}  // namespace
}  // namespace vesk::shadow_map
