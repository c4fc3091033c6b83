/*
 * Checks how world positions and times become HUD labels, markers, pins and preview routes.
 * Positions are unit directions from the globe's centre, so multiplying by R gives metres, and
 * east_of places points around SITE. The marker tests look through standing_camera at ground
 * level, while the pin and label tests use over_site, which centres SITE in an 800 by 600 window,
 * so whatever should lie at SITE must land near pixel (400, 300). Those tests fill a WorldSnapshot
 * by hand and pass it to AppState's project functions.
 */
#include <gtest/gtest.h>

#include <memory>

#include <glm/geometric.hpp>

#include "app/app_state.h"
#include "app/hud/hud_projections.h"
#include "app/hud/projections.h"

#include "app/ground_points.h"
#include "app/network_match.h"
#include "llm_link/commander.h"

namespace vesk {
namespace {

using test::east_of;
using test::SITE;

// Leading units that are zero are dropped and the units after the first keep two digits: 7384 is
// 2·3600 + 3·60 + 4, and 60 still shows its 00 seconds. The hopper form takes a float and shows a
// negative time as 0.
TEST(EtaText, HourMinuteAndSecondFormats) {
    const std::pair<uint32_t, std::string_view> cases[] = {
        {3600, "1Ч 00М 00С"}, {3599, "59М 59С"}, {61, "1М 01С"}, {60, "1М 00С"}, {59, "59С"}, {0, "0С"},
        {7384, "2Ч 03М 04С"}, {3659, "1Ч 00М 59С"},
    };
    for (const auto& [t, want] : cases) EXPECT_EQ(eta_text(t), want) << t;
    EXPECT_EQ(hopper_eta_text(125.0f), "ХОППЕР - 2М 05С");
    EXPECT_EQ(hopper_eta_text(-3.0f), "ХОППЕР - 0С");
}

// A camera standing 2 m above the ground at `at`, looking along the ground toward `look`.
ScreenProjection standing_camera(const DVec3& at, const DVec3& look) {
    // The up vector is `at` itself, because the local vertical on the globe is the direction from
    // its centre. The aspect 2.0 passed to view_proj must stay equal to width over height, 1000 /
    // 500.
    Camera c;
    PoseMode pose;
    pose.eye = at * (R + 2.0);
    pose.target = look * (R + 2.0);
    pose.pose_up = at;
    pose.pose_fov = 1.2f;
    c.mode = pose;
    ScreenProjection p;
    p.width = 1000.0f;
    p.height = 500.0f;
    p.view_proj = c.view_proj(2.0f);
    p.eye = pose.eye;
    return p;
}

TEST(SelectionMarkerProjection, EdgeBehindGivesTheFallbackRadiusCentreBehindNothing) {
    // The ring's edge lies 20 m east of the centre; the eye stands 10 m east of it.
    const DVec3 centre = SITE;
    const DVec3 eye = east_of(SITE, 10.0);
    const glm::vec4 colour = SELECTION_OWN_COLOUR;
    // Looking west, the centre is 10 m ahead and the ring's edge 10 m behind, so no span can be
    // measured and the fallback of 0.025 · 1000 = 25 px applies, above the floor of 20.
    const SelectionMarker looking_west = selection_marker(standing_camera(eye, east_of(SITE, -50.0)), centre, 0.0, 20.0, colour);
    ASSERT_TRUE(looking_west.present);
    EXPECT_FLOAT_EQ(looking_west.radius_px, std::max(0.025f * 1000.0f, 20.0f));
    EXPECT_EQ(looking_west.colour, colour);
    const SelectionMarker looking_east = selection_marker(standing_camera(eye, east_of(SITE, 60.0)), centre, 0.0, 20.0, colour);
    EXPECT_FALSE(looking_east.present);
}

TEST(SelectionMarkerProjection, RadiusIsHalfTheNdcSpanInPixelsAtLeastTwenty) {
    const ScreenProjection proj = standing_camera(east_of(SITE, -200.0), SITE);
    const SelectionMarker m = selection_marker(proj, SITE, 0.0, 20.0, SELECTION_OWN_COLOUR);
    ASSERT_TRUE(m.present);
    // The edge is rebuilt here as 20 m along the east tangent, then normalised back onto the
    // sphere. NDC runs from -1 to 1, so one unit is half the 1000 px width, hence the factor 0.5.
    const DVec3 edge = normalize(SITE + tangent_basis(SITE).east * (20.0 / R));
    const float span = glm::length(*proj.ndc(edge * R) - *proj.ndc(SITE * R));
    EXPECT_FLOAT_EQ(m.radius_px, std::max(0.5f * span * 1000.0f, 20.0f));
    const SelectionMarker tiny = selection_marker(proj, SITE, 0.0, 0.01, SELECTION_OWN_COLOUR);
    EXPECT_FLOAT_EQ(tiny.radius_px, 20.0f);
}

TEST(ReadoutsOffset, CollapsedAndExpanded) {
    // 1280 × 800, scale 1: b = max(0.06·800, 38) = 48, c = 9.6.
    EXPECT_FLOAT_EQ(readouts_top_offset(1280.0f, 800.0f, 1.0f, true), 8.0f + 48.0f + 9.6f);
    // Expanding adds three more rows of b and one gap: 65.6 + 144 + 9.6 = 219.2.
    EXPECT_FLOAT_EQ(readouts_top_offset(1280.0f, 800.0f, 1.0f, false), 8.0f + 48.0f + 9.6f + 3.0f * 48.0f + 9.6f);
    // Small window: b = 38·u wins.
    EXPECT_FLOAT_EQ(readouts_top_offset(400.0f, 300.0f, 1.25f, true), 3.0f + 47.5f + 3.6f);
    // The scale does not grow in proportion to its input: 2 gives 1.25 and 5 only 1.5, while with
    // the flag set even 0.5 gives 1.4.
    EXPECT_FLOAT_EQ(hud_scale(2.0f, false), 1.25f);
    EXPECT_FLOAT_EQ(hud_scale(5.0f, false), 1.5f);
    EXPECT_FLOAT_EQ(hud_scale(0.5f, true), 1.4f);
}

AppState over_site() {
    AppState s;
    s.terrain = std::make_shared<const Terrain>(Terrain::flat_terrain());
    s.gpu.config.width = 800;
    s.gpu.config.height = 600;
    s.camera.focus = SITE;
    s.camera.distance = 600.0;
    s.camera.ground = s.terrain->height_at(SITE);
    return s;
}

TEST(HeadquartersPins, MainBasesElseTheFirstLiveUnitNoneInANetworkMatch) {
    AppState s = over_site();
    WorldSnapshot snap;
    snap.normal = {east_of(SITE, 30.0), SITE, east_of(SITE, -40.0)};
    snap.faction = {0, 0, 0};
    snap.state = {UNIT_DEAD, 0, 0};
    SnapshotBuilding base;
    base.kind = BuildingKind::MainBase;
    base.faction = 1;
    base.normal = east_of(SITE, 60.0);
    base.state = BuildingState::operational();
    // The site keeps the base's place 60 m east of the focus, so a pin wrongly put on it would
    // miss the x of 400 expected for side 0.
    SnapshotBuilding site = base;
    site.faction = 0;
    site.state = BuildingState::construction(0.5f);  // not operational: side 0 falls back to a unit
    snap.buildings = {base, site};

    const auto pins = s.project_entity_markers(snap);
    ASSERT_EQ(pins.size(), 2u);
    EXPECT_EQ(pins[0].colour, HEADQUARTERS_COLOURS[0]);
    EXPECT_TRUE(pins[0].label.empty());
    EXPECT_NEAR(pins[0].pixel.x, 400.0f, 1.0f) << "side 0's first live unit is at the focus";
    EXPECT_NEAR(pins[0].pixel.y, 300.0f, 1.0f);
    EXPECT_EQ(pins[1].colour, HEADQUARTERS_COLOURS[1]);

    // Side 1 keeps its pin through its main base, so the one pin left is not a unit's.
    snap.state = {UNIT_DEAD, UNIT_DEAD, UNIT_DEAD};
    EXPECT_EQ(s.project_entity_markers(snap).size(), 1u) << "no base and no live unit: no pin";
    s.match_flag = true;
    EXPECT_EQ(s.project_entity_markers(snap).size(), 1u) << "the local match switch alone keeps the pins";
    test::join_network_match(s, 0);
    EXPECT_TRUE(s.project_entity_markers(snap).empty()) << "a network match hides them";
}

TEST(EtaLabels, HopperLabelAtTheArcMidpointOnlyForThePlayersSide) {
    AppState s = over_site();
    WorldSnapshot snap;
    SnapshotHopper h;
    h.normal = east_of(SITE, -100.0);
    h.flight_target = east_of(SITE, 100.0);
    h.state = HopperState::AutoFlight;
    h.eta_s = 125.0f;
    snap.hoppers = {h};
    const auto labels = s.project_overlays(snap);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].text, "ХОППЕР - 2М 05С");
    EXPECT_NEAR(labels[0].pixel.x, 400.0f, 1.0f);
    s.ai_vs_ai_observer = true;
    EXPECT_TRUE(s.project_overlays(snap).empty());
}

