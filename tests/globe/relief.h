#pragma once
// A small non-flat terrain for the cap checks: a pseudo-random 128 × 64 grid.

#include "terrain/terrain.h"

namespace vesk::globe::test {

inline const TerrainRef& relief() {
    static const TerrainRef t = [] {
        const uint64_t w = 128, h = 64;
        std::vector<float> g(w * h);
        for (uint64_t i = 0; i < g.size(); i++) g[i] = static_cast<float>((i * 7919) % 613) * 3.0f - 900.0f;
        TerrainParams p;
        p.lon_offset = 0.0;
        return std::make_shared<const Terrain>(Terrain::build({0, 0, 1}, g, w, h, 7, p));
    }();
    return t;
}

}  // namespace vesk::globe::test
