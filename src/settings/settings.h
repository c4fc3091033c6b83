#pragma once
// The player's choices, kept in "settings.json" in the data root. Loading never fails:
// every problem falls back to defaults. The storage answer (may saves be kept in the public
// folder) lives in the same file but is held apart, shared between threads.

#include <cstdint>
#include <optional>
#include <string>

namespace vesk::settings {

struct Settings {
    std::optional<std::string> pack_path;
    uint32_t longpress_ms = 350;  // 150..1000
    bool quality = false;         // true: map pack terrain ("pack"), false: "legacy"
    bool vsync = false;
    bool tilt_buildings = false;
    uint8_t music_vol = 40;  // percent 0..100
    uint8_t wind_vol = 10;
    uint8_t steps_vol = 60;
    uint8_t fx_vol = 60;
    uint8_t shadows = 2;           // 0..3
    uint8_t pan_inertia_near = 0;  // percent 0..100
    uint8_t render_scale = 0;      // 0 automatic, else percent 40..100
    bool operator==(const Settings&) const = default;
};

inline constexpr const char* SETTINGS_FILE = "settings.json";

// Storage answer values.
inline constexpr uint8_t FILES_ACCESS_REFUSED = 0;
inline constexpr uint8_t FILES_ACCESS_ALLOWED = 1;
inline constexpr uint8_t FILES_ACCESS_NOT_ASKED = 2;

// Reads settings.json (defaults when absent or broken, with a warning when broken, too large,
// not a regular file or nested too deep) and takes the storage answer from it.
Settings load();

// Writes the whole file with the current storage answer; failures are only logged. A file
// that is there but was not read (too large, not a regular file, nested too deep) is left as
// it is.
void save(const Settings& settings);

uint8_t files_access();

// Stores the answer and writes it into the file, keeping every other key there. A file that
// is there but was not read (too large, not a regular file, nested too deep) is left as it is.
void set_files_access(bool allowed);

// Environment overrides, read on every call.
uint8_t shadow_mode(uint8_t setting);  // VESK_NOSHADOW gives 0; VESK_SHADOWS a number 0..255
bool tilt_buildings(const Settings& settings);  // VESK_TILT
bool vsync(const Settings& settings);           // VESK_VSYNC

}  // namespace vesk::settings
