// Which optional blocks of the globe shader a state of the uniform block reaches: a block is
// left out of the variant only where the shader's own test is false.

#include <gtest/gtest.h>

#include "globe/shader_switches.h"

namespace vesk::globe {
namespace {

Globals block(float closeness, float metres_per_pixel) {
    Globals g;
    g.params = {closeness, metres_per_pixel, 0.0f, 0.0f};
    return g;
}

TEST(ShaderSwitches, OctavesFollowTheirWeightAtTheMetresPerPixel) {
    // w(c) = smoothstep(1.5, 4, c / px): an octave is evaluated while w > 0.004.
    struct Case {
        float px;
        uint32_t octaves;
    } cases[] = {
        {0.03f, 0x1FF},   // 0.09375 / 0.03 = 3.1: every octave
        {0.0625f, 0x1FE},  // 0.09375 / 0.0625 = 1.5: the finest has weight 0
        {1.15f, 0x1F8},   // 1.5 / 1.15 = 1.3: from 6 m up
        {16.0f, 0x1E0},   // 24 / 16 = 1.5: from 96 m up
        {5000.0f, 0x000},  // 6,144 / 5,000 = 1.2: none
    };
    for (const Case& c : cases) EXPECT_EQ(shader_switches(block(1.0f, c.px)).octaves, c.octaves) << c.px;
}

TEST(ShaderSwitches, AnOctaveJustAboveItsThresholdStays) {
    // 24 / px = 1.51: w = smoothstep(1.5, 4, 1.51) ≈ 4.8e-5, skipped by the shader; 24 / px = 1.6:
    // w ≈ 0.0047, evaluated.
    EXPECT_FALSE(shader_switches(block(1.0f, 24.0f / 1.51f)).octaves & (1u << 4));
    EXPECT_TRUE(shader_switches(block(1.0f, 24.0f / 1.6f)).octaves & (1u << 4));
}

TEST(ShaderSwitches, ClosenessZeroLeavesOutEveryDetailBlock) {
    const ShaderSwitches s = shader_switches(block(0.0f, 0.03f));
    EXPECT_FALSE(s.detail);
    EXPECT_EQ(s.octaves, 0u);
    EXPECT_FALSE(s.baked || s.nobake || s.middle || s.far_layer || s.grain || s.near_light || s.micro);
}

TEST(ShaderSwitches, AlbedoLayersByMetresPerPixel) {
    // middle (1 − smoothstep(1, 5, px)), far smoothstep(0.4, 2, px), grain
    // (1 − smoothstep(0.10, 0.42, px)), each times the closeness, above 0.003.
    struct Case {
        float px;
        bool middle, far_layer, grain;
    } cases[] = {
        {0.03f, true, false, true},
        {0.4f, true, false, true},
        {1.15f, true, true, false},
        {5.0f, false, true, false},
    };
    for (const Case& c : cases) {
        const ShaderSwitches s = shader_switches(block(1.0f, c.px));
        EXPECT_EQ(s.middle, c.middle) << c.px;
        EXPECT_EQ(s.near_light, c.middle) << c.px;
        EXPECT_EQ(s.far_layer, c.far_layer) << c.px;
        EXPECT_EQ(s.grain, c.grain) << c.px;
    }
    Globals only_bump = block(1.0f, 1.15f);
    only_bump.win_p.w = 1.0f;
    const ShaderSwitches s = shader_switches(only_bump);
    EXPECT_FALSE(s.middle || s.far_layer || s.grain);
    EXPECT_TRUE(s.near_light && s.detail);
}

TEST(ShaderSwitches, ShadowLayersByStrengthAndStep) {
    // A layer with strength 0.001 or less is not sampled; a step of 0 takes one sample.
    struct Case {
        float near_strength, near_step, far_strength, far_step;
        bool near, near_pcf, far, far_pcf;
    } cases[] = {
        {0.0f, 1.0f / 2048, 0.0f, 0.0f, false, false, false, false},
        {0.001f, 1.0f / 2048, 0.001f, 1.0f / 2048, false, false, false, false},
        {0.85f, 1.0f / 2048, 0.62f, 0.0f, true, true, true, false},
        {-0.85f, 0.0f, 0.5f, 1.0f / 2048, true, false, true, true},
    };
    for (const Case& c : cases) {
        Globals g = block(1.0f, 1.0f);
        g.shadow_p = {c.near_strength, c.near_step, 0.0f, 0.0f};
        g.terrain_p = {c.far_strength, c.far_step, 0.0f, 0.0f};
        const ShaderSwitches s = shader_switches(g);
        EXPECT_EQ(s.near_shadow, c.near) << c.near_strength;
        EXPECT_EQ(s.near_pcf, c.near_pcf) << c.near_strength;
        EXPECT_EQ(s.far_shadow, c.far) << c.far_strength;
        EXPECT_EQ(s.far_pcf, c.far_pcf) << c.far_strength;
    }
}

TEST(ShaderSwitches, WindowMicroAndBake) {
    Globals g = block(1.0f, 1.0f);
    EXPECT_FALSE(shader_switches(g).window);
    g.win_p = {1.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_TRUE(shader_switches(g).window);
    EXPECT_FALSE(shader_switches(g).micro);
    g.win_p.y = 1.0f;
    EXPECT_TRUE(shader_switches(g).micro);
    g.params.x = 0.0f;  // the atlas needs the closeness too
    EXPECT_FALSE(shader_switches(g).micro);
    g.params = {1.0f, 1.0f, 0.0f, 0.0f};
    EXPECT_TRUE(shader_switches(g).baked && !shader_switches(g).nobake);
    g.params.z = 1.0f;
    EXPECT_TRUE(!shader_switches(g).baked && shader_switches(g).nobake);
}

TEST(ShaderSwitches, TheGeneralShaderHasNoDefines) {
    EXPECT_EQ(switch_defines(ALL_SWITCHES), "");
    ShaderSwitches s;
    s.near_shadow = false;
    s.octaves = 0x1F8;
    const std::string d = switch_defines(s);
    EXPECT_NE(d.find("#define SW_NEAR_SHADOW 0\n"), std::string::npos);
    EXPECT_NE(d.find("#define SW_OCTAVES 504\n"), std::string::npos);
    EXPECT_NE(d.find("#define SW_FAR_SHADOW 1\n"), std::string::npos);
}

}  // namespace
}  // namespace vesk::globe
