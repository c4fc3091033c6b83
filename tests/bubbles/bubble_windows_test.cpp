// Status windows on the CPU: the label atlas, the window timers, the distance fades and
// limits, the 1,500 cap, the start-up switch and codes past the label table.

#include <gtest/gtest.h>

#include <cmath>

#include "bubbles/bubble_windows.h"
#include "core/env.h"

namespace vesk::bubbles {
namespace {

const DVec3 BUBBLE_WINDOWS_SITE = normalize(DVec3(0.3, 0.25, 0.9));

// `n` units at the site on flat ground, the eye `eye_m` above their window anchors.
struct Crowd {
    // The five vectors run in parallel: index i describes the same unit in each, so they must keep
    // equal lengths.
    std::vector<uint8_t> status;
    std::vector<uint8_t> life;
    std::vector<uint8_t> faction;
    std::vector<double> ground;
    std::vector<DVec3> positions;
    double camera_distance = 40.0;
    DVec3 eye;
    BubbleScene scene;

    // Window anchors sit 1.9 m above the ground, so the eye's radius is R + 1.9 + eye_m and eye_m
    // is the exact eye distance.
    Crowd(size_t n, uint8_t code, double eye_m = 30.0)
        : status(n, code), life(n, 0), faction(n, 1), ground(n, 0.0), positions(n, BUBBLE_WINDOWS_SITE),
          eye(BUBBLE_WINDOWS_SITE * (R + 1.9 + eye_m)) {
        scene.text_widths = build_label_atlas().text_widths;
    }
    void step(float dt) {
        // The input is filled by position, so these values must follow the order of its fields.
        scene.step({status, life, faction, ground, positions, eye, camera_distance, dt});
    }
    // A missing window reads as alpha 0, the same as one fully faded out.
    float alpha() const { return scene.instances.empty() ? 0.0f : scene.instances[0].misc.y; }
};

TEST(BubbleWindows, LabelAtlas) {
    const LabelAtlas atlas = build_label_atlas();
    // Each code owns a band eight rows high, so 240 rows hold codes 0 to 29.
    EXPECT_EQ(atlas.pixels.size(), 256u * 240u);
    EXPECT_EQ(atlas.text_widths[0], 0.0f);
    EXPECT_EQ(atlas.text_widths[8], 29.0f);    // "КОПАЮ"
    EXPECT_EQ(atlas.text_widths[17], 161.0f);  // the widest
    EXPECT_EQ(atlas.text_widths[16], 155.0f);
    // Counts fully lit pixels in one band; code 8 covers rows 64 to 71.
    auto lit_in_band = [&](size_t code) {
        size_t lit = 0;
        for (size_t y = code * 8; y < code * 8 + 8; ++y)
            for (size_t x = 0; x < 256; ++x) lit += atlas.pixels[y * 256 + x] == 255;
        return lit;
    };
    EXPECT_EQ(lit_in_band(0), 0u);
    EXPECT_GT(lit_in_band(8), 20u);
    for (size_t x = 0; x < 256; ++x) EXPECT_EQ(atlas.pixels[(8 * 8 + 7) * 256 + x], 0) << x;  // blank eighth row
}

TEST(BubbleWindows, FadeInHoldAndFadeOut) {
    Crowd c(1, 8);
    // Fading in takes 0.18 s, so 0.09 s gives half alpha.
    c.step(0.09f);
    EXPECT_NEAR(c.alpha(), 0.5f, 1e-4f);
    c.step(0.09f);
    EXPECT_NEAR(c.alpha(), 1.0f, 1e-4f);
    EXPECT_EQ(c.scene.instances[0].misc.x, 8.0f);
    EXPECT_EQ(c.scene.instances[0].misc.w, 29.0f);
    EXPECT_EQ(c.scene.instances[0].fac, 1.0f);

    c.status[0] = 0;
    // After the status clears, the window holds for 0.35 s and then fades for 0.3 s. Here 0.3 s is
    // still inside the hold.
    c.step(0.3f);
    EXPECT_NEAR(c.alpha(), 1.0f, 1e-4f);  // held
    c.step(0.2f);
    EXPECT_NEAR(c.alpha(), 0.5f, 1e-3f);  // 0.15 s into the 0.3 s fade
    c.status[0] = 6;                       // a new status during the fade
    // The window returns to full alpha at once instead of fading in again from zero.
    c.step(0.01f);
    EXPECT_NEAR(c.alpha(), 1.0f, 1e-4f);
    EXPECT_EQ(c.scene.instances[0].misc.x, 6.0f);

    c.status[0] = 0;
    // Just short of the 0.65 s total, so the old code is still remembered.
    c.step(0.64f);
    EXPECT_EQ(c.scene.unit_states[0].code, 6);
    c.step(0.02f);
    EXPECT_TRUE(c.scene.instances.empty());
    EXPECT_EQ(c.scene.unit_states[0].code, 0);  // gone after 0.65 s

    Crowd dying(1, 22);
    dying.step(0.5f);
    // The status stays 22 while the life value changes; 0.3 s later the label must still be fully
    // visible.
    dying.life[0] = 3;
    dying.step(0.3f);
    EXPECT_NEAR(dying.alpha(), 1.0f, 1e-4f);
    EXPECT_EQ(dying.scene.instances[0].misc.x, 22.0f);
}

TEST(BubbleWindows, CameraAndEyeDistances) {
    Crowd far(1, 8);
    far.camera_distance = 81.0;
    far.step(0.1f);
    EXPECT_TRUE(far.scene.instances.empty());
    EXPECT_NEAR(far.scene.unit_states[0].on_time, 0.1f, 1e-6f);  // the timers run
    far.camera_distance = 80.0;
    // A zero step adds no time, so the alpha comes from the 0.1 s gathered while the camera was
    // too far away.
    far.step(0.0f);
    EXPECT_NEAR(far.alpha(), 0.1f / 0.18f, 1e-4f);

    // The camera distance keeps its default of 40, so only the eye distance matters here. One
    // second is ample to finish the fade-in.
    Crowd at70(1, 8, 70.0);
    at70.step(1.0f);
    EXPECT_NEAR(at70.alpha(), 0.5f, 1e-3f);
    Crowd at85(1, 8, 85.1);
    at85.step(1.0f);
    EXPECT_TRUE(at85.scene.instances.empty());
}

TEST(BubbleWindows, CapCodesAndSwitch) {
    Crowd crowd(2000, 8);
    crowd.step(1.0f);
    ASSERT_EQ(crowd.scene.instances.size(), MAX_WINDOWS);
    // Index 1499 is the last window kept. Its value repeats every 97 units: 1499 % 97 = 44, giving
    // about 0.454.
    EXPECT_FLOAT_EQ(crowd.scene.instances[1499].misc.z, float(1499 % 97) / 97.0f);

    // Code 30 is the first one past the label table.
    Crowd odd(1, 30);
    odd.step(1.0f);
    EXPECT_TRUE(odd.scene.instances.empty());

    Crowd hidden(1, 8);
    hidden.scene.hidden = true;
    hidden.step(1.0f);
    EXPECT_TRUE(hidden.scene.instances.empty());

    for (const auto& [text, hides] : {std::pair{"1", true}, std::pair{"true", false}, std::pair{"0", false}}) {
        env::Override set("VESK_NOBUBBLES", text);
        EXPECT_EQ(hidden_from_env(), hides) << text;
    }
}

}  // namespace
}  // namespace vesk::bubbles
