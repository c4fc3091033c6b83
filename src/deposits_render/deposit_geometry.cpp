/*
 * Turns a list of deposits into one vertex list and one index list for a single indexed draw. An
 * update walks the deposits in order, picks a disc with a ring or a flat fan for each, reuses the
 * mesh kept at the same list position or builds it from terrain heights, and then emits it
 * relative to the eye. Colour and remaining share join at that last step, so a changing amount
 * costs no terrain samples. Index patterns count from zero within a patch and are shifted to where
 * its vertices begin.
 */
#include "deposits_render/deposit_geometry.h"

#include <algorithm>
#include <cmath>

#include "geo/ground_frame.h"

namespace vesk::deposits_render {
namespace {

constexpr double TWO_PI = 6.283185307179586;
constexpr double PATCH_LIFT_M = 0.5;
constexpr double SIMPLE_EXTRA_LIFT_M = 0.6;
constexpr double RING_LIFT_M = 0.56;
constexpr double MAX_TILT_DEG = 45.0;
constexpr uint32_t DISC_RINGS = 5;
constexpr uint32_t DISC_POINTS = 20;
constexpr uint32_t RING_STEPS = 64;
constexpr uint32_t SIMPLE_RIM = 10;

// Steps r metres along the tangent plane and normalises back to a direction, so the distance over
// ground matches r closely only while r is small against R.
DVec3 point_at(const DVec3& n, const TangentBasis& b, double angle, double r) {
    return normalize(n + (std::cos(angle) * b.east + std::sin(angle) * b.north) * (r / R));
}

DepositMesh simple_mesh(const Deposit& d, const Terrain& terrain) {
    DepositMesh m{.disc = {}, .ring = {}, .dir = d.normal, .radius = d.radius_m, .simple = 1};
    const DVec3& n = d.normal;
    const glm::vec3 up(n);
    const double lift = R + terrain.height_at(n) + PATCH_LIFT_M + SIMPLE_EXTRA_LIFT_M;
    const TangentBasis b = tangent_basis(n);
    m.disc.push_back({n * lift, up, 0.0f});
    for (uint32_t k = 0; k < SIMPLE_RIM; ++k)
        m.disc.push_back({point_at(n, b, TWO_PI * k / SIMPLE_RIM, d.radius_m) * lift, up, 1.0f});
    return m;
}

// Samples the ground for every vertex: 1 centre, 5 rings of 20 and 65 pairs for the stock ring
// make 231. DETAILED_VERTICES must follow any change to these counts, because the GPU buffers are
// sized from it.
DepositMesh detailed_mesh(const Deposit& d, const Terrain& terrain) {
    DepositMesh m{.disc = {}, .ring = {}, .dir = d.normal, .radius = d.radius_m, .simple = 0};
    const DVec3& n = d.normal;
    const double r = d.radius_m;
    const glm::vec3 up(fit_to_ground4(n, r, R, MAX_TILT_DEG, terrain));
    const TangentBasis b = tangent_basis(n);
    m.disc.push_back({n * (R + terrain.height_at(n) + PATCH_LIFT_M), up, 0.0f});
    for (uint32_t j = 1; j <= DISC_RINGS; ++j) {
        const double dist = r * j / DISC_RINGS;
        for (uint32_t l = 0; l < DISC_POINTS; ++l) {
            const DVec3 q = point_at(n, b, TWO_PI * l / DISC_POINTS, dist);
            m.disc.push_back({q * (R + terrain.height_at(q) + PATCH_LIFT_M), up,
                              static_cast<float>(j) / static_cast<float>(DISC_RINGS)});
        }
    }
    // Step 64 repeats the place of step 0 but carries fraction 1 instead of 0. Without it the last
    // segment would run from 63/64 back down to 0 and spoil the arc.
    for (uint32_t s = 0; s <= RING_STEPS; ++s) {
        const double a = TWO_PI * s / RING_STEPS;
        const float frac = static_cast<float>(s) / static_cast<float>(RING_STEPS);
        for (const double share : {1.07, 1.16}) {
            const DVec3 q = point_at(n, b, a, share * r);
            m.ring.push_back({q * (R + terrain.height_at(q) + RING_LIFT_M), up, frac});
        }
    }
    return m;
}

// Index patterns relative to a patch's first vertex, built once.
std::vector<uint32_t> simple_pattern() {
    std::vector<uint32_t> out;
    for (uint32_t k = 1; k < SIMPLE_RIM; ++k) out.insert(out.end(), {0, k, k + 1});
    // The loop leaves nine triangles; this tenth one, 0, 10, 1, closes the fan.
    out.insert(out.end(), {0, SIMPLE_RIM, 1});
    return out;
}

std::vector<uint32_t> disc_pattern() {
    std::vector<uint32_t> out;
    // The centre is vertex 0, so ring 1 starts at 1 and ring 2 at 21. The modulo wraps the last
    // point: at(2, 20) is 21 again, which closes the circle without duplicate vertices.
    const auto at = [](uint32_t ring, uint32_t l) { return 1 + DISC_POINTS * (ring - 1) + l % DISC_POINTS; };
    for (uint32_t l = 0; l < DISC_POINTS; ++l) out.insert(out.end(), {0, at(1, l), at(1, l + 1)});
    for (uint32_t k = 1; k < DISC_RINGS; ++k)
        for (uint32_t l = 0; l < DISC_POINTS; ++l)
            out.insert(out.end(), {at(k, l), at(k + 1, l), at(k + 1, l + 1), at(k, l), at(k + 1, l + 1), at(k, l + 1)});
    return out;
}

std::vector<uint32_t> ring_pattern() {
    std::vector<uint32_t> out;
    for (uint32_t s = 0; s < RING_STEPS; ++s) {
        // Vertices come in inner and outer pairs, so step 63 starts at 126 and reaches 129, the
        // last of the 130.
        const uint32_t i = 2 * s;
        out.insert(out.end(), {i, i + 1, i + 2, i + 1, i + 3, i + 2});
    }
    return out;
}

void append_indices(std::vector<uint32_t>& out, const std::vector<uint32_t>& pattern, uint32_t first) {
    const size_t at = out.size();
    out.resize(at + pattern.size());
    for (size_t i = 0; i < pattern.size(); ++i) out[at + i] = pattern[i] + first;
}

// The eye is subtracted before the cut to float: the small difference keeps precision near the
// camera that coordinates from the planet centre would lose.
void emit(std::vector<DepositVertex>& out, const std::vector<PatchVertex>& from, float kind, const DVec3& eye,
          const glm::vec4& colour) {
    const size_t at = out.size();
    out.resize(at + from.size());
    for (size_t i = 0; i < from.size(); ++i)
        out[at + i] = {glm::vec4(glm::vec3(from[i].pos - eye), kind), glm::vec4(from[i].normal, from[i].frac), colour};
}

}  // namespace

glm::vec3 deposit_colour(DepositKind kind) {
    switch (kind) {
        case DepositKind::Regolith: return {0.2f, 0.05f, 0.38f};
        case DepositKind::Ore: return {0.045f, 0.055f, 0.085f};
        case DepositKind::Ice: return {0.07f, 0.35f, 0.65f};
    }
    // Reached only by a value outside the enumerators, which gets the Regolith colour.
    return {0.2f, 0.05f, 0.38f};
}

float remaining_share(const Deposit& d) { return d.max > 0.0f ? std::clamp(d.amount / d.max, 0.0f, 1.0f) : 0.0f; }

bool DepositGeometry::update(std::span<const Deposit> deposits, const Terrain& terrain, const DVec3& focus,
                             double distance_m, const DVec3& eye) {
    static const std::vector<uint32_t> SIMPLE = simple_pattern();
    static const std::vector<uint32_t> DISC = disc_pattern();
    static const std::vector<uint32_t> RING = ring_pattern();
    // The counters start over even when nothing is drawn. The early return below leaves the vertex
    // and index lists as they were, so the caller must go by the result and not by the lists.
    detailed = simple = rebuilt = 0;
    if (deposits.empty() || distance_m > DEPOSITS_MAX_DISTANCE_M) return false;
    const size_t used = std::min(deposits.size(), DEPOSITS_MAX);
    if (meshes.size() > used) meshes.resize(used);
    vertices.clear();
    indices.clear();
    for (size_t i = 0; i < used; ++i) {
        const Deposit& d = deposits[i];
        // The detailed count grows during this loop, so list order decides which near deposits get
        // the 256 detailed places, not their distance.
        const bool is_simple = ground_distance_m(d.normal, focus) > DETAIL_RANGE_M || detailed >= DETAILED_MAX;
        // Exact comparison is enough, since the mesh stored these same values when it was built.
        // The terrain is not part of the key, so a changed ground needs forget_ground.
        const bool cached = i < meshes.size() && meshes[i].dir == d.normal && meshes[i].radius == d.radius_m &&
                            meshes[i].simple == static_cast<uint8_t>(is_simple);
        if (!cached) {
            DepositMesh built = is_simple ? simple_mesh(d, terrain) : detailed_mesh(d, terrain);
            if (i < meshes.size()) meshes[i] = std::move(built);
            else meshes.push_back(std::move(built));
            ++rebuilt;
        }
        is_simple ? ++simple : ++detailed;
        const DepositMesh& m = meshes[i];
        const glm::vec4 colour(deposit_colour(d.kind), remaining_share(d));
        // Taken before emit appends, so it is the index of this patch's first vertex; the ring
        // takes its own start the same way.
        const auto c = static_cast<uint32_t>(vertices.size());
        emit(vertices, m.disc, 0.0f, eye, colour);
        append_indices(indices, m.simple ? SIMPLE : DISC, c);
        if (!m.ring.empty()) {
            const auto r0 = static_cast<uint32_t>(vertices.size());
            emit(vertices, m.ring, 1.0f, eye, colour);
            append_indices(indices, RING, r0);
        }
    }
    return true;
}

}  // namespace vesk::deposits_render
