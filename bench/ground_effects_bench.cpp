// The effect renderers' updates on a built, non-flat terrain with a headless device: deposit
// patches for 8,192 deposits (256 within 2,600 m), first frame (every patch built) against a
// repeated one (cached geometry only re-emitted); the dust with a full pool; the footprints
// of 5,000 walking units near the focus.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "bench_places.h"
#include "deposits_render/deposit_renderer.h"
#include "dust/dust_renderer.h"
#include "gpu/headless.h"
#include "tracks/track_renderer.h"

using namespace vesk;

namespace {

// Times the per-frame update of the deposit, dust and footprint renderers without drawing
// anything. The runs take a shared headless device, build a renderer and a synthetic world around
// one place, call update() in the timed loop, then report counters and release the renderer. The
// deposit runs come in two kinds, with the mesh cache emptied before each timed update or left
// filled. Where no device can be made this returns null, again on later calls, and the run is
// skipped with an error instead of ending the process.
gpu::HeadlessDevice* optional_device() {
    static gpu::HeadlessDevice* d = [] {
        auto made = gpu::make_headless_device();
        return made ? new gpu::HeadlessDevice(std::move(*made)) : nullptr;
    }();
    return d;
}

// 256 deposits within 2,000 m, the rest between 3 and 60 km.
std::vector<Deposit> deposits() {
    std::vector<Deposit> out(8'192);
    for (size_t i = 0; i < out.size(); ++i) {
        // The first 256 are placed with a 2,000 m range and the others with 60,000 m.
        out[i].normal = i < 256 ? bench::around(i, 2'000.0) : bench::around(i, 60'000.0);
        // Moves a far deposit that landed close to the focus, so that it does not add to the near
        // group. Deposit 300, for instance, is placed again with index 800 and a range of 60,300
        // m.
        if (i >= 256 && ground_distance_m(out[i].normal, bench::HERE) <= 2'600.0)
            out[i].normal = bench::around(i + 500, 60'000.0 + static_cast<double>(i));
        // Radii run from 6 to 12 m and kinds from 0 to 2 in fixed cycles, so each run gets the
        // same list.
        out[i].radius_m = 6.0 + static_cast<double>(i % 7);
        out[i].kind = static_cast<DepositKind>(i % 3);
        out[i].max = 100.0f;
        // Amounts run from 0 to 99 out of 100, which includes empty deposits.
        out[i].amount = static_cast<float>(i % 100);
    }
    return out;
}

// Times the whole update, buffer writes included. One untimed update comes before the loop, so the
// repeated case starts with its patches already built.
void run_deposits(benchmark::State& state, bool first_frame) {
    gpu::HeadlessDevice* d = optional_device();
    if (!d) {
        state.SkipWithError("no headless device");
        return;
    }
    auto made = deposits_render::DepositRenderer::create(d->device, gpu::TextureFormat::Rgba8UnormSrgb, 1);
    if (!made) {
        state.SkipWithError(made.error().to_string().c_str());
        return;
    }
    deposits_render::DepositRenderer r = std::move(*made);
    const std::vector<Deposit> list = deposits();
    const Terrain& terrain = *bench::relief();
    const Camera camera = bench::camera_over(terrain, 800.0);
    (void)r.update(d->queue, camera, 1.6f, {0.0f, 1.0f, 0.0f}, 1.0f, list, terrain);
    for (auto _ : state) {
        if (first_frame) {
            state.PauseTiming();
            // Emptying the cache makes the next update build its patches again. Timing is paused
            // so that freeing the old meshes is not counted.
            r.geometry.meshes.clear();
            state.ResumeTiming();
        }
        (void)r.update(d->queue, camera, 1.6f, {0.0f, 1.0f, 0.0f}, 1.0f, list, terrain);
        benchmark::DoNotOptimize(r.count);
    }
    // These show how many patches the last update gave in each form, and so whether the camera
    // height still gives the intended mix.
    state.counters["detailed"] = r.geometry.detailed;
    state.counters["simple"] = r.geometry.simple;
    r.release(d->device);
}

// The geometry step alone, without the buffer writes.
void run_geometry(benchmark::State& state, bool first_frame) {
    // Needs no device, so this case also runs where the renderer cases are skipped.
    deposits_render::DepositGeometry g;
    const std::vector<Deposit> list = deposits();
    const Terrain& terrain = *bench::relief();
    const Camera camera = bench::camera_over(terrain, 800.0);
    // Fills the cache before timing, which the repeated case depends on.
    g.update(list, terrain, camera.focus, camera.distance, camera.eye());
    for (auto _ : state) {
        if (first_frame) {
            state.PauseTiming();
            g.meshes.clear();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(g.update(list, terrain, camera.focus, camera.distance, camera.eye()));
    }
}

void BM_DepositGeometryFirst8192(benchmark::State& state) { run_geometry(state, true); }
void BM_DepositGeometryRepeated8192(benchmark::State& state) { run_geometry(state, false); }
void BM_DepositsFirstFrame8192(benchmark::State& state) { run_deposits(state, true); }
void BM_DepositsRepeatedFrame8192(benchmark::State& state) { run_deposits(state, false); }

void BM_DustFullPool(benchmark::State& state) {
    gpu::HeadlessDevice* d = optional_device();
    if (!d) {
        state.SkipWithError("no headless device");
        return;
    }
    auto made = dust::DustRenderer::create(d->device, gpu::TextureFormat::Rgba8UnormSrgb, 1);
    if (!made) {
        state.SkipWithError(made.error().to_string().c_str());
        return;
    }
    dust::DustRenderer r = std::move(*made);
    WorldSnapshot snap;
    // Four hoppers in flight 20 m up at 0.8 throttle, placed with a 200 m range, are the dust's
    // sources.
    for (int i = 0; i < 4; ++i) {
        SnapshotHopper h;
        h.normal = bench::around(static_cast<uint64_t>(i), 200.0);
        h.state = HopperState::AutoFlight;
        h.alt_m = 20.0;
        h.throttle = 0.8f;
        snap.hoppers.push_back(h);
    }
    const Terrain& terrain = *bench::relief();
    const Camera camera = bench::camera_over(terrain, 400.0);
    // Sixty steps of 1/60 s run one second of dust before timing, so the loop does not measure a
    // pool that is still filling from empty.
    for (int frame = 0; frame < 60; ++frame) (void)r.update(d->queue, camera, 1.6f, snap, terrain, 1.0f / 60.0f);
    for (auto _ : state) {
        (void)r.update(d->queue, camera, 1.6f, snap, terrain, 1.0f / 60.0f);
        benchmark::DoNotOptimize(r.count);
    }
    // The particle count after the last update tells how full the pool was.
    state.counters["particles"] = r.count;
    r.release(d->device);
}

void BM_Tracks5000Walkers(benchmark::State& state) {
    gpu::HeadlessDevice* d = optional_device();
    if (!d) {
        state.SkipWithError("no headless device");
        return;
    }
    auto made = tracks::TrackRenderer::create(d->device, gpu::TextureFormat::Rgba8UnormSrgb, 1);
    if (!made) {
        state.SkipWithError(made.error().to_string().c_str());
        return;
    }
    tracks::TrackRenderer r = std::move(*made);
    // Set outright, so the run does not depend on the renderer's default.
    r.disabled = false;
    WorldSnapshot snap;
    snap.terrain = bench::relief();
    const size_t n = 5'000;
    for (size_t i = 0; i < n; ++i) {
        const DVec3 p = bench::around(i, 300.0);
        snap.normal.push_back(p);
        // The heading has to lie in the ground plane at p; the north vector of the tangent basis
        // there does.
        snap.heading.push_back(tangent_basis(p).north);
    }
    snap.state.assign(n, 0);
    snap.anim_phase.assign(n, 0.0f);
    // Spreads the walkers over 60 phases from 0 to 5.9, so that they are not all at the same point
    // of their stride.
    for (size_t i = 0; i < n; ++i) snap.anim_phase[i] = static_cast<float>(i % 60) * 0.1f;
    snap.anim_speed.assign(n, 1.0f);
    const Camera camera = bench::camera_over(*snap.terrain, 400.0);
    float time = 1.0f;
    for (auto _ : state) {
        // Time moves on by one 60 Hz frame per iteration, while the walkers' places and phases
        // stay as they were set.
        time += 1.0f / 60.0f;
        (void)r.update(d->queue, camera, 1.6f, snap, snap.normal, snap.heading, *snap.terrain, 1.0f, time);
        benchmark::DoNotOptimize(r.count);
    }
    // Prints held in the ring at the end; 0 would mean that the updates left no footprints.
    state.counters["prints"] = static_cast<double>(r.ring.prints.size());
    r.release(d->device);
}

}  // namespace

BENCHMARK(BM_DepositsFirstFrame8192)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DepositsRepeatedFrame8192)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DepositGeometryFirst8192)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DepositGeometryRepeated8192)->Unit(benchmark::kMillisecond);
// Microseconds here and for the tracks, milliseconds for the deposit runs.
BENCHMARK(BM_DustFullPool)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Tracks5000Walkers)->Unit(benchmark::kMicrosecond);
