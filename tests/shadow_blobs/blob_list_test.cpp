// The frame's spot list: the cap from VESK_SHADOWCAP, refused pushes, and the lamp spot rule
// (length by similar triangles, capped at six heights; no spot for low objects, weak lamps or
// an object right under its lamp).

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "shadow_blobs/blob_list.h"

namespace vesk::shadow_blobs {
namespace {

TEST(BlobCap, ParsedFromTheSwitchText) {
    const struct {
        std::optional<std::string> text;
        uint64_t cap;
    } cases[] = {{"+100", 100}, {"0", 64}, {"20000", 16'384}, {"-5", 16'384},
                 {"abc", 16'384}, {"", 16'384}, {std::nullopt, 16'384}, {"99999999999999999999999", 16'384}};
    for (const auto& c : cases) EXPECT_EQ(parse_blob_cap(c.text), c.cap) << c.text.value_or("(unset)");
}

TEST(BlobList, PushesBeyondTheCapAreDroppedAndCounted) {
    BlobList list = BlobList::with_cap(64);
    const Camera camera;
    const DVec3 up{0.0, 1.0, 0.0};
    for (int i = 0; i < 64; ++i) list.push_sun_shadow(camera, up, 0.0, 1.0f, 1.0f);
    EXPECT_EQ(list.dropped, 0u);
    list.push_sun_shadow(camera, up, 0.0, 1.0f, 1.0f);
    const lights::LampSource lamp{normalize(up + DVec3(10.0 / R, 0.0, 0.0)), 12.0, 30.0f, 1.0f};
    list.push_lamp_shadow(camera, up, 0.0, 1.0f, 2.0f, lamp);
    EXPECT_EQ(list.instances.size(), 64u);
    EXPECT_EQ(list.dropped, 2u);
    list.clear();
    EXPECT_TRUE(list.instances.empty());
    EXPECT_EQ(list.dropped, 0u);
}

TEST(BlobList, SunSpotLiesAtTheFootRelativeToTheEye) {
    BlobList list = BlobList::with_cap(BLOB_CAP_MAX);
    Camera camera;
    camera.focus = {0.0, 1.0, 0.0};
    camera.distance = 100.0;
    camera.ground = 4.0;
    list.push_sun_shadow(camera, {0.0, 2.0, 0.0}, 4.0, 1.5f, 2.5f);  // direction need not be unit
    ASSERT_EQ(list.instances.size(), 1u);
    const BlobInstance& b = list.instances[0];
    EXPECT_NEAR(b.base.y, -100.0f, 1e-3f);
    EXPECT_EQ(b.base.w, 1.5f);
    EXPECT_EQ(b.up, glm::vec4(0.0f, 1.0f, 0.0f, 2.5f));
    EXPECT_EQ(b.lamp, glm::vec4(0.0f));
}

struct LampCase {
    const char* what;
    double lamp_m;        // horizontal distance of the lamp from the object
    double lamp_height;   // above R (the object's ground is 0)
    float height;         // object
    float strength;
    std::optional<double> length;  // none: no spot
};

TEST(BlobList, LampSpotFollowsTheLampGeometry) {
    const DVec3 up{0.0, 1.0, 0.0};
    const DVec3 east{1.0, 0.0, 0.0};
    const LampCase cases[] = {
        {"10 m away, 12 m up, 2 m tall", 10.0, 12.0, 2.0f, 1.0f, 2.0},
        {"50 m away", 50.0, 12.0, 2.0f, 1.0f, 10.0},
        {"70 m away: six heights", 70.0, 12.0, 2.0f, 1.0f, 12.0},
        {"lamp below the top: H = h + 0.5", 2.0, 1.0, 2.0f, 1.0f, 2.0 * 2.0 * 2.0},
        {"too low to cast", 10.0, 12.0, 0.04f, 1.0f, std::nullopt},
        {"too weak", 10.0, 12.0, 2.0f, 0.01f, std::nullopt},
        {"just above both limits", 10.0, 12.0, 0.06f, 0.03f, 10.0 * 0.06 / (12.0 - 0.06)},
        {"right under the lamp", 0.3, 12.0, 2.0f, 1.0f, std::nullopt},
    };
    for (const LampCase& c : cases) {
        SCOPED_TRACE(c.what);
        BlobList list = BlobList::with_cap(BLOB_CAP_MAX);
        const lights::LampSource lamp{normalize(up + east * (c.lamp_m / R)), c.lamp_height, 40.0f, c.strength};
        list.push_lamp_shadow(Camera{}, up, 0.0, 0.8f, c.height, lamp);
        if (!c.length) {
            EXPECT_TRUE(list.instances.empty());
            continue;
        }
        ASSERT_EQ(list.instances.size(), 1u);
        const BlobInstance& b = list.instances[0];
        EXPECT_NEAR(b.lamp.w, *c.length, 1e-3 * *c.length);
        EXPECT_NEAR(b.lamp.x, -1.0f, 1e-5f);  // away from the lamp
        EXPECT_EQ(b.base.w, 0.8f);
        EXPECT_EQ(b.up.w, c.height);
    }
}

}  // namespace
}  // namespace vesk::shadow_blobs
