/*
 * Checks the per-frame steps that turn a world snapshot and pointer input into camera following,
 * order lines and the selection frame. follow_selection reads the snapshot and answers by pushing
 * a focus command on the bus or by switching following off. build_order_lines filters routes and
 * hopper flights by side, with hopper_arc supplying the flight curve, and refresh_order_lines
 * stores the outcome in AppState. refresh_selection_frame does the same for a pending mouse or
 * touch rectangle.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "app/app_state.h"
#include "app/frame/control_frame.h"
#include "app/state/order_lines.h"

#include "app/ground_points.h"

namespace vesk {
namespace {

using test::east_of;
using test::SITE;

// Two live units of side 0 and one dead one; none selected.
WorldSnapshot three_units() {
    // The arrays are parallel: index i is the same unit in each, so a unit added here needs an
    // entry in all five.
    WorldSnapshot snap;
    snap.normal = {SITE, east_of(SITE, 10.0), east_of(SITE, 20.0)};
    snap.heading = snap.normal;
    snap.faction = {0, 0, 0};
    snap.state = {0, 0, UNIT_DEAD};
    snap.selected = {0, 0, 0};
    return snap;
}

SnapshotHopper flying(const DVec3& from, const DVec3& to, uint8_t side = 0) {
    SnapshotHopper h;
    h.normal = from;
    h.flight_target = to;
    h.faction = side;
    h.state = HopperState::AutoFlight;
    return h;
}

TEST(CameraFollow, NoSelectedUnitPushesNothing) {
    AppState s;
    s.follow_mode = true;
    s.camera.distance = 300.0;
    s.no_interp = true;
    app::follow_selection(s, three_units());
    EXPECT_TRUE(s.bus.records.empty());
    // An empty selection leaves following on, so it resumes once something is selected.
    EXPECT_TRUE(s.follow_mode);
}

TEST(CameraFollow, FocusesOnTheLiveSelectedUnits) {
    AppState s;
    s.follow_mode = true;
    // Exactly 600 m still follows; the next test switches off at 601 m.
    s.camera.distance = 600.0;
    // The expected focus is worked out from the raw snapshot normals, so smoothing is turned off.
    s.no_interp = true;
    WorldSnapshot snap = three_units();
    snap.selected = {1, 1, 1};  // the dead one does not count
    app::follow_selection(s, snap);
    ASSERT_EQ(s.bus.records.size(), 1u);
    const auto& focus = std::get<cmd::CameraFocus>(s.bus.records[0].command);
    // The units stand at 0, 10 and 20 m, so the two live ones centre on 5 m. Counting the dead one
    // would give 10 m.
    EXPECT_LT(glm::length(focus.normal - glm::normalize(snap.normal[0] + snap.normal[1])), 1e-12);
}

TEST(CameraFollow, SwitchesOffBeyondSixHundredMetres) {
    AppState s;
    s.follow_mode = true;
    s.camera.distance = 601.0;
    WorldSnapshot snap = three_units();
    snap.selected = {1, 0, 0};
    app::follow_selection(s, snap);
    EXPECT_FALSE(s.follow_mode);
    EXPECT_TRUE(s.bus.records.empty());
}

TEST(OrderLines, HopperArcHasSeventeenPointsForAHundredKilometres) {
    const DVec3 to = east_of(SITE, 100'000.0);
    const auto arc = hopper_arc(SITE, to);
    // Points are segments plus one, so this arc has 16 segments. A flight to its own start has no
    // arc at all, rather than a single point.
    ASSERT_EQ(arc.size(), 17u);
    EXPECT_LT(glm::length(arc.front() - SITE), 1e-12);
    EXPECT_LT(glm::length(arc.back() - to), 1e-12);
    EXPECT_TRUE(hopper_arc(SITE, SITE).empty());
    EXPECT_EQ(hopper_arc(SITE, east_of(SITE, 3'000'000.0)).size(), 97u);  // 120 segments capped at 96
}

TEST(OrderLines, OwnRoutesThenOwnHoppersInAutomaticFlight) {
    WorldSnapshot snap;
    OrderLine own{{SITE, east_of(SITE, 50.0)}, east_of(SITE, 50.0), 0, {}};
    OrderLine enemy{{SITE, east_of(SITE, 70.0)}, east_of(SITE, 70.0), 1, {}};
    // The enemy route comes first, so taking the first entry instead of filtering by side would
    // fail.
    snap.order_lines = {enemy, own};
    // One of the four hoppers earns a line: the second has no distance to fly, the third belongs
    // to side 1 and the parked one is not in automatic flight.
    snap.hoppers = {flying(SITE, east_of(SITE, 100'000.0)), flying(SITE, SITE), flying(SITE, east_of(SITE, 1e4), 1)};
    SnapshotHopper parked = flying(SITE, east_of(SITE, 1e4));
    parked.state = HopperState::Parked;
    snap.hoppers.push_back(parked);
    const auto lines = build_order_lines(snap, 0);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].target, own.anchor);
    EXPECT_EQ(lines[0].route, own.points);
    EXPECT_EQ(lines[1].target, east_of(SITE, 100'000.0));
    EXPECT_EQ(lines[1].route.size(), 17u);
    EXPECT_TRUE(build_order_lines(snap, std::nullopt).empty());
}

TEST(OrderLines, NoneForAnAiMatchOrALanguageModelOnSideZero) {
    // Either of the first two flags suppresses the lines for side 0; with both off the given side
    // comes back unchanged.
    EXPECT_EQ(order_line_side(true, false, 0), std::nullopt);
    EXPECT_EQ(order_line_side(false, true, 0), std::nullopt);
    EXPECT_EQ(order_line_side(false, false, 1), std::optional<uint8_t>(1));

    AppState s;
    s.ai_vs_ai_observer = true;
    WorldSnapshot snap;
    snap.order_lines = {OrderLine{{SITE, east_of(SITE, 50.0)}, east_of(SITE, 50.0), 0, {}}};
    // A leftover line shows that the refresh clears old contents when there is no side to draw
    // for.
    s.order_lines = {MarkerLine{}};
    app::refresh_order_lines(s, snap);
    EXPECT_TRUE(s.order_lines.empty());
    s.ai_vs_ai_observer = false;
    app::refresh_order_lines(s, snap);
    EXPECT_EQ(s.order_lines.size(), 1u);
}

TEST(SelectionFrame, DragIsStoredNormalised) {
    AppState s;
    s.drag.frame_pending = true;
    s.drag.frame_start = {300.0f, 200.0f};
    s.drag.frame_current = {100.0f, 50.0f};
    app::refresh_selection_frame(s);
    EXPECT_TRUE(s.selection_frame_shown);
    // Stored as smaller x, smaller y, larger x, larger y, whatever the drag direction: 300,200 to
    // 100,50 becomes 100,50,300,200.
    EXPECT_EQ(s.selection_frame, (std::array<float, 4>{100.0f, 50.0f, 300.0f, 200.0f}));
    // With the mouse drag no longer pending, the touch rectangle supplies the frame and gets the
    // same corner sorting.
    s.drag.frame_pending = false;
    s.touch.track.rect_pending = true;
    s.touch.track.rect_from = {0.5f, -0.5f};
    s.touch.track.rect_to = {-0.5f, 0.5f};
    app::refresh_selection_frame(s);
    EXPECT_EQ(s.selection_frame, (std::array<float, 4>{-0.5f, -0.5f, 0.5f, 0.5f}));
    s.touch.track.rect_pending = false;
    app::refresh_selection_frame(s);
    EXPECT_FALSE(s.selection_frame_shown);
    EXPECT_EQ(s.selection_frame, (std::array<float, 4>{-0.5f, -0.5f, 0.5f, 0.5f})) << "the old frame is kept";
}

}  // namespace
}  // namespace vesk
