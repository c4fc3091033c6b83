// vesk_fixture_pack <folder>: writes a small map pack for whole-game runs: one page a face of
// colour, luminance, height and masks. The height is a smooth function of the direction, so
// the faces meet with a seam of a few metres, as a real pack's do.

#include <cmath>
#include <cstdio>
#include <exception>

#include "geo/sphere.h"
#include "map_pack/pack_writer.h"

namespace {

using namespace vesk;

// The reader's height range when the manifest names none.
constexpr double MIN_M = -11000.0;
constexpr double MAX_M = 22000.0;

// The direction of a texel's centre (OpenGL cube-map convention, as the samplers read it).
DVec3 texel_direction(uint8_t face, uint32_t col, uint32_t row) {
    const double sc = (col + 0.5) / PAGE_SIZE * 2.0 - 1.0;
    const double tc = (row + 0.5) / PAGE_SIZE * 2.0 - 1.0;
    DVec3 d;
    switch (face) {
        case 0: d = {1.0, -tc, -sc}; break;
        case 1: d = {-1.0, -tc, sc}; break;
        case 2: d = {sc, 1.0, tc}; break;
        case 3: d = {sc, -1.0, -tc}; break;
        case 4: d = {sc, -tc, 1.0}; break;
        default: d = {-sc, -tc, -1.0}; break;
    }
    return glm::normalize(d);
}

double relief_m(const DVec3& d) { return 4000.0 * d.x + 2500.0 * d.y * d.z - 1500.0 * d.z * d.z; }

uint16_t height_code(double metres) {
    return static_cast<uint16_t>(std::lround((metres - MIN_M) / (MAX_M - MIN_M) * 65535.0));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: vesk_fixture_pack <folder>\n", stderr);
        return 2;
    }
    try {
        testpack::Pack pack = testpack::uniform_lod0_pack(0);
        for (testpack::Page& p : pack.pages) {
            if (p.key.layer != static_cast<uint8_t>(LayerKind::Height)) continue;
            const uint8_t face = p.key.face;
            p = testpack::page(p.key, testpack::height_page([face](uint32_t col, uint32_t row) {
                return height_code(relief_m(texel_direction(face, col, row)));
            }));
        }
        testpack::write_pack(argv[1], pack);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vesk_fixture_pack: %s\n", e.what());
        return 1;
    }
    return 0;
}
