#include <gtest/gtest.h>

#include <cmath>

#include "map_layers/mask_source.h"
#include "map_layers/sampling.h"
#include "map_pack/pack_writer.h"

using namespace vesk;
using namespace vesk::testpack;
using namespace vesk::map_layers;

namespace {

VeskPackRef open_pack(const TempDir& dir, const Pack& p) {
    write_pack(dir.path(), p);
    auto opened = VeskPack::open(dir.str());
    EXPECT_TRUE(opened) << opened.error().to_string();
    return opened ? *opened : nullptr;
}

// Heights in metres equal the code: quantisation 0 … 65535 m.
Pack metre_pack() {
    Pack p;
    p.manifest["height_quantization"] = {{"min_m", 0}, {"max_m", 65535}};
    return p;
}

}  // namespace

TEST(CubeFaceTexel, AxisDirectionsAndTileCentres) {
    struct Case {
        DVec3 dir;
        uint8_t lod;
        uint8_t face;
        uint32_t x, y;
        double s, t;
    } cases[] = {
        {{1, 0, 0}, 0, 0, 0, 0, 255.5, 255.5},
        {{1, 0, 0}, 1, 0, 0, 0, 511.5, 511.5},
        {{1, 0, 0}, 3, 0, 3, 3, 511.5, 511.5},
        {{1, 0, 0}, 22, 0, (1u << 21) - 1, (1u << 21) - 1, 511.5, 511.5},
        {{-1, 0, 0}, 0, 1, 0, 0, 255.5, 255.5},
        {{0, 1, 0}, 2, 2, 1, 1, 511.5, 511.5},
        {{0, -1, 0}, 0, 3, 0, 0, 255.5, 255.5},
        {{0, 0, 1}, 0, 4, 0, 0, 255.5, 255.5},
        {{0, 0, -1}, 0, 5, 0, 0, 255.5, 255.5},
    };
    for (const Case& c : cases) {
        FaceTexel f = cube_face_texel(c.dir, c.lod);
        EXPECT_EQ(f.face, c.face) << c.dir.x << c.dir.y << c.dir.z << " lod " << int(c.lod);
        EXPECT_EQ(f.x, c.x);
        EXPECT_EQ(f.y, c.y);
        EXPECT_DOUBLE_EQ(f.s, c.s);
        EXPECT_DOUBLE_EQ(f.t, c.t);
    }
}

TEST(CubeFaceTexel, TiesGoToXThenYAndEdgesClamp) {
    EXPECT_EQ(cube_face_texel(normalize(DVec3(1, 0, 1)), 0).face, 0);
    EXPECT_EQ(cube_face_texel(normalize(DVec3(-1, 0, -1)), 0).face, 1);
    EXPECT_EQ(cube_face_texel(normalize(DVec3(0, 1, 1)), 0).face, 2);
    EXPECT_EQ(cube_face_texel(normalize(DVec3(1, 1, 1)), 0).face, 0);
    // On the +X face s runs along −z and t along −y: the (+y, +z) corner is texel (0, 0).
    FaceTexel corner = cube_face_texel(normalize(DVec3(1, 1, 1)), 0);
    EXPECT_EQ(corner.s, 0.0);
    EXPECT_EQ(corner.t, 0.0);
    FaceTexel far = cube_face_texel(normalize(DVec3(1, -1, -1)), 1);
    EXPECT_EQ(far.x, 1u);
    EXPECT_EQ(far.y, 1u);
    EXPECT_DOUBLE_EQ(far.s, 511.0);
    EXPECT_DOUBLE_EQ(far.t, 511.0);
}

