#pragma once
// The diagnostics of a world shot: the sky camera (VESK_SKYCAM, a person's view from the focus
// towards a point of the sky), the sky report printed on every world shot and the site demo's
// count of the build-site grid.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/render/sky_ground.h"
#include "camera/camera.h"
#include "sitemap/site_tiles.h"

namespace vesk::app {

inline constexpr float SKYCAM_DEFAULT_ELEVATION = 0.10471976f;  // 6°
inline constexpr double SOL_SECONDS = 88'775.0;

// Azimuth (from north towards east) and elevation of the sky camera in degrees, from the
// VESK_SKYCAM list: missing numbers take azimuth 0° and elevation 6°.
struct SkyAim {
    double azimuth_deg = 0.0;
    std::optional<double> elevation_deg;
};
SkyAim sky_aim(std::string_view list);

// Turns the camera into a person standing at its focus, looking along the aim.
void aim_sky_camera(Camera& camera, const SkyAim& aim);

// Elevation and azimuth of a direction in the local frame at the focus, in degrees; the
// azimuth in 0 … 360.
struct SkyPlace {
    double elevation_deg = 0.0;
    double azimuth_deg = 0.0;
};
SkyPlace sky_place(const DVec3& focus, const DVec3& direction);

// "SITEDEMO_RESULT pts={} ok={} bad={}": the cells, those fitting better than 0.75, the rest.
std::string site_demo_line(std::span<const sitemap::SiteCell> cells);

// The five "SKY_DBG" lines for sky time t, the bodies and the camera.
std::vector<std::string> sky_report(double t, const SkyBodies& bodies, const Camera& camera);

}  // namespace vesk::app
