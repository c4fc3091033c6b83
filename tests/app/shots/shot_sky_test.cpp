// The sky diagnostics of a world shot: the sky camera's aim and the sky report's lines.

#include "app/shots/shot_sky.h"

#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

namespace vesk::app {
namespace {

constexpr double SHOT_SKY_DEG = 3.14159265358979323846 / 180.0;

// Numbers are taken in order, the first as azimuth and the second as elevation, and items that are
// not numbers are skipped. In "x,200" the 200 is therefore the first number and becomes the
// azimuth, with no elevation.
TEST(ShotSky, AimFromTheList) {
    struct Case {
        std::string text;
        double azimuth;
        // Empty means that no elevation was given, which differs from a given 0: the camera then
        // uses its own 6°.
        std::optional<double> elevation;
    };
    const Case cases[] = {
        {"90", 90.0, std::nullopt}, {"", 0.0, std::nullopt},     {"45,30", 45.0, 30.0},
        {"x,200", 200.0, std::nullopt}, {" 10 , abc , 20 ", 10.0, 20.0},
    };
    for (const Case& c : cases) {
        const SkyAim aim = sky_aim(c.text);
        EXPECT_EQ(aim.azimuth_deg, c.azimuth) << c.text;
        EXPECT_EQ(aim.elevation_deg, c.elevation) << c.text;
    }
}

// The view direction of a posed camera in the local east, north and up of its focus.
glm::dvec3 local_view(const Camera& c) {
    // Throws if the camera is not in pose mode, so callers check is_pose() first.
    const auto& pose = std::get<PoseMode>(c.mode);
    const DVec3 v = glm::normalize(pose.target - pose.eye);
    // Used as a unit vector, so the focus must be normalised.
    const DVec3 up = c.focus;
    // For a focus at +z this gives +x. The focus must not lie on the y axis, where the cross
    // product is zero and has no direction.
    const DVec3 east = glm::normalize(glm::cross(DVec3(0.0, 1.0, 0.0), up));
    // Already of unit length, being the product of two perpendicular unit vectors.
    const DVec3 north = glm::cross(up, east);
    return {glm::dot(v, east), glm::dot(v, north), glm::dot(v, up)};
}

TEST(ShotSky, CameraLooksAlongTheAimFromThePersonsEye) {
    struct Case {
        std::string text;
        double azimuth_deg, elevation_deg;
    };
    // The last case gives an elevation of 0, which must be kept and not replaced by the default
    // 6°.
    const Case cases[] = {
        {"90", 90.0, 6.0},    // due east, 6° up
        {"", 0.0, 6.0},       // due north, 6° up
        {"180,30", 180.0, 30.0},
        {"-90,0", -90.0, 0.0},
    };
    for (const Case& c : cases) {
        Camera camera = Camera::create();
        // A focus off all the axes mixes the three components, so swapped or mirrored axes show up
        // in the result.
        camera.focus = glm::normalize(DVec3(0.2, 0.3, 0.9));
        // A ground well away from zero exposes an eye placed from R alone: 2 m above R would give
        // a height of -98 m.
        camera.ground = 100.0;
        aim_sky_camera(camera, sky_aim(c.text));
        ASSERT_TRUE(camera.is_pose()) << c.text;
        const glm::dvec3 v = local_view(camera);
        const double a = c.azimuth_deg * SHOT_SKY_DEG, e = c.elevation_deg * SHOT_SKY_DEG;
        // The aim as a unit vector in east, north and up. For azimuth 90° and elevation 6° it is
        // about (0.995, 0, 0.105).
        EXPECT_NEAR(v.x, std::cos(e) * std::sin(a), 1e-6) << c.text;
        EXPECT_NEAR(v.y, std::cos(e) * std::cos(a), 1e-6) << c.text;
        EXPECT_NEAR(v.z, std::sin(e), 1e-6) << c.text;
        // A person stands on the ground under the focus.
        const double height = glm::length(std::get<PoseMode>(camera.mode).eye) - R - camera.ground;
        EXPECT_GT(height, 0.5) << c.text;
        EXPECT_LT(height, 3.0) << c.text;
    }
}

TEST(ShotSky, PlaceInTheLocalFrame) {
    const DVec3 f{0.0, 0.0, 1.0};  // east +x, north +y
    struct Case {
        DVec3 dir;
        double elevation, azimuth;
    };
    const double s = std::sin(10.0 * SHOT_SKY_DEG), c = std::cos(10.0 * SHOT_SKY_DEG);
    // Azimuth is clockwise from north. Straight up and straight down have no east or north part,
    // and azimuth 0 is expected there.
    const Case cases[] = {
        {{0.0, 1.0, 0.0}, 0.0, 0.0},
        {{1.0, 0.0, 0.0}, 0.0, 90.0},
        {{-s, c, 0.0}, 0.0, 350.0},  // −10° is printed as 350
        {{0.0, -1.0, 0.0}, 0.0, 180.0},
        {{0.0, 0.0, 1.0}, 90.0, 0.0},
        {{0.0, 0.0, -1.0}, -90.0, 0.0},
    };
    for (const Case& k : cases) {
        const SkyPlace p = sky_place(f, k.dir);
        EXPECT_NEAR(p.elevation_deg, k.elevation, 1e-9);
        EXPECT_NEAR(p.azimuth_deg, k.azimuth, 1e-9);
    }
}

TEST(ShotSky, ReportLines) {
    Camera camera = Camera::create();
    camera.focus = DVec3(0.0, 0.0, 1.0);
    camera.ground = 12.5;
    // This camera is not posed, so the report prints its distance as the eye's altitude.
    camera.distance = 300.0;
    SkyBodies b;
    // An elevation of exactly 0 is reported as behind the horizon; only the body at 30° is
    // reported above it.
    b.sun = {0.0f, 1.0f, 0.0f};  // on the horizon, due north
    const float e = static_cast<float>(30.0 * SHOT_SKY_DEG), a = static_cast<float>(-10.0 * SHOT_SKY_DEG);
    // East, north and up components of azimuth -10° and elevation 30° at this focus; the report
    // prints the azimuth as 350.0.
    b.inner_moon = {std::cos(e) * std::sin(a), std::cos(e) * std::cos(a), std::sin(e)};
    b.outer_moon = {0.0f, 0.0f, -1.0f};
    b.atmosphere = 0.5f;
    b.horizon_dip = -0.01234f;
    const auto lines = sky_report(88'775.0, b, camera);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "SKY_DBG vesk_time=88775 с (сол 1.000)");
    EXPECT_EQ(lines[1], "SKY_DBG atmo=0.500 dip=-0.0123 ground=12.5 м alt_eye=300.0 м");
    // Elevation is padded to six characters and azimuth to five, which keeps the columns of the
    // three bodies aligned.
    EXPECT_EQ(lines[2], "SKY_DBG Солнце: высота    0.0° азимут   0.0° (за горизонтом)");
    EXPECT_EQ(lines[3], "SKY_DBG Фобос : высота   30.0° азимут 350.0° (над горизонтом)");
    EXPECT_EQ(lines[4], "SKY_DBG Деймос: высота  -90.0° азимут   0.0° (за горизонтом)");
}

TEST(ShotSky, EyeAltitudeOfAPose) {
    Camera camera = Camera::create();
    camera.focus = DVec3(0.0, 0.0, 1.0);
    camera.ground = 40.0;
    // The eye is R + 42.5 from the centre; less R and the ground's 40 that leaves 2.5 m. In a pose
    // the altitude comes from the eye's position, not from the distance.
    camera.mode = PoseMode{DVec3(0.0, 0.0, R + 40.0 + 2.5), DVec3(0.0, 1.0, R), DVec3(0.0, 0.0, 1.0), 0.8f};
    const auto lines = sky_report(0.0, SkyBodies{}, camera);
    EXPECT_EQ(lines[0], "SKY_DBG vesk_time=0 с (сол 0.000)");
    EXPECT_NE(lines[1].find("ground=40.0 м alt_eye=2.5 м"), std::string::npos) << lines[1];
}

}  // namespace
}  // namespace vesk::app

namespace vesk::app {
namespace {

// The limit is strict: 0.75, which a float holds exactly, counts as bad and 0.7501 as ok. The
// first list therefore has 3 ok (0.9, 1.0, 0.7501) and 2 bad (0.75, 0.2).
TEST(ShotSiteDemo, CountsCellsFittingBetterThanThreeQuarters) {
    auto cells = [](std::initializer_list<float> fits) {
        std::vector<sitemap::SiteCell> out;
        // Only the fit differs between the cells, so the counts depend on nothing else.
        for (float f : fits) out.push_back({DVec3(0.0, 1.0, 0.0), 0.0, f});
        return out;
    };
    EXPECT_EQ(site_demo_line(cells({0.9f, 0.75f, 0.2f, 1.0f, 0.7501f})), "SITEDEMO_RESULT pts=5 ok=3 bad=2");
    // An empty list still gives a full line, with zeros.
    EXPECT_EQ(site_demo_line(cells({})), "SITEDEMO_RESULT pts=0 ok=0 bad=0");
    EXPECT_EQ(site_demo_line(cells({0.0f, 0.5f})), "SITEDEMO_RESULT pts=2 ok=0 bad=2");
}

}  // namespace
}  // namespace vesk::app
