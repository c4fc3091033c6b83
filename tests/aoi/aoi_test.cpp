/*
 * Checks a grid of cells laid over the sphere through the six faces of a cube: how face, level and
 * two indices pack into an id, how a direction maps to a cell and back, and how neighbours and
 * radius searches cross from face to face. Later tests lean on what earlier ones pin down, since
 * cell_centre and make_cell supply their expected results. Distances are compared as angles,
 * metres divided by R.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include <glm/geometric.hpp>

#include "aoi/aoi.h"
#include "core/log.h"

using namespace vesk;
using namespace vesk::aoi;

TEST(Aoi, CubeFacesAtLevelZero) {
    // Level 0 has a single cell per face, so both indices must be 0.
    const AoiCellId a = cell_of_direction({1, 0, 0}, 0);
    EXPECT_EQ(cell_face(a), 0);
    EXPECT_EQ(cell_u(a), 0u);
    EXPECT_EQ(cell_v(a), 0u);
    EXPECT_EQ(cell_level(a), 0);
    EXPECT_EQ(a, make_cell(0, 0, 0, 0));
    // Faces are numbered in pairs, plus before minus, along x, y and z. The directions of length 2
    // and 3 below show that the input need not be normalised.
    EXPECT_EQ(cell_face(cell_of_direction({0, 0, -1}, 0)), 5);
    EXPECT_EQ(cell_face(cell_of_direction({-3, 0, 0}, 5)), 1);
    EXPECT_EQ(cell_face(cell_of_direction({0, 2, 0}, 5)), 2);
    EXPECT_EQ(cell_face(cell_of_direction({0, -2, 0}, 5)), 3);
    EXPECT_EQ(cell_face(cell_of_direction({0, 0, 2}, 5)), 4);
}

TEST(Aoi, IdLayout) {
    // The largest index at level 24 is 2^24 - 1; a field one bit too narrow would spill into its
    // neighbour or lose the top bit.
    const AoiCellId c = make_cell(3, 24, (1u << 24) - 1, 12345);
    EXPECT_EQ(cell_face(c), 3);
    EXPECT_EQ(cell_level(c), 24);
    EXPECT_EQ(cell_u(c), (1u << 24) - 1);
    EXPECT_EQ(cell_v(c), 12345u);
    EXPECT_EQ(c >> 62, 0u);
}

TEST(Aoi, TransformRoundTripsAndSplitsAtTheMiddle) {
    for (double u : {-1.0, -0.5, 0.0, 0.3, 1.0}) EXPECT_NEAR(st_to_uv(uv_to_st(u)), u, 1e-15);
    // Exact equality is meant here: the middle and both ends of a face must land on 0.5, 1 and 0
    // without rounding error.
    EXPECT_EQ(uv_to_st(0.0), 0.5);
    EXPECT_EQ(uv_to_st(1.0), 1.0);
    EXPECT_EQ(uv_to_st(-1.0), 0.0);
}

TEST(Aoi, LevelAboveTwentyFourActsAsTwentyFour) {
    const DVec3 d = normalize(DVec3(0.3, -0.4, 0.8));
    EXPECT_EQ(cell_of_direction(d, 30), cell_of_direction(d, 24));
    EXPECT_EQ(cell_level(cell_of_direction(d, 30)), 24);
    EXPECT_EQ(cells_in_radius(d, 50.0, 30), cells_in_radius(d, 50.0, 24));
}

TEST(Aoi, CentreLiesInItsOwnCell) {
    for (uint8_t level : {1, 5, 12, 24}) {
        const AoiCellId c = cell_of_direction({0.2, 0.7, -0.3}, level);
        // Level 24 is the strictest case, as its cells are the smallest and leave the least room
        // for rounding.
        EXPECT_EQ(cell_of_direction(cell_centre(c), level), c);
    }
}

TEST(Aoi, RadiusZeroIsTheStartCellOnly) {
    const DVec3 d(0.1, 0.2, 0.9);
    const auto cells = cells_in_radius(d, 0.0, 10);
    // The start cell is returned even though its centre need not coincide with the direction, so
    // it is not subject to the radius.
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0], cell_of_direction(d, 10));
}

TEST(Aoi, NeighboursAcrossAFaceEdgeCarryTheAdjacentFace) {
    // The cell of face 0 at the u edge (y near +1) touches face 2.
    const AoiCellId edge = make_cell(0, 3, 7, 3);
    // At level 3 the indices run from 0 to 7, so a step up from u = 7 leaves the face. Away from a
    // corner the count stays at eight.
    const auto ns = neighbours(edge);
    EXPECT_EQ(ns.size(), 8u);
    bool other_face = false;
    for (AoiCellId n : ns) {
        EXPECT_EQ(cell_level(n), 3);
        EXPECT_NE(n, edge);
        if (cell_face(n) == 2) other_face = true;
    }
    EXPECT_TRUE(other_face);
    // An inner cell has its 8 neighbours on its own face.
    for (AoiCellId n : neighbours(make_cell(4, 3, 3, 3))) EXPECT_EQ(cell_face(n), 4);
}

TEST(Aoi, CubeCornerHasFewerThanEightNeighbours) {
    // At level 1 the indices are 0 and 1, so this cell sits in a corner of its face, where only
    // three faces meet and one diagonal neighbour is lacking.
    const AoiCellId corner = make_cell(0, 1, 1, 1);
    const auto ns = neighbours(corner);
    EXPECT_LT(ns.size(), 8u);
    EXPECT_EQ(std::set<AoiCellId>(ns.begin(), ns.end()).size(), ns.size());
}

TEST(Aoi, CellsWithinRadiusStartWithTheStartAndStayInside) {
    const DVec3 d = normalize(DVec3(0.5, 0.5, 0.7));
    const double r_m = 3000.0;
    const auto cells = cells_in_radius(d, r_m, 14);
    ASSERT_GT(cells.size(), 10u);
    // Staying below the cap means that the list was not cut short.
    EXPECT_LT(cells.size(), 4096u);
    EXPECT_EQ(cells[0], cell_of_direction(d, 14));
    EXPECT_EQ(std::set<AoiCellId>(cells.begin(), cells.end()).size(), cells.size());
    // Starts at 1 because the start cell may have its centre outside the radius.
    for (size_t i = 1; i < cells.size(); i++) {
        // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN
        // and the comparison fails; the clamp prevents that.
        EXPECT_LE(std::acos(std::clamp(glm::dot(cell_centre(cells[i]), d), -1.0, 1.0)), r_m / R + 1e-15);
    }
}

TEST(Aoi, CapOfFourThousandNinetySixLogsItsWarning) {
    log::Capture cap;
    // Level 30 is asked for but the warning names 24, so the level is limited before the message
    // is written.
    const auto cells = cells_in_radius({0.0, 0.0, 1.0}, 100000.0, 30);
    EXPECT_EQ(cells.size(), 4096u);
    EXPECT_TRUE(cap.contains(
        "WARNING vesk::aoi: aoi::cells_in_radius: кап 4096 ячеек достигнут (radius_m=100000, level=24) — результат обрезан"));
}

// Away from a face's border the neighbours are the eight index steps; on the border they are
// the cells the step lands in, on whichever face.
TEST(Aoi, NeighboursAreTheCellsOneStepAway) {
    const AoiCellId inner = make_cell(2, 15, 20000, 7);
    std::vector<AoiCellId> steps;
    for (uint64_t u = 19999; u <= 20001; ++u)
        for (uint64_t v = 6; v <= 8; ++v)
            if (u != 20000 || v != 7) steps.push_back(make_cell(2, 15, u, v));
    std::sort(steps.begin(), steps.end());
    // The vectors are compared element by element, so this also requires neighbours to return its
    // ids in ascending order.
    EXPECT_EQ(neighbours(inner), steps);
    // A border cell and the inner cell beside it are each other's neighbours.
    const AoiCellId border = make_cell(5, 15, 0, 300);
    const auto around = neighbours(border);
    const AoiCellId next = make_cell(5, 15, 1, 300);
    EXPECT_NE(std::find(around.begin(), around.end(), next), around.end());
    const auto back = neighbours(next);
    EXPECT_NE(std::find(back.begin(), back.end(), border), back.end());
}

// The walk finds every cell whose centre lies within the radius: compared with a sweep of a
// window around the start and of every face's corners, in the middle of a face and across a
// cube corner.
TEST(Aoi, CellsWithinRadiusAreEveryCentreInsideIt) {
    const struct {
        const char* name;
        DVec3 d;
        double r_m;
    } cases[] = {
        {"mid face", normalize(DVec3(0.3, 0.2, 0.93)), 700.0},
        {"cube corner", normalize(DVec3(1.0, 1.0 - 1e-7, 1.0 - 2e-7)), 4000.0},
    };
    const uint8_t level = 15;
    // At level 15 the last index is 32767. The window of w cells each way must reach beyond the
    // radius, or the sweep would miss cells that the walk rightly finds.
    const uint64_t last = (1ULL << level) - 1, w = 40;
    for (const auto& c : cases) {
        const auto walk = cells_in_radius(c.d, c.r_m, level);
        const AoiCellId start = walk.front();
        // Seeded with the start cell, which the walk includes whatever its distance.
        std::set<AoiCellId> sweep{start};
        const auto take = [&](uint8_t face, uint64_t u, uint64_t v) {
            const AoiCellId cell = make_cell(face, level, u, v);
            if (std::acos(std::clamp(glm::dot(cell_centre(cell), c.d), -1.0, 1.0)) <= c.r_m / R) sweep.insert(cell);
        };
        const uint64_t su = cell_u(start), sv = cell_v(start);
        // The indices are unsigned, so the lower bound is tested before subtracting: a start at 10
        // begins at 0 instead of wrapping.
        for (uint64_t u = su > w ? su - w : 0; u <= std::min(su + w, last); ++u)
            for (uint64_t v = sv > w ? sv - w : 0; v <= std::min(sv + w, last); ++v) take(cell_face(start), u, v);
        for (uint8_t face = 0; face < 6; ++face)
            for (uint64_t i = 0; i <= w; ++i)
                for (uint64_t j = 0; j <= w; ++j) {
                    // The window above stays on the start's own face; these four blocks of 41 by
                    // 41 cells per face cover what lies across a cube corner. Overlaps vanish in
                    // the set.
                    take(face, i, j);
                    take(face, last - i, j);
                    take(face, i, last - j);
                    take(face, last - i, last - j);
                }
        EXPECT_EQ(std::set<AoiCellId>(walk.begin(), walk.end()), sweep) << c.name;
        // Rules out an agreement in which both sides hold little more than the start cell.
        EXPECT_GT(walk.size(), 20u) << c.name;
    }
}
