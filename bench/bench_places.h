#pragma once
// Where benchmark worlds stand: one point on the sphere, a golden-angle spiral of points
// around it, so that every benchmark lays its units and buildings the same way, and a shared
// non-flat terrain and a camera over it for the renderers' benchmarks.

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "camera/camera.h"
#include "geo/sphere.h"
#include "terrain/terrain.h"

namespace vesk::bench {

inline const DVec3 HERE = normalize(DVec3(0.35, 0.25, 0.9));

// Point i of a spiral filling a disc of max_m metres around HERE.
inline DVec3 around(uint64_t i, double max_m) {
    const double angle = static_cast<double>(i) * 2.399963229728653;
    const double r = max_m * std::sqrt(static_cast<double>(i % 997) / 997.0);
    const TangentBasis b = tangent_basis(HERE);
    return offset_on_sphere(HERE, b.east, b.north, r * std::cos(angle) / R, r * std::sin(angle) / R);
}

// A camera looking down on HERE from the distance, standing on the terrain's ground there.
inline Camera camera_over(const Terrain& t, double distance) {
    Camera c;
    c.focus = HERE;
    c.ground = t.height_at(HERE);
    c.distance = c.target_distance = distance;
    return c;
}

// A 2048 x 1024 terrain of rolling hills with small steps on them, built once per binary.
inline TerrainRef relief() {
    static const TerrainRef t = [] {
        const uint64_t w = 2048, h = 1024;
        std::vector<float> g(w * h);
        for (uint64_t r = 0; r < h; ++r)
            for (uint64_t c = 0; c < w; ++c)
                g[r * w + c] = static_cast<float>(3000.0 * std::sin(c * 0.01) * std::cos(r * 0.013) + (c * r % 97));
        return std::make_shared<const Terrain>(
            Terrain::build(normalize(DVec3(0.3, 0.2, 0.9)), std::move(g), w, h, 42, TerrainParams{}));
    }();
    return t;
}

}  // namespace vesk::bench
