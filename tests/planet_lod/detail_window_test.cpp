/*
 * Checks how a window of fine surface detail around a point of the globe is laid out, built from a
 * pack and requested in the background. The layout tests work from numbers alone, while the build
 * test writes a small pack to a temporary folder, opens it and compares texels. The worker tests
 * replace the real builder with HeldBuilder, which blocks until a flag is set, so the worker's
 * state can be examined while a request is in flight. The last test reads the micro patches, which
 * come as a full set or not at all.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <numbers>
#include <thread>

#include "map_pack/pack_writer.h"
#include "planet_lod/detail_window.h"
#include "planet_lod/detail_window_worker.h"
#include "planet_lod/micro_dictionary.h"

using namespace vesk;
using namespace vesk::planet_lod;
using namespace std::chrono_literals;

namespace {

// Gives a unit vector with the north pole at +Y, longitude 0 on the equator at +Z and longitude 90
// at +X.
DVec3 at_lat_lon(double lat_deg, double lon_deg) {
    const double la = lat_deg * std::numbers::pi / 180.0, lo = lon_deg * std::numbers::pi / 180.0;
    return {std::cos(la) * std::sin(lo), std::sin(la), std::cos(la) * std::cos(lo)};
}

TEST(DetailLayout, SpansSlideAwayFromThePoles) {
    const std::array<uint8_t, LAYER_COUNT> lods{8, 8, 8, 8, 0};  // finest 40.6 m per texel
    const DetailLayout eq = detail_layout(lods, at_lat_lon(0.0, 0.0), 100.0);
    // 204800 m is 2048 texels of 100 m each. The span is that length as a share of the equator,
    // and for v as a share of the way from pole to pole.
    EXPECT_NEAR(eq.u_span, 204800.0 / EQUATOR_M, 1e-6);
    EXPECT_NEAR(eq.v_span, 204800.0 / POLE_TO_POLE_M, 1e-6);
    EXPECT_NEAR(eq.u_min, 0.5 - 0.5 * eq.u_span, 1e-6);
    const DetailLayout north = detail_layout(lods, at_lat_lon(85.0, 0.0), 100.0);
    // The cosine of 85° is about 0.087, but the width of a parallel is not taken below 0.17 of the
    // equator. Without that floor the u span would grow without bound towards the pole.
    EXPECT_NEAR(north.u_span, 204800.0 / (0.17 * EQUATOR_M), 1e-6);
    // Colatitude fraction 0.01 with a span of 0.1: the window slides south, no wrap.
    const double m = 0.1 * POLE_TO_POLE_M / DETAIL_EDGE;
    const double theta = 0.01 * std::numbers::pi;
    // Centred on 0.01, a span of 0.1 would begin at -0.04; v_min is held at 0 instead and the span
    // keeps its size.
    const DetailLayout cap = detail_layout(lods, DVec3(0.0, std::cos(theta), std::sin(theta)), m);
    EXPECT_NEAR(cap.v_span, 0.1, 1e-6);
    EXPECT_EQ(cap.v_min, 0.0f);
    // A request finer than the pack's finest level is raised to it.
    EXPECT_DOUBLE_EQ(detail_layout(lods, at_lat_lon(0.0, 0.0), 1.0).metres_per_texel, FACE_EDGE_M / (512.0 * 256.0));
}

TEST(DetailLayout, PackLevelsForScales) {
    // The level is the whole part of log2(texels per face edge / 512). For 2048 that is log2(4) =
    // 2; 1500 gives 1.55 and so 1, the coarser neighbour; 900 gives 0.
    EXPECT_EQ(level_for_scale(FACE_EDGE_M / 2048.0), 2);
    EXPECT_EQ(level_for_scale(FACE_EDGE_M / 1500.0), 1);
    EXPECT_EQ(level_for_scale(FACE_EDGE_M / 900.0), 0);
    EXPECT_EQ(level_for_scale(FACE_EDGE_M / 1024.0), 1);
    EXPECT_EQ(level_for_scale(FACE_EDGE_M / 65536.0), 7);
}

TEST(DetailLayout, AlphaByMaskClassAndLatitude) {
    struct Case {
        uint8_t cls;
        double lat;
        uint8_t alpha;
    };
    // At 10° the class alone decides between 0, 128 and 255. At 76° and 80° the result is 255
    // whatever the class, as class 0 shows: 0 at 10° but 255 at 76°.
    for (const Case& c : {Case{17, 10, 255}, Case{5, 10, 0}, Case{2, 10, 128}, Case{30, 10, 0}, Case{0, 10, 0},
                          Case{0, 76, 255}, Case{5, 80, 255}, Case{2, 80, 255}, Case{30, 80, 255}, Case{8, 10, 128},
                          Case{12, 10, 0}, Case{20, 10, 128}, Case{16, 10, 255}, Case{18, 10, 255}})
        EXPECT_EQ(detail_alpha(c.cls, c.lat), c.alpha) << int(c.cls) << " at " << c.lat;
}

TEST(DetailMips, RoundedMeanDownToOneTexel) {
    std::vector<uint8_t> patch(512 * 512, 0);
    // Indices 0, 1, 512 and 513 form the top left 2 × 2 block, which becomes one texel of the next
    // level. The mean 2.5 rounds up to 3, where plain integer division would give 2.
    patch[0] = 1, patch[1] = 2, patch[512] = 3, patch[513] = 4;
    const auto mips = box_mips_r8(patch);
    // 512 is 2 to the power 9, so halving down to one texel makes ten levels with the first.
    ASSERT_EQ(mips.size(), 10u);
    EXPECT_EQ(mips[1].size(), 256u * 256u);
    EXPECT_EQ(mips[9].size(), 1u);
    EXPECT_EQ(mips[1][0], 3);  // (1 + 2 + 3 + 4 + 2) >> 2
}

TEST(DetailWindowBuild, UniformPackGivesColourTimesLumaAndClassAlpha) {
    testpack::TempDir dir;
    testpack::write_pack(dir.path(), testpack::uniform_lod0_pack(30000));
    auto pack = VeskPack::open(dir.str());
    ASSERT_TRUE(pack.has_value()) << pack.error().to_string();
    TileCache cache = TileCache::create(64ull << 20);
    const DetailWindow w = build_detail_window(**pack, cache, at_lat_lon(10.0, 20.0), 500.0);
    ASSERT_EQ(w.mips.size(), DETAIL_MIPS);
    EXPECT_EQ(w.mips[0].size(), size_t{DETAIL_EDGE} * DETAIL_EDGE * 4);
    // k is about 1.0018, so 120, 80 and 40 become 120.2, 80.1 and 40.1, and the cast cuts them
    // back to 120, 80 and 40.
    const float k = 128.0f / 255.0f * 0.9f + 0.55f;
    // The texel in the middle of the window, at four bytes per texel.
    const uint8_t* px = &w.mips[0][(size_t{1024} * DETAIL_EDGE + 1024) * 4];
    EXPECT_EQ(px[0], static_cast<uint8_t>(120.0f * k));
    EXPECT_EQ(px[1], static_cast<uint8_t>(80.0f * k));
    EXPECT_EQ(px[2], static_cast<uint8_t>(40.0f * k));
    EXPECT_EQ(px[3], 128);  // class 7
    EXPECT_EQ(w.centre, at_lat_lon(10.0, 20.0));
    // 2048 halved eleven times is 1, so the last level is a single texel of four bytes.
    EXPECT_EQ(w.mips[11].size(), 4u);
}

// A builder the test releases by hand, counting its builds.
struct HeldBuilder {
    // Guards release, which the test thread sets while the worker's thread waits on it.
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    std::atomic<int> builds{0};

    DetailWindow operator()(const DetailRequest& r) {
        std::unique_lock lock(m);
        // The condition is tested before sleeping, so a release that came earlier is not missed.
        cv.wait(lock, [&] { return release; });
        builds += 1;
        DetailWindow w;
        w.centre = r.direction;
        w.metres_per_texel = r.metres_per_texel;
        w.u_span = 0.01f;
        return w;
    }
};

TEST(DetailWorker, FirstUpdateAsksAtOnceThenWaitsForTheWindow) {
    // A mutex cannot be copied, so the callback holds a shared pointer; this also keeps the
    // builder alive for as long as the worker may call it.
    auto held = std::make_shared<HeldBuilder>();
    auto w = DetailWindowWorker::start_with([held](const DetailRequest& r) { return (*held)(r); });
    const DVec3 f = at_lat_lon(10.0, 20.0);
    const auto t0 = DetailWindowWorker::Clock::now();
    EXPECT_FALSE(w.update(f, 100.0, t0).has_value());
    EXPECT_EQ(w.requests_sent, 1u);
    EXPECT_TRUE(w.in_flight);
    // The focus moves by 1° and the clock by 100 ms per call, up to 30° and 3 s, yet the request
    // in flight holds back a second one.
    for (int i = 1; i <= 30; ++i) w.update(at_lat_lon(10.0 + i, 20.0), 100.0, t0 + i * 100ms);
    EXPECT_EQ(w.requests_sent, 1u);  // none until the window arrived
    {
        // Set under the lock, since otherwise the change could fall between the builder's test of
        // the flag and its sleep, and the notification would be lost.
        std::lock_guard lock(held->m);
        held->release = true;
    }
    held->cv.notify_all();
    std::optional<DetailWindow> got;
    // Polls for about a second at most. The time passed in stays at t0 + 4 s, so real waiting does
    // not affect the worker's rules.
    for (int i = 0; i < 500 && !got; ++i) {
        got = w.update(f, 100.0, t0 + 4s);
        if (!got) std::this_thread::sleep_for(2ms);
    }
    ASSERT_TRUE(got.has_value());
    EXPECT_TRUE(w.has_window);
    EXPECT_FALSE(w.in_flight);
    EXPECT_EQ(w.metres_per_texel, 100.0);
    // Still inside the good zone at the same scale: no new request.
    w.update(f, 110.0, t0 + 10s);
    // The scale went from 100 to 110, a change of 10%, which is not enough for a new window.
    EXPECT_EQ(w.requests_sent, 1u);
}

TEST(DetailWorker, NoRequestNearThePoles) {
    auto held = std::make_shared<HeldBuilder>();
    // No lock is needed here because the worker has not been started yet.
    held->release = true;
    auto w = DetailWindowWorker::start_with([held](const DetailRequest& r) { return (*held)(r); });
    EXPECT_FALSE(w.update(at_lat_lon(85.0, 0.0), 100.0).has_value());
    EXPECT_EQ(w.requests_sent, 0u);
    EXPECT_FALSE(w.in_flight);
}

}  // namespace

namespace {

using vesk::planet_lod::read_micro_dictionary;

// Adds micro patches to a uniform pack, numbered n = 6 · b + i and filled with the byte n, so a
// patch can be recognised by its content. The first `good` ones have the full 512 × 512 bytes. If
// bad_size is not 0, one more follows with that size.
vesk::testpack::Pack micro_pack(size_t good, size_t bad_size) {
    vesk::testpack::Pack p = vesk::testpack::uniform_lod0_pack(30000);
    size_t n = 0;
    for (uint8_t b = 0; b < 3; ++b)
        for (uint32_t i = 0; i < 6; ++i, ++n) {
            if (n >= good + (bad_size ? 1 : 0)) continue;
            const size_t size = n < good ? 512 * 512 : bad_size;
            p.pages.push_back(vesk::testpack::page({b, static_cast<uint8_t>(LayerKind::Micro), 0, i, 0},
                                                   std::vector<uint8_t>(size, static_cast<uint8_t>(n))));
        }
    return p;
}

TEST(MicroDictionary, EighteenPatchesOrNone) {
    vesk::testpack::TempDir full_dir, short_dir;
    vesk::testpack::write_pack(full_dir.path(), micro_pack(18, 0));
    // All 18 pages are present in this pack, but the last has 1000 bytes instead of 262144. That
    // one wrong size must cost the whole dictionary.
    vesk::testpack::write_pack(short_dir.path(), micro_pack(17, 1000));
    auto full = VeskPack::open(full_dir.str());
    auto cut = VeskPack::open(short_dir.str());
    ASSERT_TRUE(full.has_value() && cut.has_value());
    auto chains = read_micro_dictionary(**full);
    ASSERT_TRUE(chains.has_value());
    ASSERT_EQ(chains->size(), 18u);
    EXPECT_EQ((*chains)[7].size(), 10u);
    // The mean of a uniform patch is its own value, so 7 survives down to the one-texel level.
    EXPECT_EQ((*chains)[7][9][0], 7);  // layer 6·1 + 1
    EXPECT_FALSE(read_micro_dictionary(**cut).has_value());
}

}  // namespace