OrderLine walking(std::vector<DVec3> points, uint8_t faction, uint32_t status, uint32_t remaining_s) {
    OrderLine l;
    l.points = std::move(points);
    // Read from l.points, since the parameter has been moved from. The list must hold at least one
    // point, as back() on an empty vector is undefined.
    l.anchor = l.points.back();
    l.faction = faction;
    l.status = status;
    l.remaining_s = remaining_s;
    return l;
}

// A walking group is labelled at half its line with its time to arrive, before the hoppers;
// lines of the other side, lines not walked and single points are not.
TEST(EtaLabels, WalkingGroupsAreLabelledHalfwayBeforeHoppers) {
    AppState s = over_site();
    WorldSnapshot snap;
    SnapshotHopper h;
    h.normal = east_of(SITE, -100.0);
    h.flight_target = east_of(SITE, 100.0);
    h.state = HopperState::AutoFlight;
    h.eta_s = 59.0f;
    snap.hoppers = {h};
    snap.order_lines = {
        walking({east_of(SITE, -60.0), east_of(SITE, 60.0)}, 1, 1, 61),   // the other side's
        walking({east_of(SITE, -60.0), east_of(SITE, 60.0)}, 0, 0, 61),   // a gather line
        walking({east_of(SITE, 30.0)}, 0, 1, 61),                          // one point
        walking({east_of(SITE, -60.0), east_of(SITE, -20.0), east_of(SITE, 60.0)}, 0, 1, 3600),
        walking({east_of(SITE, 10.0), east_of(SITE, 30.0)}, 0, 1, 61),
    };
    // Only the last two lines qualify, and the hopper follows them. The first of the two has legs
    // of 40 m and 80 m, so its halfway point lies 20 m past the middle vertex, and labelling that
    // vertex instead would fail.
    const auto labels = s.project_overlays(snap);
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[0].text, "1Ч 00М 00С");
    EXPECT_NEAR(labels[0].pixel.x, 400.0f, 1.0f) << "half of 120 m from -60 m is the focus";
    EXPECT_NEAR(labels[0].pixel.y, 300.0f, 1.0f);
    EXPECT_EQ(labels[1].text, "1М 01С");
    EXPECT_EQ(labels[2].text, "ХОППЕР - 59С");
    // With side 0 played by a language model nothing is labelled.
    llm_link::LlmSide model;
    model.side = 0;
    s.llm_side_records[0] = std::move(model);
    EXPECT_TRUE(s.project_overlays(snap).empty());
}

