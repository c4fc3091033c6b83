/*
 * Generates the rock field by hashing the seed with band and cell numbers, so nothing is kept
 * between calls. The walk picks the cells around a point, draws the rocks of each and hands those
 * inside the search circle to a callback. The obstacle searches and the instance builder are
 * callbacks on that one walk, so a change to its hashing or draw order moves the rocks for all of
 * them.
 */
#include "scatter/rocks.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "core/numeric.h"
#include "terrain/terrain.h"

namespace vesk::scatter {
namespace {

constexpr uint64_t M1 = 0xff51afd7ed558ccdULL;
constexpr uint64_t M2 = 0xed77e7f1c90aa277ULL;
constexpr uint64_t M3 = 0xc4ceb9fe1a85ec53ULL;
constexpr uint64_t BAND_MUL = 0xbf58476d1ce4e5b9ULL;
constexpr uint64_t CELL_MUL = 0x9e3779b97f4a7c15ULL;
constexpr double PI = std::numbers::pi;
constexpr double TWO_PI = 2.0 * std::numbers::pi;

// The largest rock reaches 11 m · 0.95 = 10.45 m, so 40 m covers any rock that can contain the
// point. The cosine belongs to this angle; change both together.
constexpr double ROCK_NEAR_Q = 1.1801150612184689e-5;     // 40 m
constexpr double ROCK_NEAR_COS = 0.9999999999303664;

constexpr uint64_t fold(uint64_t x) { return x ^ (x >> 33); }
// The top 53 bits fill a double's mantissa exactly, giving values from 0 up to but not including
// 1.
constexpr double fraction(uint64_t x) { return static_cast<double>(x >> 11) * 0x1p-53; }

// The y axis runs through the poles and longitude 0 points along +z, matching the asin and atan2
// in walk().
DVec3 direction(double lat, double lon) {
    const double cl = std::cos(lat);
    return {std::sin(lon) * cl, std::sin(lat), std::cos(lon) * cl};
}

// Nearest integer, halves away from zero, saturating.
int64_t round_half_away(double x) { return sat_cast<int64_t>(std::round(x)); }

// f^5 as repeated squaring (f · (f²)²).
double pow5(double f) {
    const double f2 = f * f;
    return f * (f2 * f2);
}

double chord2(const DVec3& a, const DVec3& b) {
    const DVec3 d = a - b;
    return glm::dot(d, d);
}

}  // namespace

// q selects the bands and cells to look at, while cos_q does the exact test on each rock, so cos_q
// must be the cosine of q: a q too small for it loses rocks. The callback has no way to end the
// walk early.
void walk(uint64_t seed, const DVec3& p, double q, double cos_q, const std::function<void(const RockSample&)>& visit) {
    const DVec3 n = normalize(p);
    const double phi = std::asin(std::clamp(n.y, -1.0, 1.0));
    const double lambda = std::atan2(n.x, n.z);

    const int64_t b_lo = sat_cast<int64_t>(std::floor((phi - q) / BAND));
    const int64_t b_hi = sat_cast<int64_t>(std::ceil((phi + q) / BAND));
    // The limit keeps latitudes short of the poles: band 70988 ends at about 1.570785, just under
    // a quarter turn.
    for (int64_t b = std::max(b_lo, -MAX_BAND); b <= std::min(b_hi, MAX_BAND); b++) {
        const double bc = std::cos((static_cast<double>(b) + 0.5) * BAND);
        // Dividing the band's circumference by the band height keeps cells about 75 m wide at any
        // ordinary latitude: 283958 cells at the equator, about half as many at 60 degrees.
        int64_t nb = round_half_away(std::max(bc, 0.001) * TWO_PI / BAND);
        if (nb < 2) nb = 1;
        const double w = TWO_PI / static_cast<double>(nb);
        // Meridians converge towards the poles, so the same ground distance spans more longitude
        // there, twice as much at 60 degrees. Half a turn each way is already the whole band.
        const double h = bc > 0.001 ? std::min(q / bc, PI) : PI;

        const int64_t i_lo = sat_cast<int64_t>(std::floor((lambda - h + PI) / w));
        const int64_t i_hi = sat_cast<int64_t>(std::ceil((lambda + h + PI) / w));
        for (int64_t i = i_lo; i <= i_hi; i++) {
            // The remainder keeps the sign of i, so -1 has to be moved up to nb - 1. Hashing the
            // wrapped number gives a query across the 180 degree meridian the same cells from
            // either side.
            int64_t cm = i % nb;
            if (cm < 0) cm += nb;
            const auto c = static_cast<uint64_t>(cm);

            const uint64_t k = seed ^ (static_cast<uint64_t>(b) * BAND_MUL) ^ (c * CELL_MUL);
            const uint64_t a = fold(fold(fold(k) * M1) * M2);
            // Six cells in ten hold rocks and a quarter of those hold two, on average 0.6 · 1.25 =
            // 0.75 rocks per cell.
            if (!(fraction(fold(a * M3)) < 0.6)) continue;
            uint64_t s = fold(fold(a * M2) * M3);
            const int count = fraction(s) < 0.25 ? 2 : 1;

            for (int rock = 0; rock < count; rock++) {
                const uint64_t h1 = fold(fold(s) * M1);
                const double lon = (static_cast<double>(c) + fraction(fold(h1 * M3))) * w - PI;
                const uint64_t i1 = fold(h1 * M2);
                s = fold(i1 * M3);
                const double lat = (static_cast<double>(b) + fraction(s)) * BAND;
                const DVec3 r = direction(lat, lon);
                if (glm::dot(n, r) < cos_q) continue;

                const uint64_t j = fold(i1 * M2);
                const double f = fraction(fold(j * M3));
                // The fifth power makes large rocks rare: f = 0.5 gives 1.1 m and f = 0.9 gives
                // 6.2 m. A radius above 3 m needs f above about 0.897, roughly one rock in ten.
                const double diameter = std::pow(22.0, pow5(f));
                const uint64_t qq = fold(j * M2);
                const double rot = fraction(fold(qq * M3));
                s = fold(fold(qq * M2) * M3);
                const double shade = 0.85 + 0.32 * fraction(s);
                visit(RockSample{r, diameter / 2.0, rot, shade, b, c});
            }
        }
    }
}

// p must be of unit length, since it is compared directly with unit directions. After a hit the
// remaining callbacks return at once.
bool rock_near(uint64_t seed, const DVec3& p) {
    bool hit = false;
    walk(seed, p, ROCK_NEAR_Q, ROCK_NEAR_COS, [&](const RockSample& rock) {
        if (hit || !is_large_rock(rock.radius_m)) return;
        const double rho = static_cast<double>(static_cast<float>(rock.radius_m));
        const double reach = rho * 0.95 / R;
        if (reach * reach > chord2(p, rock.dir)) hit = true;
    });
    return hit;
}

// Rocks are chosen by their centres, so one centred just outside q is left out even if its edge
// reaches in. A caller that cares about edges has to widen q by up to 11 m · 0.92, about 10.1 m.
std::vector<Rock> rocks_in_radius(uint64_t seed, const DVec3& centre, double q) {
    std::vector<Rock> out;
    walk(seed, centre, q, std::cos(q), [&](const RockSample& rock) {
        if (!is_large_rock(rock.radius_m)) return;
        const double rho = static_cast<double>(static_cast<float>(rock.radius_m));
        out.push_back(Rock{rock.dir, rho * 0.92 / R});
    });
    return out;
}

// Appends without clearing, so rocks already in the request count towards capacity and an earlier
// max_cap_difference stays as the starting value. Rocks beyond capacity are skipped entirely and
// reach neither near nor the cap comparison.
void rock_instances(uint64_t seed, const DVec3& centre, double q, RockInstanceRequest& request) {
    walk(seed, centre, q, std::cos(q), [&](const RockSample& rock) {
        if (request.instances.size() >= request.capacity) return;
        const double surface = request.terrain ? request.terrain->height_at(rock.dir) : 0.0;
        if (request.cap_height) {
            if (const auto cap = request.cap_height(rock.dir)) {
                request.max_cap_difference = std::max(request.max_cap_difference, std::abs(*cap - surface));
            }
        }
        if (request.near.size() < 256 && ground_distance_m(rock.dir, request.near_point) <= request.near_radius_m) {
            request.near.push_back({rock.dir.x, rock.dir.y, rock.dir.z, surface, 0.45 * rock.radius_m});
        }
        const DVec3 pos = (surface + R) * rock.dir - request.origin;
        const auto shade = static_cast<float>(rock.shade);
        request.instances.push_back(RockInstance{
            static_cast<float>(pos.x), static_cast<float>(pos.y), static_cast<float>(pos.z),
            static_cast<float>(rock.radius_m), static_cast<float>(rock.dir.x), static_cast<float>(rock.dir.y),
            static_cast<float>(rock.dir.z), static_cast<float>(rock.rotation_fraction * TWO_PI), shade, shade, shade,
            1.0f});
    });
}

}  // namespace vesk::scatter
