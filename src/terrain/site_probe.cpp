/*
 * Measures how uneven the ground is around a site from its centre and sixteen points on a circle.
 * Heights come from the finest grid level plus full detail noise, as in Terrain::height_at. The
 * results are the height range, the steepest slope found and a value that grows with the radius.
 */
#include <algorithm>
#include <cmath>

#include "core/numeric.h"
#include "terrain/terrain.h"

namespace vesk::terrain {

namespace {

double probe_height(const Terrain& t, const DVec3& d) {
    if (t.flat) return t.flat_height;
    return t.sample_level(0, t.lon_fraction(d), colat_fraction(d)) - t.base_height +
           detail_noise_lod(t.seed, d, 0.0, 0.0);
}

}  // namespace

SiteProbe site_probe(const DVec3& dir, double radius_m, const Terrain& t) {
    // The floor of 1 m keeps the slope divisions below away from zero.
    double r = nmax(radius_m, 1.0);
    DVec3 n = normalize(dir);
    TangentBasis frame = tangent_basis(n);
    double hc = probe_height(t, n);
    double ring[16];
    for (int i = 0; i < 16; i++) {
        double theta = static_cast<double>(i) * 6.283185307179586 * 0.0625;
        DVec3 offset = std::cos(theta) * frame.east + std::sin(theta) * frame.north;
        ring[i] = probe_height(t, normalize(n + (r / 3389500.0) * offset));
    }
    double lowest = hc, highest = hc, slope_a = 0.0, slope_b = 0.0;
    // Distance between neighbouring ring points, 2r · sin(π/16): about 3.9 m for r = 10.
    double chord = 2.0 * r * 0.19509032201612825;
    for (int i = 0; i < 16; i++) {
        lowest = nmin(lowest, ring[i]);
        highest = nmax(highest, ring[i]);
        slope_a = nmax(slope_a, std::abs(ring[i] - hc) / r);
        // Index i + 15 modulo 16 is the previous point, so point 0 is compared with point 15 and
        // the ring closes.
        slope_b = nmax(slope_b, std::abs(ring[i] - ring[(i + 15) % 16]) / chord);
    }
    return {highest - lowest, nmax(slope_a, slope_b), 0.75 + 0.32 * r};
}

}  // namespace vesk::terrain
