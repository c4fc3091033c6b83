/*
 * Turns a snapshot's buildings into bar instances for the renderer. Each building passes through
 * cheap tests first, then is placed above its roof relative to the eye, and distance decides its
 * opacity and width. Buildings are taken in snapshot order, so when the limit is reached the later
 * ones get no bar.
 */
#include "bars/bar_instances.h"

#include <algorithm>

#include <glm/geometric.hpp>

namespace vesk::bars {
namespace {

// Expects x in [0, 1]; callers clamp first.
double smooth(double x) { return (3.0 - 2.0 * x) * x * x; }

}  // namespace

std::optional<BarStyle> bar_style(BuildingKind kind) {
    switch (kind) {
        case BuildingKind::Extractor: return BarStyle{2, 9.0f, 10.0f};
        case BuildingKind::Fabricator: return BarStyle{1, 11.0f, 12.0f};
        case BuildingKind::TessFactory: return BarStyle{0, 14.5f, 16.0f};
        case BuildingKind::LandingPad: return BarStyle{7, 4.0f, 16.0f};
        case BuildingKind::FuelPlant: return BarStyle{3, 13.0f, 14.0f};
        case BuildingKind::Compressor: return BarStyle{4, 9.5f, 10.0f};
        case BuildingKind::Electrolyzer: return BarStyle{5, 9.5f, 10.0f};
        case BuildingKind::Sabatier: return BarStyle{6, 8.0f, 10.0f};
        case BuildingKind::MainBase:
        case BuildingKind::Reactor:
        case BuildingKind::Warehouse: return std::nullopt;
    }
    // Reached for a value that matches no enumerator.
    return std::nullopt;
}

void build_bars(std::vector<BarInstance>& out, std::span<const SnapshotBuilding> buildings, const Terrain& terrain,
                const DVec3& eye, double camera_distance) {
    out.clear();
    if (buildings.empty() || camera_distance > MAX_CAMERA_DISTANCE_M) return;
    for (const SnapshotBuilding& b : buildings) {
        const float p = b.production;
        // Written as a negation so that NaN is dropped along with negative production. Zero still
        // gets an empty bar.
        if (!(p >= 0.0f) || out.size() >= MAX_BARS) continue;
        const std::optional<BarStyle> style = bar_style(b.kind);
        if (!style) continue;
        const double g = terrain.height_at(b.normal);
        const double lift = std::max<double>(spec(b.kind).height_m, style->min_height_m) + 2.5;
        // Subtracted in double and narrowed to float afterwards, which keeps precision for points
        // far from the origin.
        const DVec3 rel = b.normal * (R + g + lift) - eye;
        const double l = glm::length(rel);
        if (l > 1400.0 || l < 16.0) continue;
        // Fades out from 900 to 1400 m: at 1150 m the alpha is 0.5.
        double alpha = 1.0 - smooth(std::clamp((l - 900.0) / 500.0, 0.0, 1.0));
        // Fades in from 16 to 34 m: at 25 m the alpha is 0.5.
        if (l < 34.0) alpha *= smooth(std::clamp((l - 16.0) / 18.0, 0.0, 1.0));
        if (alpha <= 0.02) continue;
        // Up close the width follows distance: a 16 m style is 10.2 m wide at 34 m and reaches its
        // limit near 53 m.
        const double width = std::min<double>(style->max_width_m, 0.3 * l);
        out.push_back({glm::vec3(rel), {std::min(p, 1.0f), float(alpha), float(width), float(style->scheme)}});
    }
}

}  // namespace vesk::bars
