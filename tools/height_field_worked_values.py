#!/usr/bin/env python3
"""The worked values of tests/terrain/height_field_test.cpp, computed from the written rules.

tools/height_field_worked_values.py: prints, one a line, the detail noise and site probe
values that `DetailNoise.OffLatticePointsMatchWorkedValues` and
`HeightField.SiteProbeOnAKnownGridMatchesWorkedValues` compare against. Python 3 standard
library only; nothing of the game's code is read or called. Python's floats are IEEE doubles,
so each value is the rule evaluated in the same precision as the game (the tests allow 1e-9).

The rules (as src/terrain/terrain.h describes them):

Detail noise (seed, direction d): three octaves k = 0, 1, 2 with frequency f_k = 1355.8 · 2.4^k
(per unit of direction), amplitude a_k = 200 · 0.4^k metres and salt s_k = k · G (wrapping);
noise = sum of (2 · n_k − 1) · a_k, where n_k is the hashed value noise at p = d · f_k with the
salted seed seed XOR s_k. `detail_noise_lod` with a minimum wavelength m stops before the first
octave whose wavelength 3,389,500 / f_k is below m (m = 2000 keeps the 2500 m octave only).

Value noise at p for salted seed S: lattice corner i = floor(p) per axis (as a two's-complement
u64), fraction r = p − floor(p), smoothed s = r² (3 − 2 r). Corner (i + a, j + b, k + c) has
key S XOR ((i + a) · G) XOR ((j + b) · Y) XOR ((k + c) · Z) (wrapping products) and value
(fmix64(key) >> 11) · 2^−53 in [0, 1), fmix64 being MurmurHash3's 64-bit finaliser; the value is
the trilinear blend of the eight corners by s: along x first, then y, then z.
G = 0x9e3779b97f4a7c15 (the golden ratio), Y = 0xbf58476d1ce4e5b9, Z = 0x94d049bb133111eb
(SplitMix64's multipliers).

Grid height (grid w × h, row 0 at the +y pole): u = fract(atan2(x, z) / 2π + 0.5 + longitude
offset), v = clamp(acos(clamp(y, −1, 1)) / π, 0, 1); column position w·u − 0.5, row position
(h − 1)·v; a 4 × 4 Mitchell–Netravali filter (B = C = 1/3) over columns floor − 1 … floor + 2
(wrapped) and rows floor − 1 … floor + 2 (clamped), each row filtered first and the four row
values then filtered, the weights divided by their sum. Height = grid height − base height +
detail noise (all three octaves).

Site probe (direction p, radius r): rr = max(r, 1); n = p normalised; (east, north) of the
tangent basis at n (reference axis (1, 0, 0) when |n.y| > 0.92, else (0, 1, 0); east =
normalise(reference × n), north = normalise(n × east)); the centre height and 16 ring heights at
normalise(n + (rr / 3,389,500) · (cos θ_i · east + sin θ_i · north)), θ_i = i · 2π / 16; relief =
highest − lowest of the 17; slope = the largest |ring_i − centre| / rr and |ring_i − ring_(i−1)| /
(2 · rr · sin(π / 16)); tolerance = 0.75 + 0.32 · r.

Rounding: a normalisation here divides by the length, where the game multiplies by the inverse
length. That moves a normalised direction by about one unit in the last place, and a value that
reads the noise there by up to about 6e-11 (the finest octave's slope, some 50 m per lattice
step, times the 1e-12 that the position d · 8,000 moves): inside the tests' 1e-9, which allows for
that. The first two noise values take no normalised direction.
"""
import math

MASK = (1 << 64) - 1
G = 0x9E3779B97F4A7C15
Y = 0xBF58476D1CE4E5B9
Z = 0x94D049BB133111EB
R_PLANET = 3389500.0


def fmix64(k):
    k ^= k >> 33
    k = (k * 0xFF51AFD7ED558CCD) & MASK
    k ^= k >> 33
    k = (k * 0xC4CEB9FE1A85EC53) & MASK
    k ^= k >> 33
    return k


def corner_value(key):
    return (fmix64(key) >> 11) * 2.0 ** -53


def smoothstep(r):
    return r * r * (3.0 - 2.0 * r)


def blend(a, b, s):
    return a + (b - a) * s


def value_noise(salted, p):
    lattice = [math.floor(c) for c in p]
    s = [smoothstep(c - i) for c, i in zip(p, lattice)]

    def corner(a, b, c):
        i, j, k = lattice[0] + a, lattice[1] + b, lattice[2] + c
        return corner_value(salted ^ ((i * G) & MASK) ^ ((j * Y) & MASK) ^ ((k * Z) & MASK))

    along_x = {(b, c): blend(corner(0, b, c), corner(1, b, c), s[0]) for b in (0, 1) for c in (0, 1)}
    along_y = {c: blend(along_x[(0, c)], along_x[(1, c)], s[1]) for c in (0, 1)}
    return blend(along_y[0], along_y[1], s[2])


