/*
 * Adds small-scale relief as a sum of up to three octaves of hashed value noise on the unit
 * sphere. An octave scales the direction by its frequency, hashes the eight corners of the lattice
 * cell around it and blends them. Nothing is stored, so the same seed and direction reproduce the
 * same height. Distance and fade arguments drop or weaken the short wavelengths.
 */
#include <algorithm>
#include <cmath>

#include "core/numeric.h"
#include "terrain/terrain.h"

namespace vesk::terrain {

namespace {

constexpr uint64_t GOLDEN = 0x9e3779b97f4a7c15ull;
constexpr uint64_t HASH_Y = 0xbf58476d1ce4e5b9ull;
constexpr uint64_t HASH_Z = 0x94d049bb133111ebull;

// Every step can be undone, so different inputs keep different hashes; unsigned overflow is
// intended.
uint64_t fmix64(uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

double corner_value(uint64_t h) { return static_cast<double>(h >> 11) * 0x1.0p-53; }

// The slope is zero at r = 0 and r = 1, so neighbouring cells meet without a crease.
double smooth(double r) { return r * r * (3.0 - 2.0 * r); }

double lerp(double a, double b, double s) { return a + (b - a) * s; }

// Hashed value noise in [0, 1) at point p for one octave's salted seed.
double value_noise(uint64_t salted_seed, double px, double py, double pz) {
    double flx = std::floor(px), fly = std::floor(py), flz = std::floor(pz);
    uint64_t ix = static_cast<uint64_t>(sat_cast<int64_t>(flx));
    uint64_t iy = static_cast<uint64_t>(sat_cast<int64_t>(fly));
    uint64_t iz = static_cast<uint64_t>(sat_cast<int64_t>(flz));
    double sx = smooth(px - flx), sy = smooth(py - fly), sz = smooth(pz - flz);

    // The second entry equals (ix + 1) · GOLDEN modulo 2^64, so adjacent cells get the same hash
    // for a shared corner and the noise stays continuous.
    uint64_t hx[2] = {ix * GOLDEN, ix * GOLDEN + GOLDEN};
    uint64_t hy[2] = {iy * HASH_Y, iy * HASH_Y + HASH_Y};
    uint64_t hz[2] = {iz * HASH_Z, iz * HASH_Z + HASH_Z};
    auto corner = [&](int a, int b, int c) { return corner_value(fmix64(salted_seed ^ hx[a] ^ hy[b] ^ hz[c])); };

    double x00 = lerp(corner(0, 0, 0), corner(1, 0, 0), sx);
    double x10 = lerp(corner(0, 1, 0), corner(1, 1, 0), sx);
    double x01 = lerp(corner(0, 0, 1), corner(1, 0, 1), sx);
    double x11 = lerp(corner(0, 1, 1), corner(1, 1, 1), sx);
    double y0 = lerp(x00, x10, sy);
    double y1 = lerp(x01, x11, sy);
    return lerp(y0, y1, sz);
}

}  // namespace

double detail_noise_lod(uint64_t seed, const DVec3& dir, double distance_m, double fade_m) {
    double sum = 0.0;
    double f = 1355.8;
    double a = 200.0;
    uint64_t salt = 0;
    for (int k = 0; k < 3; k++) {
        // With the radius 3389500 m the wavelengths are 2500, about 1042 and about 434 m, with
        // amplitudes 200, 80 and 32. Later octaves are shorter, so the loop can stop at the first
        // one that drops out.
        double wavelength = 3389500.0 / f;
        if (distance_m > wavelength) break;
        double w = 1.0;
        if (fade_m > 0.0) {
            // Full weight from 2.5 times fade_m, none at fade_m or below: for fade_m = 1000 the
            // octaves get 1, about 0.03 and 0.
            w = std::clamp((wavelength / fade_m - 1.0) / 1.5, 0.0, 1.0);
            if (w <= 0.0) break;
        }
        double n = value_noise(seed ^ salt, dir.x * f, dir.y * f, dir.z * f);
        sum += (2.0 * n - 1.0) * (a * w);
        f *= 2.4;
        a *= 0.4;
        salt += GOLDEN;
    }
    return sum;
}

double detail_noise(uint64_t seed, const DVec3& dir) { return detail_noise_lod(seed, dir, 0.0, 0.0); }

}  // namespace vesk::terrain
