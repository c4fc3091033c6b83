// Procedural deposits, cell buildability and placement rules.

#include "simulation/production/deposits.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "core/numeric.h"
#include "scatter/rocks.h"
#include "simulation/simulation.h"
#include "terrain/terrain.h"

namespace vesk {
namespace simulation {
namespace {

constexpr double DEG_TO_RAD = std::numbers::pi / 180.0;
constexpr uint64_t KEY_XOR = 0x51ed2701a93c88f5ULL;
constexpr uint64_t ROW_MUL = 0x9e3779b97f4a7c15ULL;
constexpr uint64_t COL_MUL = 0xc2b2ae3d27d4eb4fULL;

// Indexed by (class - 1) / 3, so classes 1 to 3 share the first entry and 16 to 18 the last.
constexpr float ORE_CHANCE[6] = {0.4f, 0.55f, 0.25f, 0.25f, 0.25f, 0.1f};
constexpr float ORE_RICHNESS[6] = {1.25f, 1.5f, 1.0f, 1.0f, 1.0f, 1.0f};

double deposits_chord(const DVec3& a, const DVec3& b) { return glm::length(a - b); }

float byte_fraction(uint64_t v) { return static_cast<float>(v & 0xff) / 255.0f; }

}  // namespace

KindChances kind_chances(const std::optional<CellScore>& score, double latitude_deg) {
    KindChances k;
    if (score) {
        // Classes outside 1 to 18 would index past the six table entries, so they take the default
        // chances.
        if (score->cls == 0 || score->cls > 18) {
            k.ore = 0.25f;
            k.richness = 1.0f;
        } else {
            const int q = (score->cls - 1) / 3;
            k.ore = ORE_CHANCE[q];
            k.richness = ORE_RICHNESS[q];
        }
        k.ice = std::min(score->ice * 0.75f + 0.02f, 0.85f);
    } else {
        const double lat = std::abs(latitude_deg);
        // Without a score the ice chance follows latitude, the same north and south: at 70 degrees
        // it is 15 / 30 * 0.35 = 0.175, and from 85 degrees on it stays at 0.35.
        k.ice = lat > 55.0 ? static_cast<float>(std::min((lat - 55.0) / 30.0, 1.0) * 0.35) : 0.02f;
    }
    return k;
}

// Walks a square of grid cells around the centre and derives each cell's deposit from a hash of
// seed, i and j. The centre and radius only select cells, so overlapping calls with the same seed
// and score agree on the cells they share.
std::vector<Deposit> generate_deposits(uint64_t seed, const DVec3& centre, double radius, const CellScoreFn& score) {
    const double c = DEPOSIT_CELL_DEG;
    const DVec3 n = normalize(centre);
    const double lon0 = std::atan2(n.x, n.z) * RAD_TO_DEG;
    const double lat0 = std::asin(std::clamp(n.y, -1.0, 1.0)) * RAD_TO_DEG;
    const double cos_r = std::cos(radius);

    // The extra cell covers rounding of the centre (up to 0.5 cell) plus jitter (up to 0.4). A
    // radius of 0.001 rad is 3.77 cells, so k0 is 4 and K is 5. Comparing before adding keeps k0 +
    // 1 from overflowing.
    const int64_t k0 = sat_cast<int64_t>(std::ceil(radius * RAD_TO_DEG / c));
    const int64_t K = k0 >= DEPOSIT_MAX_K - 1 ? DEPOSIT_MAX_K : k0 + 1;
    const int64_t i0 = sat_cast<int64_t>(std::round(lon0 / c));
    const int64_t j0 = sat_cast<int64_t>(std::round(lat0 / c));
    const uint64_t key = mix(seed ^ KEY_XOR);

    std::vector<Deposit> out;
    for (int64_t i = i0 - K; i <= i0 + K; i++) {
        const uint64_t row = mix(static_cast<uint64_t>(i) * ROW_MUL ^ key);
        for (int64_t j = j0 - K; j <= j0 + K; j++) {
            const uint64_t t = mix(static_cast<uint64_t>(j) * COL_MUL ^ row);

            // Each decision reads its own bits of t: 0-7 presence, 8-23 longitude, 24-39 latitude,
            // 40-47 ore, 48-55 ice. Overlapping them would tie a deposit's kind to its position.
            const double u_lat = static_cast<double>((t >> 24) & 0xffff) / 65535.0;
            const double u_lon = static_cast<double>((t >> 8) & 0xffff) / 65535.0;
            // Jitter stays within 0.4 cell of the grid point, and the clamp keeps the point off
            // the poles.
            const double lat =
                std::clamp(((u_lat - 0.5) * 0.8 + static_cast<double>(j)) * c, -89.5, 89.5);
            const double lon = ((u_lon - 0.5) * 0.8 + static_cast<double>(i)) * c;
            const double lat_r = lat * DEG_TO_RAD;
            const double lon_r = lon * DEG_TO_RAD;
            const double cl = std::cos(lat_r);
            // The axes must match the atan2 and asin above: y points to the pole and longitude 0
            // lies on +z.
            const DVec3 p(std::sin(lon_r) * cl, std::sin(lat_r), std::cos(lon_r) * cl);
            // Comparing cosines tests the angle to the centre without an acos, and doing it first
            // spares the score call for points outside the circle.
            if (glm::dot(n, p) < cos_r) continue;

            std::optional<CellScore> cs;
            if (score) cs = score(p);

            // Bytes 0 to 140 pass at 0.55, about 55% of cells; at 0.1925 only 0 to 49 pass, about
            // 20%.
            const float threshold = cs && cs->score < 0.25f ? 0.1925f : 0.55f;
            if (byte_fraction(t) > threshold) continue;

            const KindChances k = kind_chances(cs, lat);
            DepositKind kind = DepositKind::Regolith;
            // Ore is rolled only after ice fails, so chances of 0.02 ice and 0.25 ore leave ore
            // roughly 0.245 of the deposits.
            if (k.ice > byte_fraction(t >> 48)) kind = DepositKind::Ice;
            else if (k.ore > byte_fraction(t >> 40)) kind = DepositKind::Ore;

            // A second mix gives fresh bits for amount and size, g and h each running from 0 to 1.
            const uint64_t f = mix(t);
            const double g = static_cast<double>((f >> 16) & 0xffff) / 65535.0;
            const double h = static_cast<double>(f & 0xffff) / 65535.0;
            Deposit d;
            d.normal = p;
            d.kind = kind;
            // The cell is the key under which digging is recorded in depleted_cells, also in
            // saves, so renumbering the grid would detach those records.
            d.cell = {static_cast<int32_t>(i), static_cast<int32_t>(j)};
            switch (kind) {
                case DepositKind::Regolith:
                    d.max = static_cast<float>(280.0 + 320.0 * g);
                    d.radius_m = 14.0 + 12.0 * h;
                    break;
                case DepositKind::Ore:
                    d.max = k.richness * static_cast<float>(360.0 + 380.0 * g);
                    d.radius_m = 10.0 + 8.0 * h;
                    break;
                case DepositKind::Ice:
                    d.max = static_cast<float>(300.0 + 340.0 * g);
                    d.radius_m = 12.0 + 10.0 * h;
                    break;
            }
            d.amount = d.max;
            out.push_back(d);
        }
    }
    return out;
}

CellScore mask_cell_score(const map_layers::MaskSource* source, uint8_t level, const DVec3& p) {
    const auto sample = map_layers::sample_masks(source, p, level);
    // A failed sample counts as open ground without a class: full deposit density, default ore
    // chance and 0.02 ice.
    if (!sample) return CellScore{1.0f, 0.0f, 0};
    CellScore s;
    // For example r = 0.4 and g = 0.5 give 1 - 0.6 - 0.2 = 0.2, below the 0.25 at which the
    // generator thins deposits out.
    s.score = std::clamp(1.0f - 1.5f * sample->r - 0.4f * sample->g, 0.0f, 1.0f);
    s.ice = sample->a;
    s.cls = std::min<uint8_t>(sample->b, 255);
    return s;
}

// Among deposits that still hold something and whose circle covers p, the nearest centre wins, and
// the lower index on a tie. Dividing metres by scale makes them comparable with chords on the unit
// sphere.
std::optional<size_t> nearest_deposit(std::span<const Deposit> deposits, const DVec3& p, double scale) {
    std::optional<size_t> best;
    double best_chord = 0.0;
    for (size_t i = 0; i < deposits.size(); i++) {
        const Deposit& d = deposits[i];
        if (!(d.amount > 0.0f)) continue;
        const double ch = deposits_chord(p, d.normal);
        if (!(ch < d.radius_m / scale)) continue;
        if (!best || ch < best_chord) {
            best = i;
            best_chord = ch;
        }
    }
    return best;
}

bool site_is_flat(const DVec3& p, double radius_m, double factor, double max_slope, const Terrain& terrain) {
    const SiteProbe probe = terrain::site_probe(p, radius_m, terrain);
    return probe.relief_m <= factor * probe.tolerance_m && probe.max_slope <= max_slope;
}

bool building_site_flat(const DVec3& p, double radius_m, const Terrain& terrain) {
    return site_is_flat(p, radius_m, 1.5, BUILDING_MAX_SLOPE, terrain);
}

// Always probes 7 m, with a looser relief factor than buildings get (2.0 against 1.5).
bool extractor_site_flat(const DVec3& p, const Terrain& terrain) {
    return site_is_flat(p, 7.0, 2.0, EXTRACTOR_MAX_SLOPE, terrain);
}

// Returns the first rule broken, or nullopt when the site is allowed, so the order of checks
// decides which reason is reported. Flatness and deposit presence are read from ctx and must be
// filled in beforehand.
std::optional<std::string_view> check_placement(BuildingKind kind, const DVec3& p, const PlacementContext& ctx) {
    const double a = spec(kind).radius_m;
    if (ctx.flat != 1) return REFUSE_STEEP;
    for (const PlacementCircle& rock : ctx.rocks) {
        if ((rock.radius_m + a + 6.0) / ctx.scale > deposits_chord(rock.centre, p)) return REFUSE_ROCK;
    }
    for (const Building& b : ctx.buildings) {
        // Buildings without health no longer block the ground.
        if (!(b.health > 0.0f)) continue;
        const double need = spec(b.kind).radius_m / R + (a + 16.0) / ctx.scale;
        if (need > deposits_chord(b.normal, p)) return REFUSE_BUILDING;
    }
    if (kind == BuildingKind::Extractor) {
        if (ctx.has_deposit == 0) return REFUSE_NO_DEPOSIT;
    } else {
        // Everything but an extractor must keep its edge 10 m clear of the deposit circles.
        for (const PlacementCircle& d : ctx.deposit_circles) {
            if ((d.radius_m + a + 10.0) / ctx.scale > deposits_chord(d.centre, p)) return REFUSE_DEPOSIT;
        }
    }
    return std::nullopt;
}

}  // namespace simulation

namespace {

// Metres already divided by the planet radius as literals, so they do not follow a change of R.
constexpr double CENTRE_ROCK_Q = 6.490632836701579e-6;      // 22 m
constexpr double CENTRE_CLEARANCE = 2.0652013571323204e-6;  // 7 m
constexpr double RING_ROCK_Q = 7.080690367310813e-6;        // 24 m
constexpr double RING_CLEARANCE = 2.6552588877415547e-6;    // 9 m

// No rock of the field within q of p reaches within clearance of p.
bool clear_of_rocks(uint64_t seed, const DVec3& p, double q, double clearance) {
    // Rocks beyond q are not looked at, so q must cover the clearance plus the largest rock
    // radius; 22 m and 7 m leave 15 m for the rock.
    for (const scatter::Rock& rock : scatter::rocks_in_radius(seed, p, q)) {
        if (rock.radius + clearance > glm::length(rock.centre - p)) return false;
    }
    return true;
}

}  // namespace

// The cache key is the cell alone: once stored, a score is returned whatever p, terrain or rock
// seed hold by then.
float Simulation::cell_buildability(int32_t i, int32_t j, const DVec3& p) {
    const Cell key{i, j};
    if (const auto it = buildability_cache.find(key); it != buildability_cache.end()) return it->second;

    const Terrain& ground = *terrain;
    float score = 0.0f;
    bool centre_ok = simulation::building_site_flat(p, 7.0, ground);
    if (centre_ok && rock_seed) centre_ok = clear_of_rocks(*rock_seed, p, CENTRE_ROCK_Q, CENTRE_CLEARANCE);
    if (centre_ok) {
        const TangentBasis basis = tangent_basis(p);
        int counted = 0;
        // Eight samples per ring, 45 degrees apart; the different start angles keep the two rings
        // from lining up.
        const struct {
            double distance_m;
            double start;
        } rings[2] = {{40.0, 0.4}, {70.0, 0.7}};
        for (const auto& ring : rings) {
            for (int k = 0; k < 8; k++) {
                const double angle = ring.start + static_cast<double>(k) * (2.0 * std::numbers::pi) / 8.0;
                const DVec3 sample = offset_on_sphere(p, basis.east, basis.north, ring.distance_m * std::cos(angle) / R,
                                                      ring.distance_m * std::sin(angle) / R);
                if (!simulation::building_site_flat(sample, 9.0, ground)) continue;
                if (rock_seed && !clear_of_rocks(*rock_seed, sample, RING_ROCK_Q, RING_CLEARANCE)) continue;
                counted++;
            }
        }
        // One sixteenth per good sample: 12 of 16 give 0.75. A centre that fails leaves the score
        // at 0.
        score = static_cast<float>(counted) * 0.0625f;
    }
    // Zero scores are stored too, so unusable cells are not probed again.
    buildability_cache.emplace(key, score);
    return score;
}

}  // namespace vesk