def detail_noise(seed, d, min_wavelength=0.0):
    total, f, a, salt = 0.0, 1355.8, 200.0, 0
    for _ in range(3):
        if min_wavelength > R_PLANET / f:
            break
        n = value_noise(seed ^ salt, [c * f for c in d])
        total += (2.0 * n - 1.0) * a
        f *= 2.4
        a *= 0.4
        salt = (salt + G) & MASK
    return total


def mitchell(x):
    """The Mitchell–Netravali kernel with B = C = 1/3 at distance x ≥ 0, its general form
    ((12 − 9B − 6C)x³ + (−18 + 12B + 6C)x² + (6 − 2B)) / 6 below 1 and
    ((−B − 6C)x³ + (6B + 30C)x² + (−12B − 48C)x + (8B + 24C)) / 6 below 2 with B = C = 1/3
    put in: the terms are added in this order (another order moves the probe's last digits,
    about 1e-13)."""
    if x < 1.0:
        return (7 * x * x * x - 12 * x * x + 16 / 3) / 6
    if x < 2.0:
        return (-20 * x + (12 * x * x - 7 / 3 * x * x * x) + 32 / 3) / 6
    return 0.0


def filter4(values, t):
    weights = [mitchell(abs(t - k)) for k in (-1, 0, 1, 2)]
    return sum(v * w for v, w in zip(values, weights)) / sum(weights)


def grid_height(grid, w, h, u, v):
    fx, fy = w * u - 0.5, (h - 1) * v
    ix, iy = math.floor(fx), math.floor(fy)
    cols = [(ix + k) % w for k in (-1, 0, 1, 2)]
    rows = [min(max(iy + k, 0), h - 1) for k in (-1, 0, 1, 2)]
    filtered = [filter4([grid[r * w + c] for c in cols], fx - ix) for r in rows]
    return filter4(filtered, fy - iy)


def normalise(v):
    length = math.sqrt(sum(c * c for c in v))
    return [c / length for c in v]


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def height(terrain, d):
    grid, w, h, base, lon_offset, seed = terrain
    u = math.fmod(math.atan2(d[0], d[2]) / (2.0 * math.pi) + 0.5 + lon_offset, 1.0)
    if u < 0.0:
        u += 1.0
    v = min(max(math.acos(min(max(d[1], -1.0), 1.0)) / math.pi, 0.0), 1.0)
    return grid_height(grid, w, h, u, v) - base + detail_noise(seed, d)


def site_probe(terrain, p, r):
    rr = max(r, 1.0)
    n = normalise(p)
    reference = [1.0, 0.0, 0.0] if abs(n[1]) > 0.92 else [0.0, 1.0, 0.0]
    east = normalise(cross(reference, n))
    north = normalise(cross(n, east))
    centre = height(terrain, n)
    ring = []
    for i in range(16):
        theta = i * 2.0 * math.pi / 16.0
        q = [nc + (rr / R_PLANET) * (math.cos(theta) * ec + math.sin(theta) * oc)
             for nc, ec, oc in zip(n, east, north)]
        ring.append(height(terrain, normalise(q)))
    heights = [centre] + ring
    chord = 2.0 * rr * math.sin(math.pi / 16.0)
    slope = max([abs(x - centre) / rr for x in ring] + [abs(ring[i] - ring[i - 1]) / chord for i in range(16)])
    return max(heights) - min(heights), slope, 0.75 + 0.32 * r


def main():
    # DetailNoise.OffLatticePointsMatchWorkedValues: first-octave position (2.25, −3.75, 5.4),
    # lattice corner (2, −4, 5), fractions (0.25, 0.25, 0.4) up to the rounding of d · 1355.8.
    d = [2.25 / 1355.8, -3.75 / 1355.8, 5.4 / 1355.8]
    print("first octave  ", repr(detail_noise(0x1234ABCD, d, min_wavelength=2000.0)))
    print("three octaves ", repr(detail_noise(0x1234ABCD, d)))
    print("seed 7        ", repr(detail_noise(7, normalise([0.3, 0.5, 0.8]))))
    # HeightField.SiteProbeOnAKnownGridMatchesWorkedValues: an 8 × 5 grid, base 12.5, longitude
    # offset 0.25, seed 2024, a probe of 150 m at (0.3, 0.5, 0.8).
    grid = [120, 80, -40, 10, 300, 250, -90, 60, 40, -20, 15, 90, -60, 30, 75, -10,
            0, 35, -25, 50, 20, -45, 65, 5, 10, 20, 30, 40, 50, 60, 70, 80,
            -5, -15, 25, 35, 45, 55, 65, 75]
    relief, slope, tolerance = site_probe((grid, 8, 5, 12.5, 0.25, 2024), [0.3, 0.5, 0.8], 150.0)
    print("probe relief  ", repr(relief))
    print("probe slope   ", repr(slope))
    print("probe tolerance", repr(tolerance))


if __name__ == "__main__":
    main()
