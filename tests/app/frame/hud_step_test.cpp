// The playing frame's HUD step: what the readouts and the cockpit's instruments are handed,
// and the status message in a cockpit frame.

#include "app/frame/hud_step.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geo/sphere.h"

namespace vesk::app {
namespace {

// Builds an AppState and a WorldSnapshot by hand and reads back what the HUD step derives from
// them. Camera numbers come through hud_readings, the instruments of side zero's hopper through
// cockpit_inputs, and the status message through a whole hud_step. Buildings are taken from the
// state but hoppers from the snapshot, so a case with a landing pad has to fill both.
const DVec3 SITE = normalize(DVec3(0.3, 0.5, 0.8));

// Dividing by R turns metres into an angle in radians. A negative m goes west, so -300 gives a
// point 300 m away at bearing 270.
DVec3 hud_step_east_of(const DVec3& c, double m) {
    const TangentBasis tb = tangent_basis(c);
    return offset_on_sphere(c, tb.east, tb.north, m / R, 0.0);
}

AppState window_state() {
    AppState s;
    s.gpu.config.width = 1280;
    s.gpu.config.height = 720;
    return s;
}

SnapshotHopper hopper(uint8_t side, const DVec3& at, const DVec3& heading) {
    SnapshotHopper h;
    h.faction = side;
    h.normal = at;
    h.heading = heading;
    h.alt_m = 120.0;
    h.fuel_kg = 3800.0f;
    return h;
}

Building pad(const DVec3& at, uint8_t side, BuildingState state = BuildingState::operational()) {
    Building b = Building::create(BuildingKind::LandingPad, at, tangent_basis(at).north, state);
    b.faction = side;
    return b;
}

TEST(HudStep, ReadoutsTakeTheFocusInDegreesAndTheTopUnderTheButtons) {
    AppState s = window_state();
    s.camera.distance = 1234.5;
    s.camera.focus = normalize(DVec3(1.0, 1.0, 0.0));  // longitude 90, latitude 45
    s.ui.ui_scale = 1.0f;
    s.ui.hud_collapsed = true;
    HudReadings r = hud_readings(s);
    EXPECT_EQ(r.width, 1280u);
    EXPECT_DOUBLE_EQ(r.altitude_m, 1234.5);
    EXPECT_NEAR(r.longitude_deg, 90.0, 1e-9);
    EXPECT_NEAR(r.latitude_deg, 45.0, 1e-9);
    // m = 720: b = max(0.06·720·1, 38) = 43.2, c = 8.64; collapsed 7.2 + b + c, expanded 3b + c more.
    EXPECT_NEAR(r.top, 7.2f + 43.2f + 8.64f, 1e-3f);
    s.ui.hud_collapsed = false;
    r = hud_readings(s);
    EXPECT_NEAR(r.top, 7.2f + 4.0f * 43.2f + 2.0f * 8.64f, 1e-3f);
}

TEST(HudStep, CockpitShowsSideZerosFirstHopperWithItsNearestPad) {
    AppState s = window_state();
    WorldSnapshot snap;
    const TangentBasis tb = tangent_basis(SITE);
    snap.hoppers = {hopper(1, SITE, tb.north)};
    EXPECT_FALSE(cockpit_inputs(s, snap));  // only the other side's

    snap.hoppers.push_back(hopper(0, SITE, tb.east));
    // The two closest pads must lose: the one at 50 m is still being built and the one at 100 m
    // belongs to side 1. That leaves 900 m east and 300 m west, and the western one is nearer.
    s.frame_buildings = {pad(hud_step_east_of(SITE, 900.0), 0), pad(hud_step_east_of(SITE, -300.0), 0),
                         pad(hud_step_east_of(SITE, 100.0), 1),  // the other side's
                         pad(hud_step_east_of(SITE, 50.0), 0, BuildingState::construction(0.5f))};
    const auto in = cockpit_inputs(s, snap);
    ASSERT_TRUE(in);
    EXPECT_EQ(in->altitude, 120.0f);
    EXPECT_NEAR(in->heading, 90.0f, 1e-3f);
    EXPECT_EQ(in->fuel, 0.5f);
    ASSERT_TRUE(in->pad);
    EXPECT_NEAR(in->pad->distance, 300.0, 0.5);
    EXPECT_NEAR(in->pad->bearing, 270.0f, 0.1f);
    EXPECT_EQ(in->view, 0);  // no cockpit open: the nose tab

    s.cockpit = CommandOrigin::pc();
    s.cockpit_session.view = CockpitView::Rear;
    s.cockpit_session.auto_trim = true;
    // 3800 kg read as 0.5, so 7600 kg is a full gauge and 9000 kg has to stop at 1. Index 1 is the
    // own hopper, which was pushed second.
    snap.hoppers[1].fuel_kg = 9000.0f;
    const auto seated = cockpit_inputs(s, snap);
    EXPECT_EQ(seated->view, 2);
    EXPECT_TRUE(seated->auto_horizon);
    EXPECT_EQ(seated->fuel, 1.0f);
}

TEST(HudStep, CockpitFrameAgesTheStatusMessageOnceAndDrawsIt) {
    AppState s = window_state();
    WorldSnapshot snap;
    s.cockpit = CommandOrigin::pc();
    // The rectangles of a cockpit frame without a message are the base for the comparison below.
    hud_step(s, snap, 0.25f);
    const size_t quiet = s.ui.rects.size();
    s.status_message = "ХОППЕР В ПОЛЕТЕ";
    s.status_timer = 1.0f;
    hud_step(s, snap, 0.25f);
    // One ageing by 0.25 leaves 0.75; a second one in the same step would leave 0.5.
    EXPECT_EQ(s.status_timer, 0.75f);
    EXPECT_GT(s.ui.rects.size(), quiet);
}

}  // namespace
}  // namespace vesk::app
