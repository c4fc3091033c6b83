// The frame's extras: the sound-cue step over 20,000 units and 2,000 buildings (snapshot to
// cue inputs and the five cue calls), and an in-game shot at 1280×720 split into its second
// render, the read-back and the PNG encoding (software GL, so the GPU parts wait for llvmpipe).

#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <filesystem>

#include <unistd.h>

#include "app/app_state.h"
#include "app/frame/ingame_shot.h"
#include "app/state/sound_cues.h"
#include "audio/audio_system.h"
#include "core/env.h"
#include "files/file_read.h"
#include "gpu/context.h"
#include "sim_thread/sim_thread.h"
#include "texture/image_codec.h"

namespace {

using namespace vesk;
using Clock = std::chrono::steady_clock;

// Units spread over a 2 km square around the focus, every third walking and every tenth at a
// site; buildings of every kind, a fifth of them with a port flag that toggles each frame.
WorldSnapshot crowded_world(size_t units, size_t buildings) {
    const DVec3 focus{0.0, 0.0, 1.0};
    WorldSnapshot snap;
    for (size_t i = 0; i < units; ++i) {
        const double x = (static_cast<double>(i % 200) - 100.0) * 10.0 / R;
        const double y = (static_cast<double>(i / 200) - 50.0) * 20.0 / R;
        snap.normal.push_back(glm::normalize(focus + DVec3(x, y, 0.0)));
        snap.state.push_back(i % 97 == 0 ? 3 : 1);
        snap.anim_speed.push_back(i % 3 == 0 ? 0.8f : 0.1f);
        snap.unit_site_flags.push_back(i % 10 == 0 ? 1 : 0);
    }
    for (size_t i = 0; i + 1 < units && snap.fire_pairs.size() < MAX_FIRE_PAIRS; i += 13)
        snap.fire_pairs.emplace_back(static_cast<uint32_t>(i), static_cast<uint32_t>(i + 1));
    for (size_t i = 0; i < buildings; ++i) {
        SnapshotBuilding b;
        b.kind = static_cast<BuildingKind>(i % 11);
        b.faction = static_cast<uint8_t>(i % 2);
        b.normal = snap.normal[(i * 7) % units];
        snap.buildings.push_back(b);
    }
    snap.hoppers.resize(4);
    snap.hoppers[3].state = HopperState::ManualFlight;
    return snap;
}

void BM_SoundCues20000Units2000Buildings(benchmark::State& state) {
    WorldSnapshot snap = crowded_world(20000, 2000);
    std::optional<env::Override> no_device;
    no_device.emplace("VESK_NOAUDIO", "1");
    audio::AudioSystem audio = audio::AudioSystem::create(0, 0, 100, 100);  // silent: the cues' own work only
    no_device.reset();
    app::SoundCueState cues;
    const app::CueView view{{0.0, 0.0, 1.0}, 60.0, true};
    app::play_sound_cues(audio, cues, snap, view);  // first frame: the arrays grow
    const size_t capacity = cues.unit_inputs.capacity() + cues.building_inputs.capacity() + cues.beams.capacity() +
                            cues.buildings.entries.capacity();
    uint8_t flip = 0;
    for (auto _ : state) {
        flip ^= 1;
        for (size_t i = 0; i < snap.buildings.size(); i += 5) snap.buildings[i].port_load_active = flip;
        audio::cue_frame_start(audio, 1.0f / 60.0f);
        app::play_sound_cues(audio, cues, snap, view);
        benchmark::DoNotOptimize(audio.walkers_near);
    }
    const size_t after = cues.unit_inputs.capacity() + cues.building_inputs.capacity() + cues.beams.capacity() +
                         cues.buildings.entries.capacity();
    state.counters["grew_after_first_frame"] = after != capacity ? 1.0 : 0.0;
    state.counters["walkers_near"] = audio.walkers_near;
}
BENCHMARK(BM_SoundCues20000Units2000Buildings)->Unit(benchmark::kMicrosecond);

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// A started world on a hidden 1280×720 window; each iteration is one whole shot, and the
// counters split it: the second render (recorded, submitted and waited for), the read-back
// with its PNG write, and the PNG encoding of that image alone.
void BM_IngameShot1280x720(benchmark::State& state) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vesk_shot_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    env::Override data("VESK_DATA_DIR", dir.string());
    env::Override windowed("VESK_FULLSCREEN", "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    gpu::set_window_gl_attributes();
    SDL_Window* win = SDL_CreateWindow("shot", 0, 0, 1280, 720, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    auto made = AppState::create(gpu::share_window(win));
    if (!made) {
        state.SkipWithError(made.error().to_string().c_str());
        return;
    }
    {
        AppState s = std::move(*made);
        s.start_world(false);
        s.playing = true;
        for (int i = 0; i < 5; ++i) s.frame();
        double render_ms = 0.0, readback_ms = 0.0, encode_ms = 0.0;
        uint64_t n = 0;
        const uint32_t w = s.gpu.config.width, h = s.gpu.config.height;
        auto texture = s.gpu.device.create_texture(app::ingame_shot_desc(s.gpu)).value();
        auto view = s.gpu.device.create_view(texture).value();
        std::optional<texture::Rgba8Image> shot_image;
        for (auto _ : state) {
            auto t0 = Clock::now();
            auto encoder = s.gpu.device.create_command_encoder("ingame-shot-enc");
            s.record_shadow_passes(encoder);
            if (s.gpu.sample_count > 1) s.main_pass(encoder, s.gpu.msaa_target.view, view);
            else s.main_pass(encoder, view, gpu::TextureView{});
            if (auto commands = encoder.finish()) (void)s.gpu.queue.submit(*commands);
            s.gpu.device.poll_wait();
            render_ms += ms_since(t0);
            t0 = Clock::now();
            (void)s.capture_screenshot(texture, w, h, s.gpu.config.format, (dir / "bench.png").string());
            readback_ms += ms_since(t0);
            if (!shot_image)
                if (auto bytes = files::read_file(dir / "bench.png", 64u << 20))
                    if (auto image = texture::decode_rgba8(*bytes)) shot_image = std::move(*image);
            if (!shot_image) {
                state.SkipWithError("the shot was not written");
                break;
            }
            t0 = Clock::now();
            benchmark::DoNotOptimize(texture::encode_rgba8(*shot_image, texture::ImageFileKind::Png));
            encode_ms += ms_since(t0);
            ++n;
        }
        s.gpu.device.release(view);
        s.gpu.device.release(texture);
        state.counters["render_ms"] = render_ms / static_cast<double>(n);
        state.counters["readback_and_png_ms"] = readback_ms / static_cast<double>(n);
        state.counters["png_encode_ms"] = encode_ms / static_cast<double>(n);
        if (s.sim_thread) s.sim_thread->stop();
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_IngameShot1280x720)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
