#pragma once
// Step 18 of a playing frame: the in-game screenshot. The player's key, a scripted driver's
// bus query and two switches ask for one; the frame renders the view once more at the
// window's full size, writes it as a PNG and puts a one-line JSON file of camera data beside it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"

namespace vesk::app {

inline constexpr float SHOT_NOTICE_S = 3.0f;

// VESK_F12TEST: one shot, at the first frame after 5 s. VESK_F12_EVERY: one shot per interval
// of at least 1 s, the first once 5 s have passed; an interval missed by a slow frame gives
// one shot. `since_start_s` is the time since the state was built; the values are the
// switches' (none when unset). True when a shot is due.
struct ShotSwitches {
    bool f12test_done = false;
    uint32_t periodic_index = 0;
};
bool shot_switches_due(ShotSwitches& sw, float since_start_s, const std::optional<std::string>& f12test,
                       const std::optional<std::string>& every);

// Where the camera is, for the sidecar: degrees and metres over the ground.
struct ShotPlace {
    double lon_deg = 0.0;
    double lat_deg = 0.0;
    double altitude_m = 0.0;
};
// Pose mode: the eye's direction and its height over the terrain there (the camera's stored
// ground height without terrain), never below 0; orbit mode: the focus and the distance.
ShotPlace shot_place(const Camera& camera, const Terrain* terrain);

// The sidecar's one line: unix_ms, lon, lat, altitude_m, tick, width, height.
std::string shot_sidecar(uint64_t unix_ms, const ShotPlace& place, uint64_t tick, uint32_t width, uint32_t height);

// The requested paths in request order (taken from `pending`, their folders made), else the
// one "screenshots/tessarin_{ms}.png" in the data root.
std::vector<std::filesystem::path> shot_paths(std::vector<std::string>& pending, uint64_t unix_ms);

// The shot's texture "ingame-shot": the window's size and surface format, whatever the render
// scale.
gpu::TextureDesc ingame_shot_desc(const gpu::Gpu& gpu);

// Renders the view once at window size into "ingame-shot" and writes it to every pending path
// (or the default one): each PNG with its sidecar, its log line and the notice; a failed write
// is logged and leaves neither sidecar nor notice. Returns the image paths written.
std::vector<std::filesystem::path> take_ingame_shot(AppState& s, uint64_t unix_ms);

// The step: the switches, then the shot when one is due.
void ingame_screenshot_step(AppState& s, Instant now);

}  // namespace vesk::app