TEST(SampleHeight, BilinearInsideAPageAndNeverAcrossItsEdge) {
    TempDir dir;
    Pack p = metre_pack();
    auto by_column = height_page([](uint32_t col, uint32_t) { return static_cast<uint16_t>(col * 100); });
    p.pages.push_back(page({0, 2, 0, 0, 0}, uniform_page(LayerKind::Height, {0, 0})));
    p.pages.push_back(page({0, 2, 1, 0, 1}, by_column));
    auto pack = open_pack(dir, p);
    TileCache cache = TileCache::create(64 * MIB);
    // On face 0 at lod 1, sc = −z: z = −0.0005859375 puts fs at 511.8 in tile 0; y = −0.5 puts
    // the row in tile 1 at t = 255.5.
    DVec3 at_edge = normalize(DVec3(1.0, -0.5, -0.0005859375));
    FaceTexel ft = cube_face_texel(at_edge, 1);
    ASSERT_EQ(ft.x, 0u);
    ASSERT_NEAR(ft.s, 511.8, 1e-6);
    auto h = sample_height(*pack, cache, at_edge, 1);
    ASSERT_TRUE(h) << h.error().to_string();
    EXPECT_FLOAT_EQ(*h, 51100.0f);  // column 511 on both sides: the 0.8 fraction has no effect
    // Further in, the column fraction blends: s = 300.25 → 30025 m.
    double sc = (300.25 + 0.5) / 1024.0 * 2.0 - 1.0;
    auto mid = sample_height(*pack, cache, normalize(DVec3(1.0, -0.5, -sc)), 1);
    ASSERT_TRUE(mid);
    EXPECT_NEAR(*mid, 30025.0f, 0.05f);
    // Requests above the pack's finest lod use the finest.
    auto deep = sample_height(*pack, cache, at_edge, 9);
    ASSERT_TRUE(deep);
    EXPECT_FLOAT_EQ(*deep, 51100.0f);
}

TEST(SampleHeight, QuantisationDefaults) {
    TempDir dir;
    Pack p;
    p.pages.push_back(page({4, 2, 0, 0, 0}, uniform_page(LayerKind::Height, {0xFF, 0xFF})));
    p.pages.push_back(page({5, 2, 0, 0, 0}, uniform_page(LayerKind::Height, {0, 0})));
    auto pack = open_pack(dir, p);
    TileCache cache = TileCache::create(64 * MIB);
    EXPECT_FLOAT_EQ(*sample_height(*pack, cache, {0, 0, 1}, 0), 22000.0f);
    EXPECT_FLOAT_EQ(*sample_height(*pack, cache, {0, 0, -1}, 0), -11000.0f);
}

TEST(TileAt, FallsBackToCoarserLodsButNotPastAReadError) {
    TempDir dir;
    Pack p = metre_pack();
    p.pages.push_back(page({0, 2, 0, 0, 0}, uniform_page(LayerKind::Height, {0x10, 0})));
    p.pages.push_back(page({0, 2, 2, 1, 1}, uniform_page(LayerKind::Height, {0x20, 0})));
    Page broken = page({0, 2, 2, 2, 1}, uniform_page(LayerKind::Height, {0x30, 0}));
    broken.crc_override = 5;
    p.pages.push_back(broken);
    auto pack = open_pack(dir, p);
    TileCache cache = TileCache::create(64 * MIB);

    // Tile (1, 1) at lod 2 exists.
    DVec3 present = normalize(DVec3(1.0, 0.1, 0.1));
    auto found = tile_at(*pack, cache, LayerKind::Height, present, 2);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->key, (VeskTileKey{0, 2, 2, 1, 1}));
    EXPECT_FLOAT_EQ(*sample_height(*pack, cache, present, 2), 32.0f);
    // No lod-2 or lod-1 page at tile (0, 0): lod 0.
    DVec3 missing = normalize(DVec3(1.0, 0.6, 0.6));
    auto fallback = tile_at(*pack, cache, LayerKind::Height, missing, 2);
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->key.lod, 0);
    // Tile (2, 1) at lod 2 is broken: its error comes back even though lod 0 exists.
    DVec3 bad = normalize(DVec3(1.0, 0.1, -0.1));
    auto err = sample_height(*pack, cache, bad, 2);
    ASSERT_FALSE(err);
    EXPECT_EQ(err.error().message,
              "страница VeskTileKey { face: 0, layer: 2, lod: 2, x: 2, y: 1 }: crc32 не сошёлся (битые данные пака)");
    // A coarser request never looks at the broken page.
    EXPECT_TRUE(sample_height(*pack, cache, bad, 0));

    // A worker's memo answers exactly like the shared cache, fallbacks and errors included.
    TileMemo memo;
    for (const DVec3& d : {present, missing, present, bad, present, missing, missing}) {
        auto plain = tile_at(*pack, cache, LayerKind::Height, d, 2);
        auto memoised = tile_at(*pack, cache, LayerKind::Height, d, 2, &memo);
        ASSERT_EQ(bool(plain), bool(memoised));
        if (!plain) continue;
        EXPECT_EQ(plain->key, memoised->key);
        EXPECT_EQ(*plain->page, *memoised->page);
        EXPECT_EQ(plain->s, memoised->s);
        EXPECT_EQ(plain->t, memoised->t);
    }
}

