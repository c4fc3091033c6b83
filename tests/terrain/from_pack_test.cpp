/*
 * Writes synthetic packs into a temporary directory, opens them again and checks the path from
 * height pages to a finished terrain. The finest height lod fixes the grid shape, the pages are
 * then read into a grid of that shape by a number of workers, and the terrain is built from the
 * grid. The last test runs these steps by hand and expects exactly what from_pack returns.
 */
#include <gtest/gtest.h>

#include "terrain/pack_grid.h"
#include "terrain/terrain.h"
#include "map_pack/pack_writer.h"

using namespace vesk;
using namespace vesk::testpack;

namespace {

// A pack that does not open records a failure with the error text and comes back as null.
VeskPackRef from_pack_open_pack(const TempDir& dir, const Pack& p) {
    write_pack(dir.path(), p);
    auto opened = VeskPack::open(dir.str());
    EXPECT_TRUE(opened) << opened.error().to_string();
    return opened ? *opened : nullptr;
}

// Lod-0 height pages whose codes vary by face, column and row, so every cell differs.
Pack varied_height_pack() {
    Pack p;
    // The range spans 65535 m, so one step of a 16-bit code is one metre: code 9000 on face 1
    // decodes to 8000 m.
    p.manifest["height_quantization"] = {{"min_m", -1000}, {"max_m", 64535}};
    for (uint8_t face = 0; face < 6; face++) {
        p.pages.push_back(page({face, 2, 0, 0, 0}, height_page([face](uint32_t c, uint32_t r) {
                                   return static_cast<uint16_t>(face * 9000 + c * 7 + r * 5);
                               })));
    }
    return p;
}

}  // namespace

TEST(TerrainFromPack, GridShapeFollowsTheFinestHeightLod) {
    struct Case {
        uint8_t lod;
        uint64_t w, h;
        // Width is 2048 << lod up to lod 2; lod 5 is held at the lod 2 shape, while 23 falls back
        // to that of lod 0.
        uint8_t page_lod;
    } cases[] = {{0, 2048, 1024, 0}, {1, 4096, 2048, 1}, {2, 8192, 4096, 2}, {5, 8192, 4096, 2}, {23, 2048, 1024, 0}};
    for (const Case& c : cases) {
        TempDir dir;
        Pack p;
        p.pages.push_back(page({0, 2, c.lod, 0, 0}, {1}, 0));
        auto pack = from_pack_open_pack(dir, p);
        terrain::PackGridShape s = terrain::pack_grid_shape(*pack);
        EXPECT_EQ(s.width, c.w) << int(c.lod);
        EXPECT_EQ(s.height, c.h);
        EXPECT_EQ(s.page_lod, c.page_lod);
    }
}

TEST(TerrainFromPack, UniformPackGivesItsHeightEverywhere) {
    TempDir dir;
    Pack p = uniform_lod0_pack(3000);
    p.manifest["height_quantization"] = {{"min_m", 0}, {"max_m", 65535}};
    auto pack = from_pack_open_pack(dir, p);
    auto grid = terrain::pack_height_grid(*pack, terrain::pack_grid_shape(*pack), 4);
    ASSERT_TRUE(grid) << grid.error().to_string();
    ASSERT_EQ(grid->size(), 2048u * 1024u);
    // The stride 997 shares no factor with the width 2048, so the samples drift across the columns
    // instead of staying in a few.
    for (size_t i = 0; i < grid->size(); i += 997) ASSERT_FLOAT_EQ((*grid)[i], 3000.0f) << i;

    TerrainParams params;
    params.lon_offset = 0.5;  // ignored for packs
    auto t = Terrain::from_pack({0, 0, 1}, *pack, 11, params);
    ASSERT_TRUE(t) << t.error().to_string();
    EXPECT_EQ(t->width, 2048u);
    EXPECT_EQ(t->height, 1024u);
    EXPECT_EQ(t->lon_offset, 0.0);
    EXPECT_EQ(t->seed, 11u);
    EXPECT_FALSE(t->flat);
    EXPECT_FALSE(t->levels.empty());
}

TEST(TerrainFromPack, BrokenPageFailsTheWholeGrid) {
    TempDir dir;
    Pack p = varied_height_pack();
    // Spoils the checksum of face 3 alone; the other five faces stay readable, yet no partial grid
    // may come back.
    p.pages[3].crc_override = 0;
    auto pack = from_pack_open_pack(dir, p);
    auto t = Terrain::from_pack({0, 0, 1}, *pack, 1, TerrainParams{});
    ASSERT_FALSE(t);
    EXPECT_EQ(t.error().message, "VeskPack: не удалось прочитать страницы height-слоя (битый пак?)");
    EXPECT_TRUE(t.error().causes.empty());
}

TEST(TerrainFromPack, WorkersMatchASingleThreadedBuild) {
    TempDir dir;
    auto pack = from_pack_open_pack(dir, varied_height_pack());
    const terrain::PackGridShape shape = terrain::pack_grid_shape(*pack);
    auto one = terrain::pack_height_grid(*pack, shape, 1);
    // 13 divides neither 2048 nor 1024, so the work cannot split into equal runs of rows or
    // columns.
    auto many = terrain::pack_height_grid(*pack, shape, 13);
    ASSERT_TRUE(one);
    ASSERT_TRUE(many);
    EXPECT_TRUE(*one == *many);

    const DVec3 ref = normalize(DVec3(0.3, 0.4, 0.5));
    TerrainParams params;
    auto built = Terrain::from_pack(ref, *pack, 5, params);
    ASSERT_TRUE(built);
    // from_pack ignores the offset but build applies it, so it must be zero for the two to agree.
    params.lon_offset = 0.0;
    // Moving the grid out is allowed only here, after the comparison with the other grid.
    Terrain single = Terrain::build(ref, std::move(*one), shape.width, shape.height, 5, params);
    EXPECT_TRUE(built->grid == single.grid);
    EXPECT_EQ(built->base_height, single.base_height);
    ASSERT_EQ(built->levels.size(), single.levels.size());
    for (size_t i = 0; i < single.levels.size(); i++) EXPECT_TRUE(built->levels[i].data == single.levels[i].data);
}
