#include "demo_gates/gate_stand.h"

#include <glm/geometric.hpp>

#include "geo/sphere.h"

namespace vesk::demo_gates {
namespace {

constexpr double R = PLANET_RADIUS_M;
constexpr double PROBE_M = 18.0;
constexpr double LEVEL_GRADIENT = 1e-9;
constexpr double OBSERVER_SPAWN_M = 41.0;
constexpr double OBSERVER_TARGET_M = 15.0;

DVec3 dvec(const Vec3& v) { return {v[0], v[1], v[2]}; }
Vec3 arr(const DVec3& v) { return {v.x, v.y, v.z}; }

DVec3 along(const DVec3& p, const DVec3& dir, double m) { return glm::normalize(p + (m / R) * dir); }

}  // namespace

Vec3 downhill_at(const Vec3& site, const std::function<double(const Vec3&)>& height_at) {
    const DVec3 w = dvec(site);
    const TangentBasis t = tangent_basis(w);
    const auto h = [&](const DVec3& dir, double m) { return height_at(arr(along(w, dir, m))); };
    const DVec3 g = (h(t.east, PROBE_M) - h(t.east, -PROBE_M)) * t.east + (h(t.north, PROBE_M) - h(t.north, -PROBE_M)) * t.north;
    const double len = glm::length(g);
    if (!(len > LEVEL_GRADIENT)) return arr(t.east);
    return arr(-g / len);
}

void remember_gate_stand_site(GateStand& g, const Vec3& site, const Vec3& east,
                              const std::function<double(const Vec3&)>& height_at) {
    const Vec3 d = downhill_at(site, height_at);
    g.site = site;
    g.east = east;
    g.downhill = d;
    g.p2 = arr(along(dvec(site), dvec(d), OBSERVER_SPAWN_M));
    g.p3 = arr(along(dvec(site), dvec(d), OBSERVER_TARGET_M));
}

}  // namespace vesk::demo_gates
