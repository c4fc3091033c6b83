// Rally routes are searched again only when a factory's rally point or the building count changes.

#include "app/frame/rally_routes.h"

#include <gtest/gtest.h>

#include "geo/sphere.h"

namespace vesk::app {
namespace {

const DVec3 SITE = normalize(DVec3(0.3, 0.5, 0.8));

DVec3 east_of(const DVec3& c, double m) {
    const TangentBasis tb = tangent_basis(c);
    return offset_on_sphere(c, tb.east, tb.north, m / R, 0.0);
}

Building factory(const DVec3& at, uint8_t side, std::optional<DVec3> rally) {
    Building b = Building::create(BuildingKind::TessFactory, at, tangent_basis(at).east, BuildingState::operational());
    b.faction = side;
    b.rally = rally;
    return b;
}

TEST(RallyRoutes, RebuiltOnlyWhenTheRallySetOrTheBuildingCountChanges) {
    AppState s;
    const DVec3 rally = east_of(SITE, 80.0);
    s.frame_buildings = {factory(SITE, 0, rally), factory(east_of(SITE, 400.0), 1, east_of(SITE, 500.0)),
                         factory(east_of(SITE, -400.0), 0, std::nullopt)};
    refresh_rally_routes(s);
    ASSERT_EQ(s.rally_routes.size(), 1u);  // the own factory with a rally point
    EXPECT_EQ(s.rally_routes[0].target, rally);
    ASSERT_GE(s.rally_routes[0].route.size(), 2u);
    EXPECT_EQ(s.rally_routes[0].route.back(), rally);

    s.rally_routes[0].route.clear();  // a marker: an unchanged world keeps the routes
    refresh_rally_routes(s);
    EXPECT_TRUE(s.rally_routes[0].route.empty());

    s.frame_buildings.push_back(Building::create(BuildingKind::Reactor, east_of(SITE, -100.0), tangent_basis(SITE).north,
                                                 BuildingState::operational()));
    refresh_rally_routes(s);  // one more building of any kind
    EXPECT_FALSE(s.rally_routes[0].route.empty());

    s.frame_buildings[0].rally = east_of(SITE, 90.0);
    refresh_rally_routes(s);
    EXPECT_EQ(s.rally_routes[0].target, east_of(SITE, 90.0));
}

}  // namespace
}  // namespace vesk::app
