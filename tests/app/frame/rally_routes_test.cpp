// Rally routes are searched again only when a factory's rally point or the building count changes.

#include "app/frame/rally_routes.h"

#include <gtest/gtest.h>

#include "geo/sphere.h"

namespace vesk::app {
namespace {

const DVec3 RALLY_ROUTES_SITE = normalize(DVec3(0.3, 0.5, 0.8));

DVec3 rally_routes_east_of(const DVec3& c, double m) {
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
    const DVec3 rally = rally_routes_east_of(RALLY_ROUTES_SITE, 80.0);
    s.frame_buildings = {factory(RALLY_ROUTES_SITE, 0, rally), factory(rally_routes_east_of(RALLY_ROUTES_SITE, 400.0), 1, rally_routes_east_of(RALLY_ROUTES_SITE, 500.0)),
                         factory(rally_routes_east_of(RALLY_ROUTES_SITE, -400.0), 0, std::nullopt)};
    refresh_rally_routes(s);
    ASSERT_EQ(s.rally_routes.size(), 1u);  // the own factory with a rally point
    EXPECT_EQ(s.rally_routes[0].target, rally);
    ASSERT_GE(s.rally_routes[0].route.size(), 2u);
    EXPECT_EQ(s.rally_routes[0].route.back(), rally);

    s.rally_routes[0].route.clear();  // a marker: an unchanged world keeps the routes
    refresh_rally_routes(s);
    EXPECT_TRUE(s.rally_routes[0].route.empty());

    s.frame_buildings.push_back(Building::create(BuildingKind::Reactor, rally_routes_east_of(RALLY_ROUTES_SITE, -100.0), tangent_basis(RALLY_ROUTES_SITE).north,
                                                 BuildingState::operational()));
    refresh_rally_routes(s);  // one more building of any kind
    EXPECT_FALSE(s.rally_routes[0].route.empty());

    s.frame_buildings[0].rally = rally_routes_east_of(RALLY_ROUTES_SITE, 90.0);
    refresh_rally_routes(s);
    EXPECT_EQ(s.rally_routes[0].target, rally_routes_east_of(RALLY_ROUTES_SITE, 90.0));
}

}  // namespace
}  // namespace vesk::app
