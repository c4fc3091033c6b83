/*
 * Aims a standing observer's camera at a point of the sky and reports where the sun and moons
 * stand as seen from the focus. Both directions of the conversion use ground_tangents at the
 * focus, so an azimuth given to aim_sky_camera means the same as one printed by sky_report.
 */
#include "app/shots/shot_sky.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "app/shots/shot_switches.h"
#include "core/numeric.h"
#include "geo/sphere.h"

namespace vesk::app {
namespace {


}  // namespace

// "90,30" gives azimuth 90 and elevation 30. Pieces that do not parse are dropped before counting,
// so "x,30" makes 30 the azimuth and leaves the elevation unset.
SkyAim sky_aim(std::string_view list) {
    const std::vector<double> numbers = number_list(list);
    SkyAim aim;
    if (!numbers.empty()) aim.azimuth_deg = numbers[0];
    if (numbers.size() >= 2) aim.elevation_deg = numbers[1];
    return aim;
}

void aim_sky_camera(Camera& camera, const SkyAim& aim) {
    const DVec3 f = camera.focus;
    const GroundTangents t = ground_tangents(f);
    const double a = aim.azimuth_deg / DEG_PER_RAD;
    // Azimuth 0 gives pure north and 90 pure east.
    const DVec3 heading = glm::normalize(t.north * std::cos(a) + t.east * std::sin(a));
    const float pitch =
        aim.elevation_deg ? static_cast<float>(*aim.elevation_deg / DEG_PER_RAD) : SKYCAM_DEFAULT_ELEVATION;
    const EyePose pose = avatar_eye_pose(f, heading, camera.ground, 0.0, pitch);
    // Only the mode changes; the focus stays and remains the origin for sky_report.
    camera.mode = PoseMode{pose.eye, pose.target, pose.up, pose.fov_y};
}

SkyPlace sky_place(const DVec3& focus, const DVec3& direction) {
    const GroundTangents t = ground_tangents(focus);
    // Rounding can push the dot product of two unit vectors just past 1, where asin would return
    // NaN.
    const double elevation = std::asin(std::clamp(glm::dot(direction, focus), -1.0, 1.0)) * DEG_PER_RAD;
    double azimuth = std::fmod(std::atan2(glm::dot(direction, t.east), glm::dot(direction, t.north)) * DEG_PER_RAD, 360.0);
    // atan2 gives −180 to 180; due west comes out as −90 and becomes 270.
    if (azimuth < 0.0) azimuth += 360.0;
    return {elevation, azimuth};
}

std::string site_demo_line(std::span<const sitemap::SiteCell> cells) {
    // The comparison is strict, so a fit of exactly 0.75 counts as bad.
    const auto ok = std::ranges::count_if(cells, [](const sitemap::SiteCell& c) { return c.fit > 0.75f; });
    return fmt::format("SITEDEMO_RESULT pts={} ok={} bad={}", cells.size(), ok, cells.size() - static_cast<size_t>(ok));
}

std::vector<std::string> sky_report(double t, const SkyBodies& bodies, const Camera& camera) {
    const DVec3 f = camera.focus;
    // Outside pose mode the eye is taken straight above the focus, so alt_eye comes out as the
    // camera's distance.
    const DVec3 eye = camera.is_pose() ? std::get<PoseMode>(camera.mode).eye
                                       : (R + camera.ground + camera.distance) * f;
    const double alt_eye = glm::length(eye) - R - camera.ground;
    std::vector<std::string> lines;
    lines.push_back(fmt::format("SKY_DBG vesk_time={} с (сол {:.3f})", shortest(t), t / SOL_SECONDS));
    lines.push_back(fmt::format("SKY_DBG atmo={:.3f} dip={:.4f} ground={:.1f} м alt_eye={:.1f} м", bodies.atmosphere,
                                bodies.horizon_dip, camera.ground, alt_eye));
    const std::pair<const char*, glm::vec3> named[] = {
        {"Солнце", bodies.sun}, {"Фобос ", bodies.inner_moon}, {"Деймос", bodies.outer_moon}};
    for (const auto& [name, dir] : named) {
        const SkyPlace p = sky_place(f, DVec3(dir));
        lines.push_back(fmt::format("SKY_DBG {}: высота {:6.1f}° азимут {:5.1f}° {}", name, p.elevation_deg,
                                    p.azimuth_deg, p.elevation_deg > 0.0 ? "(над горизонтом)" : "(за горизонтом)"));
    }
    return lines;
}

}  // namespace vesk::app