TEST(TileAt, MissingRootPageIsTheOnlyError) {
    TempDir dir;
    Pack p = metre_pack();
    p.pages.push_back(page({0, 2, 0, 0, 0}, uniform_page(LayerKind::Height, {0, 0})));
    auto pack = open_pack(dir, p);
    TileCache cache = TileCache::create(64 * MIB);
    auto r = sample_height(*pack, cache, {0, 0, 1}, 3);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message,
              "в паке нет даже корневой страницы слоя Height (VeskTileKey { face: 4, layer: 2, lod: 0, x: 0, y: 0 })");
    auto m = sample_masks(*pack, cache, {1, 0, 0}, 0);
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error().message,
              "в паке нет даже корневой страницы слоя Masks (VeskTileKey { face: 0, layer: 3, lod: 0, x: 0, y: 0 })");
}

TEST(GroundSample, BareWeightTable) {
    struct Case {
        float r, g, want;
    } cases[] = {{0, 0, 1}, {170 / 255.0f, 0, 0}, {1, 0, 0}, {0, 1, 0.6f}, {0.2f, 0.5f, 0.5f}};
    for (const Case& c : cases) EXPECT_NEAR(bare_weight(c.r, c.g), c.want, 1e-6) << c.r << "," << c.g;
}

TEST(GroundSample, ReadsHeightLumaAndMasksAtOneDirection) {
    TempDir dir;
    Pack p = uniform_lod0_pack(1000, {1, 2, 3}, 51, {0, 255, 9, 128});
    p.manifest["height_quantization"] = {{"min_m", 0}, {"max_m", 65535}};
    auto pack = open_pack(dir, p);
    TileCache cache = TileCache::create(64 * MIB);
    auto g = sample_ground(*pack, cache, normalize(DVec3(0.2, 0.9, -0.3)), 4);
    ASSERT_TRUE(g) << g.error().to_string();
    EXPECT_FLOAT_EQ(g->height_m, 1000.0f);
    EXPECT_FLOAT_EQ(g->luma, 0.2f);
    EXPECT_FLOAT_EQ(g->mask_r, 0.0f);
    EXPECT_FLOAT_EQ(g->mask_g, 1.0f);
    EXPECT_FLOAT_EQ(g->mask_a, 128 / 255.0f);
    EXPECT_EQ(g->class_id, 9);
    EXPECT_NEAR(g->bare, 0.6f, 1e-6);

    // The same masks through the simulation's mask source.
    auto source = make_mask_source(pack);
    auto m = sample_masks(source.get(), {0, 0, 1}, 0);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->b, 9);
    EXPECT_FLOAT_EQ(m->g, 1.0f);
    EXPECT_FALSE(sample_masks(nullptr, {0, 0, 1}, 0));
    EXPECT_EQ(make_mask_source(nullptr), nullptr);
}

TEST(GroundSample, NearestTexelRoundsHalfAwayFromZero) {
    TempDir dir;
    Pack p = metre_pack();
    std::vector<uint8_t> masks(page_length(LayerKind::Masks));
    for (uint32_t row = 0; row < 512; row++)
        for (uint32_t col = 0; col < 512; col++) masks[(row * 512 + col) * 4 + 2] = static_cast<uint8_t>(col % 256);
    p.pages.push_back(page({0, 3, 0, 0, 0}, masks));
    auto pack = open_pack(dir, p);
    TileCache cache = TileCache::create(64 * MIB);
    auto m = sample_masks(*pack, cache, {1, 0, 0}, 0);  // s = 255.5 → column 256
    ASSERT_TRUE(m);
    EXPECT_EQ(m->b, 0);  // 256 % 256
}

