/*
 * Pins the procedural building meshes to a table with one row per building kind. One test builds
 * each mesh and checks its size, repeatability, outline and ramp vertices; the other passes the
 * mesh to the scale measurement and compares the result with both the table and the process-wide
 * lookup. Ramps count towards the vertex and index totals but are kept out of the outline. A
 * deliberate change to a building's shape therefore means updating its row.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "mesh/primitives.h"
#include "structures/building_meshes.h"
#include "structures/kind_meshes.h"
#include "world/ramp_list.h"

using namespace vesk;
using structures::KindScale;

namespace {

// Starts inside out, so the first vertex sets both ends of each axis. If no vertex is counted it
// stays that way and the extent checks fail.
struct Extent {
    float min_x = 1e9f, max_x = -1e9f, min_y = 1e9f, max_y = -1e9f, min_z = 1e9f, max_z = -1e9f;
};

// Extent over the vertices that are not ramp geometry.
Extent extent_without_ramps(const Mesh& m) {
    Extent e;
    for (const auto& v : m.vertices) {
        // The mark is stored as a float in anim.z, and anything within 0.5 of it is treated as
        // ramp.
        if (std::abs(v.anim.z - RAMP_MARK) <= 0.5f) continue;
        e.min_x = std::min(e.min_x, v.pos.x);
        e.max_x = std::max(e.max_x, v.pos.x);
        e.min_y = std::min(e.min_y, v.pos.y);
        e.max_y = std::max(e.max_y, v.pos.y);
        e.min_z = std::min(e.min_z, v.pos.z);
        e.max_z = std::max(e.max_z, v.pos.z);
    }
    return e;
}

struct KindCase {
    BuildingKind kind;
    size_t vertices;
    size_t indices;
    // Extent without ramps: x from, x to, z from, z to, y top.
    float x0, x1, z0, z1, top;
    // Kind scale with the procedural mesh.
    double horizontal, vertical;
};

// Outlines need not be symmetric: the Fabricator reaches from -3.93 to 4.16 in x, so both ends are
// listed.
const KindCase KINDS[] = {
    {BuildingKind::MainBase, 5504, 10218, -8, 8, -5.05f, 5.05f, 12.08f, 1.0705, 1.0762},
    {BuildingKind::Reactor, 3076, 6990, -3.52f, 3.52f, -3.36f, 3.36f, 14.08f, 1.6931, 1.0085},
    {BuildingKind::Extractor, 4705, 9276, -4.86f, 4.86f, -4.55f, 4.55f, 9.44f, 1.0805, 0.8475},
    {BuildingKind::Fabricator, 5630, 11166, -3.93f, 4.16f, -3.91f, 3.91f, 9.58f, 1.287, 1.1482},
    {BuildingKind::TessFactory, 3634, 6546, -5.75f, 5.75f, -4.7f, 6.05f, 12.0f, 1.2368, 1.0833},
    {BuildingKind::Warehouse, 7646, 13080, -7.5f, 7.5f, -4.2f, 4.2f, 8.79f, 1.3026, 1.0239},
    {BuildingKind::LandingPad, 4760, 8856, -14.3f, 14.3f, -14.3f, 14.3f, 4.41f, 0.8256, 0.907},
    {BuildingKind::FuelPlant, 4168, 8394, -7.2f, 7.2f, -7.7f, 7.7f, 10.21f, 1.172, 1.1753},
    {BuildingKind::Compressor, 1640, 3180, -4.3f, 4.3f, -4.23f, 4.3f, 5.87f, 1.3222, 1.3629},
    {BuildingKind::Electrolyzer, 1980, 3390, -4.3f, 4.3f, -4.3f, 4.3f, 4.84f, 1.3222, 1.4463},
    {BuildingKind::Sabatier, 2166, 3750, -4.3f, 4.3f, -4.3f, 4.3f, 3.73f, 1.2206, 1.3941},
};

}  // namespace

TEST(BuildingMeshes, CountsExtentsAndSameEveryCall) {
    for (const KindCase& c : KINDS) {
        SCOPED_TRACE(std::string(debug_name(c.kind)));
        Mesh m = structures::procedural_mesh(c.kind);
        EXPECT_EQ(m.vertices.size(), c.vertices);
        EXPECT_EQ(m.indices.size(), c.indices);
        EXPECT_TRUE(mesh::is_valid(m));
        // Building the mesh a second time and comparing it whole catches any state or randomness
        // carried between calls.
        EXPECT_EQ(m, structures::procedural_mesh(c.kind));
        Extent e = extent_without_ramps(m);
        // The table holds extents to two decimals, so rounding alone can be off by 0.005; the
        // tolerance sits just above that.
        EXPECT_NEAR(e.min_x, c.x0, 0.006);
        EXPECT_NEAR(e.max_x, c.x1, 0.006);
        EXPECT_NEAR(e.min_z, c.z0, 0.006);
        EXPECT_NEAR(e.max_z, c.z1, 0.006);
        EXPECT_NEAR(e.min_y, 0.0, 1e-6);
        EXPECT_NEAR(e.max_y, c.top, 0.006);
        // Every ramp is 192 vertices marked −7 with the kind's phase.
        size_t ramp_vertices = 0;
        // Unlike the outline filter, this asks for the exact mark, so a slightly altered value
        // would lower the count and fail the total below.
        for (const auto& v : m.vertices)
            if (v.anim.z == RAMP_MARK) {
                ramp_vertices++;
                EXPECT_EQ(v.anim.x, c.kind == BuildingKind::LandingPad ? 0.75f : -1.0f);
            }
        // A kind with two ramps must have 384 such vertices, and one with an empty ramp list none.
        EXPECT_EQ(ramp_vertices, 192 * gates::ramp_list(c.kind).size());
    }
}

TEST(BuildingMeshes, KindScalesMatchTheTable) {
    for (const KindCase& c : KINDS) {
        SCOPED_TRACE(std::string(debug_name(c.kind)));
        KindScale measured = structures::measure_kind_scale(c.kind, structures::procedural_mesh(c.kind));
        // Half a unit of the table's fourth decimal.
        EXPECT_NEAR(measured.horizontal, c.horizontal, 0.00005);
        EXPECT_NEAR(measured.vertical, c.vertical, 0.00005);
        // No models folder next to the tests: the process-wide table gives the same values.
        EXPECT_EQ(structures::kind_scale(c.kind), measured);
    }
    // These two share one horizontal scale exactly, although their z extents differ: 8.53 for the
    // Compressor against 8.6 for the Electrolyzer.
    EXPECT_EQ(structures::kind_scale(BuildingKind::Compressor).horizontal,
              structures::kind_scale(BuildingKind::Electrolyzer).horizontal);
}
