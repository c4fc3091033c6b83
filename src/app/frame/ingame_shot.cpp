/*
 * Decides when an in-game screenshot is due, renders the view once more into its own texture and
 * writes it out with its camera data. ingame_screenshot_step runs the timed switches, which raise
 * the same request flag that other callers can set, so several requests in a frame give one
 * render. take_ingame_shot then consumes the flag and the pending paths, and writes that one
 * picture to each path. The switches' progress is kept in AppState between frames.
 */
#include "app/frame/ingame_shot.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <cmath>
#include <limits>

#include "core/env.h"
#include "core/log.h"
#include "core/number_text.h"
#include "files/data_root.h"
#include "app/lookups/frame_helpers.h"
#include "geo/sphere.h"

namespace vesk::app {
namespace {

constexpr float FIRST_AFTER_S = 5.0f;
// F12TEST takes the first frame whose elapsed whole seconds are above 5 (docs/gates.md): the
// first frame from 6 s on.
constexpr float F12TEST_FROM_S = 6.0f;
constexpr float SHORTEST_INTERVAL_S = 1.0f;

uint32_t interval_number(float t, float interval) {
    const float n = t / interval;
    // Written as a negation so that NaN also gives 0. Together with the upper bound, 2 to the
    // power 32, it keeps the cast in range, since converting an out-of-range float is undefined.
    if (!(n > 0.0f)) return 0;
    if (n >= 4294967296.0f) return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(n);
}

ShotPlace place_of(const DVec3& dir, double altitude_m) {
    return {longitude_deg_of(dir), latitude_deg_of(dir), altitude_m};
}

// Written beside the image; a failed write only loses the camera data.
void write_sidecar(const std::filesystem::path& image, const std::string& text) {
    std::filesystem::path side = image;
    // Appended to the whole name, not put in place of the extension: "a.png" gets "a.png.json".
    side += ".json";
    std::ofstream out(side, std::ios::binary | std::ios::trunc);
    out << text;
}

}  // namespace

bool shot_switches_due(ShotSwitches& sw, float since_start_s, const std::optional<std::string>& f12test,
                       const std::optional<std::string>& every) {
    bool due = false;
    if (f12test && !sw.f12test_done && since_start_s >= F12TEST_FROM_S) {
        sw.f12test_done = true;
        due = true;
    }
    if (every)
        if (const auto interval = number_text::parse_f32(*every); interval && *interval >= SHORTEST_INTERVAL_S) {
            const uint32_t n = interval_number(since_start_s, *interval);
            // The index is left alone until 5 s have passed. With an interval of 2, time 5.1 gives
            // n = 2 and a shot, and the next falls at 6. If a slow frame then jumps to 11.0, n = 5
            // gives one shot and the index skips 4.
            if (n > sw.periodic_index && since_start_s > FIRST_AFTER_S) {
                sw.periodic_index = n;
                due = true;
            }
        }
    return due;
}

ShotPlace shot_place(const Camera& camera, const Terrain* terrain) {
    if (const auto* pose = std::get_if<PoseMode>(&camera.mode)) {
        const double r = glm::length(pose->eye);
        if (const auto dir = try_normalize(pose->eye)) {
            const double g = terrain ? terrain->height_at(*dir) : camera.ground;
            return place_of(*dir, std::max(r - R - g, 0.0));
        }
        // An eye at the centre has no direction, so the focus stands in; r counts as 0 and the
        // height clamps to 0 for any ground above −R.
        return place_of(camera.focus, std::max(-R - camera.ground, 0.0));
    }
    return place_of(camera.focus, camera.distance);
}

std::string shot_sidecar(uint64_t unix_ms, const ShotPlace& place, uint64_t tick, uint32_t width, uint32_t height) {
    return fmt::format(R"({{"unix_ms":{},"lon":{:.5f},"lat":{:.5f},"altitude_m":{:.1f},"tick":{},"width":{},"height":{}}})",
                       unix_ms, place.lon_deg, place.lat_deg, place.altitude_m, tick, width, height);
}

std::vector<std::filesystem::path> shot_paths(std::vector<std::string>& pending, uint64_t unix_ms) {
    std::error_code ec;  // a folder that cannot be made shows when the image is written
    std::vector<std::filesystem::path> out;
    for (std::string& p : pending) {
        std::filesystem::path path = std::move(p);
        if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
        out.push_back(std::move(path));
    }
    // The strings were moved from above; clearing the list also keeps the next shot from taking
    // these entries again.
    pending.clear();
    if (!out.empty()) return out;
    const std::filesystem::path folder = settings::root_dir().value_or(".") / "screenshots";
    std::filesystem::create_directories(folder, ec);
    return {folder / fmt::format("tessarin_{}.png", unix_ms)};
}

gpu::TextureDesc ingame_shot_desc(const gpu::Gpu& gpu) {
    gpu::TextureDesc desc;
    desc.label = "ingame-shot";
    desc.size = {gpu.config.width, gpu.config.height, 1};
    desc.format = gpu.config.format;
    desc.usage = gpu::TextureUsage::CopySrc | gpu::TextureUsage::RenderAttachment;
    return desc;
}

std::vector<std::filesystem::path> take_ingame_shot(AppState& s, uint64_t unix_ms) {
    // Cleared before anything can fail, so a failed shot is not tried again in each following
    // frame.
    s.screenshot_requested = false;
    const uint32_t w = s.gpu.config.width;
    const uint32_t h = s.gpu.config.height;
    const gpu::TextureFormat f = s.gpu.config.format;
    const std::vector<std::filesystem::path> paths = shot_paths(s.screenshot_paths, unix_ms);
    auto& lg = log::target("vesk");

    auto texture = s.gpu.device.create_texture(ingame_shot_desc(s.gpu));
    if (!texture) {
        lg.error("скриншот не сохранён: {}", texture.error().to_string());
        return {};
    }
    std::vector<std::filesystem::path> done;
    // Holds the failure of the view, the encoding or the submit. The write loop stops on it, so no
    // file is made from a picture that was not rendered.
    Result<void> rendered{};
    if (auto view = s.gpu.device.create_view(*texture); !view) {
        rendered = std::unexpected(view.error());
    } else {
        auto encoder = s.gpu.device.create_command_encoder("ingame-shot-enc");
        s.record_shadow_passes(encoder);
        // With multisampling the scene is drawn into the shared multisample target and resolved
        // into the shot's view; otherwise it is drawn into that view directly.
        if (s.gpu.sample_count > 1) s.main_pass(encoder, s.gpu.msaa_target.view, *view);
        else s.main_pass(encoder, *view, gpu::TextureView{});
        if (auto commands = encoder.finish(); !commands) rendered = std::unexpected(commands.error());
        else if (auto r = s.gpu.queue.submit(*commands); !r) rendered = r;
        // One picture of the frame, written to every path asked for.
        for (const std::filesystem::path& path : paths) {
            if (!rendered) break;
            if (auto written = s.capture_screenshot(*texture, w, h, f, path_to_string(path)); !written) {
                lg.error("скриншот не сохранён: {}", written.error().to_string());
                continue;
            }
            write_sidecar(path,
                          shot_sidecar(unix_ms, shot_place(s.camera, s.terrain.get()), s.last_snapshot_tick, w, h));
            lg.info("📷 СКРИНШОТ сохранён: {}", path_to_string(path));
            // With several paths the notice ends up naming the last one written.
            s.shot_text = fmt::format("СКРИНШОТ: {}", path_to_string(path));
            s.shot_left = SHOT_NOTICE_S;
            done.push_back(path);
        }
        s.gpu.device.release(*view);
    }
    s.gpu.device.release(*texture);
    if (!rendered) lg.error("скриншот не сохранён: {}", rendered.error().to_string());
    return done;
}

void ingame_screenshot_step(AppState& s, Instant now) {
    ShotSwitches sw{s.f12test_done, s.periodic_index};
    if (shot_switches_due(sw, seconds_between(s.started_at, now), env::get("VESK_F12TEST"), env::get("VESK_F12_EVERY")))
        s.screenshot_requested = true;
    s.f12test_done = sw.f12test_done;
    s.periodic_index = sw.periodic_index;
    if (!s.screenshot_requested) return;
    // Wall-clock time, because it goes into file names and the sidecar; the switches measure
    // elapsed time from `now` instead.
    const auto unix_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    take_ingame_shot(s, static_cast<uint64_t>(unix_ms.count()));
}

}  // namespace vesk::app
