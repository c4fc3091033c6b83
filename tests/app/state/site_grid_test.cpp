/*
 * Checks the grid of candidate cells laid around the camera focus in build mode. site_grid_size
 * picks the cell width and column count from camera distance and aspect, lay_out_site_grid places
 * the cells and carries over results that still apply, and step_site_grid runs once a frame to
 * decide between keeping, re-laying and emptying the grid. Each step then judges a limited batch
 * of cells, so the evaluated counter tells how far the work has got. A cell stays unknown until
 * its turn comes.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "app/app_state.h"
#include "app/state/site_grid.h"

#include "app/ground_points.h"

namespace vesk {
namespace {

using test::east_of;
using test::SITE;

// 50 degrees in radians. The widths expected below use a half-angle of 13°, not half of this
// setting.
constexpr float FOV = 0.87266463f;  // the camera's default setting

// Callbacks for step_site_grid: accept_all answers yes for whichever cell is tested, and flat
// returns 0 for each point.
auto accept_all = [](const DVec3&) { return true; };
auto flat = [](const DVec3&) { return 0.0; };

TEST(SiteGridSize, CloseUpWidthIsThatOfThirtyMetresAndCellsStayAtLeastEight) {
    const SiteGridSize at10 = site_grid_size(10.0, FOV, 1.6f);
    const SiteGridSize at30 = site_grid_size(30.0, FOV, 1.6f);
    EXPECT_EQ(at10.cell_m, at30.cell_m);
    EXPECT_EQ(at10.cols, at30.cols);
    EXPECT_EQ(at10.cell_m, SITE_CELL_MIN_M);
    // 600 m: width 2·600·tan(13°) = 277.05 m; cell 277.05·1.06/60 = 4.89 → 8 m.
    EXPECT_EQ(site_grid_size(600.0, FOV, 1.0f).cell_m, 8.0);
    // 5 km: cell = 2·5000·tan(13°)·1.06/60.
    const SiteGridSize far = site_grid_size(5'000.0, FOV, 1.6f);
    // Comes to 40.8 m, above the 8 m minimum, so here the formula sets the cell and not the lower
    // bound.
    EXPECT_NEAR(far.cell_m, 2.0 * 5'000.0 * std::tan(0.4537856 / 2.0) * 1.06 / 60.0, 1e-9);
    // 600 m, 8 m cells: ⌈aspect · 277.05 · 1.06 / 8⌉ + 1.
    EXPECT_EQ(site_grid_size(600.0, FOV, 1.0f).cols, 38u);  // ⌈36.71⌉ + 1
    EXPECT_EQ(site_grid_size(600.0, FOV, 2.0f).cols, 75u);  // ⌈73.42⌉ + 1
}

TEST(SiteGridSize, NarrowWindowsAndTheColumnBounds) {
    // Aspects below 0.2 are treated as 0.2, which keeps a very narrow window from losing its
    // columns.
    EXPECT_EQ(site_grid_size(5'000.0, FOV, 0.1f).cols, site_grid_size(5'000.0, FOV, 0.2f).cols);
    EXPECT_EQ(site_grid_size(600.0, FOV, 0.1f).cols, 9u);  // as 0.2: ⌈7.34⌉ + 1
    EXPECT_GE(site_grid_size(10.0, FOV, 0.1f).cols, SITE_GRID_MIN_COLS);
    EXPECT_EQ(site_grid_size(10.0, FOV, 0.01f).cols, 3u);
    // Above the minimum cell size the columns work out at 60 · aspect + 1, so aspect 10 asks for
    // about 601 and is cut to the maximum.
    EXPECT_EQ(site_grid_size(5'000.0, FOV, 10.0f).cols, SITE_GRID_MAX_COLS);
}

TEST(SiteGrid, FullGridHas8174CellsAndTakes22FramesOf384Checks) {
    SiteGrid g;
    int checks = 0;
    auto counting = [&](const DVec3&) {
        ++checks;
        return false;
    };
    int frames = 0;
    // The budget is 384 checks a frame. 8174 cells take 21 full frames (8064 checks) and a 22nd
    // for the remaining 110. The bound of 100 frames ends the loop if evaluated stops growing.
    do {
        checks = 0;
        step_site_grid(g, true, true, BuildingKind::Reactor, SITE, 5'000.0, FOV, 10.0f, counting, flat);
        ++frames;
        EXPECT_LE(checks, 384);
    } while (g.evaluated < g.cells.size() && frames < 100);
    EXPECT_EQ(g.cols, 134u);
    EXPECT_EQ(g.cells.size(), 61u * 134u);
    EXPECT_EQ(g.cells.size(), 8'174u);
    EXPECT_EQ(frames, 22);
    EXPECT_EQ(g.cells.front().fit, SITE_FIT_NO);
}

TEST(SiteGrid, LayoutIsCentredRowByRowFromTheSouth) {
    SiteGrid g;
    lay_out_site_grid(g, SITE, {10.0, 5}, BuildingKind::Reactor);
    ASSERT_EQ(g.cells.size(), 61u * 5u);
    const TangentBasis f = tangent_basis(SITE);
    // Cells are stored row by row, index = row · cols + column. Row 30 of 61 and column 2 of 5 are
    // the middle ones, so cell 0 lies 30 rows south (−300 m) and 2 columns west (−20 m).
    const SiteCell& centre = g.cells[30 * 5 + 2];
    EXPECT_LT(glm::length(centre.point - SITE), 1e-12);
    EXPECT_NEAR(glm::dot(g.cells[0].point - SITE, f.north) * R, -300.0, 1e-3);
    EXPECT_NEAR(glm::dot(g.cells[0].point - SITE, f.east) * R, -20.0, 1e-3);
    EXPECT_NEAR(glm::dot(g.cells[1].point - SITE, f.east) * R, -10.0, 1e-3);
    for (const SiteCell& c : g.cells) EXPECT_EQ(c.fit, SITE_FIT_UNKNOWN);
}

TEST(SiteGrid, SmallPanKeepsGridAndResults) {
    SiteGrid g;
    step_site_grid(g, true, true, BuildingKind::Reactor, SITE, 600.0, FOV, 1.0f, accept_all, flat);
    const uint64_t evaluated = g.evaluated;
    ASSERT_EQ(g.cell_m, 8.0);
    // The grid is kept for pans under 1.5 · 8 = 12 m.
    const DVec3 moved = east_of(SITE, 11.9);  // under 1.5 cells
    step_site_grid(g, true, true, BuildingKind::Reactor, moved, 600.0, FOV, 1.0f, accept_all, flat);
    EXPECT_EQ(g.centre, SITE);
    // Evaluation goes on where it stopped. The grid has 61 · 38 = 2318 cells, so a second full
    // batch is still available.
    EXPECT_EQ(g.evaluated, evaluated + 384);
}

TEST(SiteGrid, LargerPanReusesResultsUnderTheNewCells) {
    SiteGrid g;
    lay_out_site_grid(g, SITE, {10.0, 5}, BuildingKind::Reactor);
    // One column of yes among no makes it visible which old column each new cell took its result
    // from.
    for (size_t i = 0; i < g.cells.size(); ++i) g.cells[i].fit = (i % 5 == 3) ? SITE_FIT_YES : SITE_FIT_NO;
    // 20 m east with a 20 % larger cell. Old columns lie at −20, −10, 0, 10, 20 m from SITE,
    // the new ones at −4, 8, 20, 32, 44 m: old index 1.6 → 2, 2.8 → 3, 4.0 → 4, then outside.
    const DVec3 moved = east_of(SITE, 20.0);
    lay_out_site_grid(g, moved, {12.0, 5}, BuildingKind::Reactor);
    EXPECT_EQ(g.evaluated, 0u);
    const SiteCell* row = &g.cells[30 * 5];
    EXPECT_EQ(row[0].fit, SITE_FIT_NO);  // old column 2
    EXPECT_EQ(row[1].fit, SITE_FIT_YES); // old column 3
    EXPECT_EQ(row[2].fit, SITE_FIT_NO);  // old column 4
    EXPECT_EQ(row[3].fit, SITE_FIT_UNKNOWN);
    EXPECT_EQ(row[4].fit, SITE_FIT_UNKNOWN);
}

TEST(SiteGrid, HalfIndicesRoundAwayFromZero) {
    // Halves go away from zero, not to the nearest even number: 2.5 gives 3. On the low side −0.5
    // gives −1, which is no valid index, so that point counts as outside the old grid.
    const std::pair<double, int64_t> cases[] = {{0.5, 1}, {1.5, 2}, {2.5, 3}, {-0.5, -1}, {-1.5, -2}, {2.49, 2}};
    for (const auto& [v, want] : cases) EXPECT_EQ(site_cell_index(v), want) << v;
}

TEST(SiteGrid, KindChangeOrBigZoomLaysOutFresh) {
    SiteGrid g;
    step_site_grid(g, true, true, BuildingKind::Reactor, SITE, 600.0, FOV, 1.0f, accept_all, flat);
    step_site_grid(g, true, true, BuildingKind::Extractor, SITE, 600.0, FOV, 1.0f,
                   [](const DVec3&) { return false; }, flat);
    EXPECT_EQ(g.kind, BuildingKind::Extractor);
    for (size_t i = 384; i < g.cells.size(); ++i) ASSERT_EQ(g.cells[i].fit, SITE_FIT_UNKNOWN);
    // A copy, because the next step changes g in place and the old cell width is needed for
    // comparison.
    const SiteGrid before = g;
    step_site_grid(g, true, true, BuildingKind::Extractor, SITE, 6'000.0, FOV, 1.0f, accept_all, flat);
    // At 6 km the cell is about 48.9 m against 8 m before, far beyond a factor of 1.3.
    EXPECT_GT(g.cell_m, before.cell_m * 1.3);
    for (size_t i = 384; i < g.cells.size(); ++i) ASSERT_EQ(g.cells[i].fit, SITE_FIT_UNKNOWN);
}

TEST(SiteGrid, EmptiedOutsideBuildModeAndUnchangedWithoutAGhost) {
    SiteGrid g;
    step_site_grid(g, true, true, BuildingKind::Reactor, SITE, 600.0, FOV, 1.0f, accept_all, flat);
    const uint64_t evaluated = g.evaluated;
    // Build mode is on but there is no ghost: the step does no checks although cells are still
    // waiting. With build mode off, the call after it empties the grid.
    step_site_grid(g, true, false, BuildingKind::Reactor, SITE, 600.0, FOV, 1.0f, accept_all, flat);
    EXPECT_EQ(g.evaluated, evaluated);
    step_site_grid(g, false, false, BuildingKind::Reactor, SITE, 600.0, FOV, 1.0f, accept_all, flat);
    EXPECT_TRUE(g.cells.empty());
    EXPECT_EQ(g.evaluated, 0u);
}

TEST(SiteGrid, EndingBuildModeEmptiesGridAndBuildTap) {
    AppState s;
    s.build_mode = true;
    // Filled by hand, so the empty grid afterwards is the work of end_build_mode and not of a grid
    // step.
    s.site_grid.cells.resize(10);
    s.site_grid.evaluated = 10;
    s.build_tap.state = BuildTap::CANDIDATE;
    s.end_build_mode();
    EXPECT_TRUE(s.site_grid.cells.empty());
    EXPECT_EQ(s.site_grid.evaluated, 0u);
    EXPECT_EQ(s.build_tap.state, BuildTap::NONE);
}

}  // namespace
}  // namespace vesk
