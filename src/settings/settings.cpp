#include "settings/settings.h"

#include <algorithm>
#include <charconv>
#include <mutex>

#include <nlohmann/json.hpp>

#include "core/env.h"
#include "core/log.h"
#include "files/file_read.h"
#include "files/safe_write.h"
#include "files/text.h"
#include "files/data_root.h"

namespace vesk::settings {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

spdlog::logger& logger() { return log::target("vesk::settings"); }

// A settings file is small; anything bigger is not ours.
constexpr size_t MAX_SETTINGS_BYTES = 1u << 20;

struct FilesAccess {
    std::mutex mutex;
    uint8_t value = FILES_ACCESS_NOT_ASKED;
};

FilesAccess& access_state() {
    static FilesAccess s;
    return s;
}

void store_files_access(uint8_t value) {
    auto& s = access_state();
    std::lock_guard lock(s.mutex);
    s.value = value;
}

std::optional<std::string> read_text(const fs::path& path) {
    auto bytes = savegame::read_file_capped(path, MAX_SETTINGS_BYTES);
    if (!bytes || bytes->size() > MAX_SETTINGS_BYTES) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

// A non-negative integer without fraction; floats (also 3.0) and negatives give none.
std::optional<uint64_t> whole(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_number_integer()) return std::nullopt;
    if (it->is_number_unsigned()) return it->get<uint64_t>();
    int64_t v = it->get<int64_t>();
    if (v < 0) return std::nullopt;
    return static_cast<uint64_t>(v);
}

uint8_t percent(const json& obj, const char* key, uint8_t fallback) {
    auto v = whole(obj, key);
    return v ? static_cast<uint8_t>(std::min<uint64_t>(*v, 100)) : fallback;
}

bool boolean(const json& obj, const char* key) {
    auto it = obj.find(key);
    return it != obj.end() && it->is_boolean() && it->get<bool>();
}

std::string pretty(const json& value) { return value.dump(2, ' ', false, json::error_handler_t::replace) + "\n"; }

Result<void> write_settings(const fs::path& root, const std::string& text) {
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    return savegame::write_file_safely(root, SETTINGS_FILE, bytes);
}

json files_access_json(uint8_t answer) {
    if (answer == FILES_ACCESS_ALLOWED) return true;
    if (answer == FILES_ACCESS_REFUSED) return false;
    return nullptr;
}

}  // namespace

Settings load() {
    Settings s;
    auto root = root_dir();
    if (!root) return s;
    auto text = read_text(*root / SETTINGS_FILE);
    if (!text) return s;
    json doc = json::parse(*text, nullptr, false);
    if (doc.is_discarded()) {
        logger().warn("settings.json битый — настройки по умолчанию");
        return s;
    }
    if (!doc.is_object()) {
        store_files_access(FILES_ACCESS_NOT_ASKED);
        return s;
    }

    if (auto it = doc.find("quality"); it != doc.end() && it->is_string()) s.quality = it->get<std::string>() == "pack";
    if (auto it = doc.find("files_access"); it != doc.end() && it->is_boolean()) {
        store_files_access(it->get<bool>() ? FILES_ACCESS_ALLOWED : FILES_ACCESS_REFUSED);
    } else {
        store_files_access(FILES_ACCESS_NOT_ASKED);
    }
    if (auto it = doc.find("pack_path"); it != doc.end() && it->is_string()) s.pack_path = it->get<std::string>();
    s.vsync = boolean(doc, "vsync");
    s.tilt_buildings = boolean(doc, "tilt_buildings");
    s.music_vol = percent(doc, "music_vol", s.music_vol);
    s.wind_vol = percent(doc, "wind_vol", s.wind_vol);
    s.steps_vol = percent(doc, "steps_vol", s.steps_vol);
    s.fx_vol = percent(doc, "fx_vol", s.fx_vol);
    s.pan_inertia_near = percent(doc, "pan_inertia_near", s.pan_inertia_near);
    if (auto v = whole(doc, "longpress_ms")) s.longpress_ms = std::clamp<uint32_t>(static_cast<uint32_t>(*v), 150, 1000);
    if (auto v = whole(doc, "shadows")) s.shadows = static_cast<uint8_t>(std::min<uint64_t>(*v, 3));
    if (auto v = whole(doc, "render_scale")) {
        auto scale = static_cast<uint8_t>(*v);
        s.render_scale = scale == 0 ? 0 : std::clamp<uint8_t>(scale, 40, 100);
    }
    return s;
}

void save(const Settings& s) {
    auto root = root_dir();
    if (!root) return;
    json doc = json::object();
    doc["files_access"] = files_access_json(files_access());
    doc["fx_vol"] = s.fx_vol;
    doc["longpress_ms"] = s.longpress_ms;
    doc["music_vol"] = s.music_vol;
    doc["pack_path"] = s.pack_path ? json(*s.pack_path) : json(nullptr);
    doc["pan_inertia_near"] = s.pan_inertia_near;
    doc["quality"] = s.quality ? "pack" : "legacy";
    doc["render_scale"] = s.render_scale;
    doc["shadows"] = s.shadows;
    doc["steps_vol"] = s.steps_vol;
    doc["tilt_buildings"] = s.tilt_buildings;
    doc["vsync"] = s.vsync;
    doc["wind_vol"] = s.wind_vol;
    const fs::path path = *root / SETTINGS_FILE;
    if (auto written = write_settings(*root, pretty(doc)); !written) {
        logger().warn("настройки не сохранились в {}: {}", savegame::printable(path.string()), written.error().message);
        return;
    }
    logger().info("настройки сохранены: {}", savegame::printable(path.string()));
}

uint8_t files_access() {
    auto& s = access_state();
    std::lock_guard lock(s.mutex);
    return s.value;
}

void set_files_access(bool allowed) {
    store_files_access(allowed ? FILES_ACCESS_ALLOWED : FILES_ACCESS_REFUSED);
    auto root = root_dir();
    if (!root) return;
    json doc = json::object();
    if (auto text = read_text(*root / SETTINGS_FILE)) {
        json parsed = json::parse(*text, nullptr, false);
        if (!parsed.is_discarded() && parsed.is_object()) doc = std::move(parsed);
    }
    doc["files_access"] = allowed;
    (void)write_settings(*root, pretty(doc));
}

uint8_t shadow_mode(uint8_t setting) {
    if (env::flag("VESK_NOSHADOW")) return 0;
    if (auto value = env::get("VESK_SHADOWS")) {
        std::string_view text = savegame::trim_unicode_space(*value);
        if (text.starts_with('+')) text.remove_prefix(1);
        unsigned parsed = 0;
        const char* end = text.data() + text.size();
        auto [ptr, ec] = std::from_chars(text.data(), end, parsed);
        bool digits_only = !text.empty() && text.front() >= '0' && text.front() <= '9';
        if (digits_only && ec == std::errc{} && ptr == end && parsed <= 255) return static_cast<uint8_t>(std::min(parsed, 3u));
    }
    return setting;
}

bool tilt_buildings(const Settings& s) { return env::flag("VESK_TILT") || s.tilt_buildings; }

bool vsync(const Settings& s) { return env::flag("VESK_VSYNC") || s.vsync; }

}  // namespace vesk::settings