TEST(SeamError, ZeroForAgreeingFacesAndTheStepOtherwise) {
    {
        TempDir dir;
        auto pack = open_pack(dir, uniform_lod0_pack(100));
        auto e = seam_error(*pack);
        ASSERT_TRUE(e) << e.error().to_string();
        EXPECT_EQ(*e, 0.0f);
    }
    {
        TempDir dir;
        Pack p = uniform_lod0_pack(100);
        p.manifest["height_quantization"] = {{"min_m", 0}, {"max_m", 65535}};
        for (Page& pg : p.pages)
            if (pg.key.face == 2 && pg.key.layer == 2) pg.data = uniform_page(LayerKind::Height, {150, 0});
        auto pack = open_pack(dir, p);
        auto e = seam_error(*pack);
        ASSERT_TRUE(e);
        EXPECT_NEAR(*e, 50.0f, 1e-3);
    }
    {
        TempDir dir;
        Pack p = uniform_lod0_pack(100);
        std::erase_if(p.pages, [](const Page& pg) { return pg.key.face == 5 && pg.key.layer == 2; });
        auto pack = open_pack(dir, p);
        auto e = seam_error(*pack);
        ASSERT_FALSE(e);
        EXPECT_TRUE(e.error().message.starts_with("в паке нет даже корневой страницы слоя Height"));
    }
}

TEST(BakeSurface, SizeAndPageLodsFromRequestAndPack) {
    TempDir dir;
    Pack p = uniform_lod0_pack(0);
    auto pack = open_pack(dir, p);
    for (uint32_t req : {100u, 2048u, 16384u}) {
        BakeLayout l = bake_layout(*pack, req);
        EXPECT_EQ(l.width, 2048u) << req;
        EXPECT_EQ(l.height, 1024u);
        EXPECT_EQ(l.color_lod, 0);
    }
    TempDir dir2;
    p.pages.push_back(page({0, 0, 2, 3, 3}, uniform_page(LayerKind::Color, {0})));
    p.pages.push_back(page({0, 1, 2, 3, 3}, uniform_page(LayerKind::Luma, {0})));
    auto pack2 = open_pack(dir2, p);
    BakeLayout big = bake_layout(*pack2, 16384);
    EXPECT_EQ(big.width, 8192u);
    EXPECT_EQ(big.height, 4096u);
    EXPECT_EQ(big.color_lod, 2);
    EXPECT_EQ(big.luma_lod, 2);
    BakeLayout mid = bake_layout(*pack2, 4096);
    EXPECT_EQ(mid.width, 4096u);
    EXPECT_EQ(mid.color_lod, 1);
    BakeLayout odd = bake_layout(*pack2, 3000);  // 750 columns per face: still lod 0 pages
    EXPECT_EQ(odd.width, 3000u);
    EXPECT_EQ(odd.color_lod, 0);
}

TEST(BakeSurface, ColourTimesLuminance) {
    TempDir dir;
    auto pack = open_pack(dir, uniform_lod0_pack(0, {100, 200, 10}, 0));
    auto img = bake_surface(*pack, 100);
    ASSERT_TRUE(img) << img.error().to_string();
    EXPECT_EQ(img->width, 2048u);
    EXPECT_EQ(img->height, 1024u);
    ASSERT_EQ(img->pixels.size(), 2048u * 1024u * 4u);
    // k = 0 × 0.9 + 0.55: 100 → 55, 200 → 110, 10 → 5.
    for (size_t i : {size_t(0), size_t(777777), img->pixels.size() / 4 - 1}) {
        EXPECT_EQ(img->pixels[i * 4 + 0], 55);
        EXPECT_EQ(img->pixels[i * 4 + 1], 110);
        EXPECT_EQ(img->pixels[i * 4 + 2], 5);
        EXPECT_EQ(img->pixels[i * 4 + 3], 255);
    }
}

TEST(BakeSurface, BrokenColourPageFailsTheBake) {
    TempDir dir;
    Pack p = uniform_lod0_pack(0);
    for (Page& pg : p.pages)
        if (pg.key.face == 4 && pg.key.layer == 0) pg.crc_override = 0;
    auto pack = open_pack(dir, p);
    auto img = bake_surface(*pack, 2048);
    ASSERT_FALSE(img);
    EXPECT_EQ(img.error().message, "VeskPack: страницы color/luma не читаются (битый пак?)");
}