TEST(PolylineMidpoint, HalfTheLengthAlongTheSegments) {
    // The length is 10 + 30 = 40 m, so the midpoint is 10 m into the second leg, at 20 m.
    const std::vector<DVec3> line{SITE, east_of(SITE, 10.0), east_of(SITE, 40.0)};
    EXPECT_LT(glm::length(polyline_midpoint(line) - east_of(SITE, 20.0)) * R, 1e-6);
    // A line of no length must give its point exactly; a division by the zero length would give
    // NaN, which equals nothing.
    const std::vector<DVec3> still{SITE, SITE};
    EXPECT_EQ(polyline_midpoint(still), SITE);
}

TEST(RoutePreview, ClearLineIsExactlyTheTwoPoints) {
    AppState s;
    const DVec3 to = east_of(SITE, 10.0);
    EXPECT_EQ(s.route_preview(SITE, to), (std::vector<DVec3>{SITE, to}));
}

TEST(RoutePreview, RockOnTheLineBendsTheRouteToEndOnTheDestination) {
    const DVec3 to = east_of(SITE, 80.0);
    // The circle's radius is in the same unit-sphere measure as the directions, so 4 m becomes 4 /
    // R, and the distances below compare with it directly.
    const std::vector<Circle> rock{{east_of(SITE, 40.0), 4.0 / R}};
    const auto route = route_around(SITE, to, rock);
    ASSERT_GT(route.size(), 2u);
    EXPECT_EQ(route.back(), to);
    for (const DVec3& p : route) EXPECT_GT(glm::length(p - rock[0].centre), rock[0].radius);
}

}  // namespace
}  // namespace vesk
