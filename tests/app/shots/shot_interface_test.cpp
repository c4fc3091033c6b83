// The world shot's interface layer: the warm-up's rate and the readouts it shows.

#include "app/shots/shot_interface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "camera/camera.h"

namespace vesk::app {
namespace {

// The rate is the frame count over the seconds they took: 90 / 3.0 = 30 and 90 / 0.5 = 180.
TEST(ShotInterface, WarmUpRateBoundsItsSeconds) {
    EXPECT_FLOAT_EQ(shot_fps(90, 3.0), 30.0f);
    EXPECT_FLOAT_EQ(shot_fps(90, 0.5), 180.0f);
    // A loop faster than the clock: seconds bounded below by a microsecond.
    EXPECT_FLOAT_EQ(shot_fps(90, 0.0), 90'000'000.0f);
    // A negative span meets the same floor as zero: 90 / 0.000001 = 90,000,000.
    EXPECT_FLOAT_EQ(shot_fps(90, -1.0), 90'000'000.0f);
    // Without the floor this would be a float division by zero, which gives infinity.
    EXPECT_TRUE(std::isfinite(shot_fps(90, 0.0)));
}

TEST(ShotInterface, ReadoutsShowTheRateTwiceAndTheFocusInDegrees) {
    Camera camera = Camera::create();
    camera.distance = 1234.5;
    // Gives the diagonal directions unit length: h² + h² = 1.
    const double h = std::sqrt(0.5);
    struct Case {
        DVec3 focus;
        double lon, lat;
    };
    // Longitude runs from +z towards +x and is signed, so (-h, 0, -h) is -135 and not 225. At the
    // pole x and z are both zero, and longitude 0 is expected.
    const Case cases[] = {
        {{0.0, 0.0, 1.0}, 0.0, 0.0},
        {{1.0, 0.0, 0.0}, 90.0, 0.0},
        {{-h, 0.0, -h}, -135.0, 0.0},
        {{0.0, h, h}, 0.0, 45.0},
        {{0.0, -1.0, 0.0}, 0.0, -90.0},
    };
    for (const Case& c : cases) {
        camera.focus = c.focus;
        const HudReadings r = shot_hud_readings(320, 200, 42.5f, camera, 1.25f, 0.0f);
        EXPECT_EQ(r.width, 320u);
        EXPECT_EQ(r.height, 200u);
        EXPECT_EQ(r.fps, 42.5f);
        EXPECT_EQ(r.average_fps, 42.5f);
        EXPECT_EQ(r.altitude_m, 1234.5);
        EXPECT_NEAR(r.longitude_deg, c.lon, 1e-9);
        EXPECT_NEAR(r.latitude_deg, c.lat, 1e-9);
        EXPECT_EQ(r.ui_scale, 1.25f);
        EXPECT_EQ(r.top, 0.0f);
    }
}

}  // namespace
}  // namespace vesk::app
