/*
 * Checks the values derived from a window's size and DPI, both at creation and after a resize, and
 * the mapping of pixels to normalised device coordinates.
 */
#include <gtest/gtest.h>

#include "platform/platform.h"

using namespace vesk;

TEST(Platform, DesktopDescriptionAndLogLine) {
    auto p = PlatformInfo::desktop(1280, 800, 1.5);
    EXPECT_EQ(p.describe(), "Платформа: Desktop 1280×800 px, DPI×1.50, Landscape, ui_scale=1.12");
    auto zero = PlatformInfo::desktop(0, 0, 0.0);
    // Zero sizes are raised to 1, so the aspect is 1 / 1 and never a division by zero. A square
    // counts as landscape.
    EXPECT_EQ(zero.width, 1u);
    EXPECT_EQ(zero.height, 1u);
    EXPECT_EQ(zero.aspect, 1.0f);
    EXPECT_EQ(zero.dpi_scale, 1.0f);
    EXPECT_EQ(zero.orientation, Orientation::Landscape);
    EXPECT_EQ(PlatformInfo::desktop(600, 900, 1.0).orientation, Orientation::Portrait);
}

TEST(Platform, UiScaleAndResize) {
    PlatformInfo p = PlatformInfo::desktop(800, 600, 5.0);
    EXPECT_FLOAT_EQ(p.ui_scale(), 1.5f);
    p.kind = PlatformKind::Mobile;
    p.dpi_scale = 0.5f;
    EXPECT_FLOAT_EQ(p.ui_scale(), 1.4f);
    p.resize(0, 700);
    EXPECT_EQ(p.width, 1u);
    EXPECT_EQ(p.height, 700u);
    EXPECT_EQ(p.orientation, Orientation::Portrait);
    p.resize(1920, 1080);
    EXPECT_FLOAT_EQ(p.aspect, 1920.0f / 1080.0f);
    EXPECT_EQ(p.orientation, Orientation::Landscape);
}

TEST(Platform, NdcPoint) {
    // Pixel y grows downwards and device y upwards, so the top left pixel corner maps to (-1, 1).
    EXPECT_EQ(ndc_point(0, 0, 200, 100), glm::vec2(-1.0f, 1.0f));
    EXPECT_EQ(ndc_point(200, 100, 200, 100), glm::vec2(1.0f, -1.0f));
    EXPECT_EQ(ndc_point(100, 50, 200, 100), glm::vec2(0.0f, 0.0f));
}
