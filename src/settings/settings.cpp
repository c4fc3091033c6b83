/*
 * Loads and saves the player's settings as JSON, and keeps the storage answer in a mutex-guarded
 * value beside them. Every path that touches the file first sorts it into one of five states,
 * which decide whether defaults apply and whether it may be overwritten. Reading checks and limits
 * each key by itself, so one bad value does not spoil the others. Saving builds the document anew,
 * whereas recording the storage answer edits the one already there. The last functions lay
 * environment overrides over the settings without changing them.
 */
#include "settings/settings.h"

#include <algorithm>
#include <charconv>
#include <mutex>

#include <nlohmann/json.hpp>

#include "core/env.h"
#include "core/log.h"
#include "files/file_read.h"
#include "files/json_read.h"
#include "files/safe_write.h"
#include "files/text.h"
#include "files/data_root.h"

namespace vesk::settings {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

log::Target& settings_logger() { return log::target("vesk::settings"); }

// A settings file is a few hundred bytes; anything over this is not ours.
constexpr size_t MAX_SETTINGS_BYTES = 1u << 20;

// The storage answer is not part of Settings, so a caller saving an older copy of the settings
// cannot bring back an old answer. Access goes through the mutex.
struct FilesAccess {
    std::mutex mutex;
    uint8_t value = FILES_ACCESS_NOT_ASKED;
};

FilesAccess& access_state() {
    // A local static is built on first use, and C++ makes that first use safe between threads.
    static FilesAccess s;
    return s;
}

void store_files_access(uint8_t value) {
    auto& s = access_state();
    std::lock_guard lock(s.mutex);
    s.value = value;
}

// settings.json as found: its document, or why there is none.
struct SettingsFile {
    enum class State : uint8_t {
        Missing,  // no file: defaults, and a rewrite may create it
        Unread,   // there but not read whole (over the cap, not a regular file, unreadable)
        TooDeep,  // valid JSON, but nested deeper than we parse
        Broken,   // read whole but not JSON
        Parsed,
    };
    State state = State::Missing;
    // Filled only for Parsed, and then it may be any JSON value, so check is_object before using
    // keys.
    json doc;
    std::string why;  // Unread, TooDeep: why it was not taken in
};

// A file there that we did not take in may still hold the player's settings: it gives the
// defaults for this run and is never rewritten.
bool left_as_is(const SettingsFile& file) {
    return file.state == SettingsFile::State::Unread || file.state == SettingsFile::State::TooDeep;
}

SettingsFile read_settings(const fs::path& path) {
    auto bytes = files::read_file(path, MAX_SETTINGS_BYTES);
    if (!bytes) {
        // A default SettingsFile means Missing, the state in which a file may be created.
        if (bytes.error().fault == files::FileFault::Missing) return {};
        return {SettingsFile::State::Unread, {}, bytes.error().to_string()};
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    auto doc = files::parse_json(text);
    if (!doc) {
        // Valid JSON was refused for its depth alone. The syntax check builds nothing and
        // keeps its own stack, so it is safe at any depth.
        if (json::accept(text)) return {SettingsFile::State::TooDeep, {}, doc.error().to_string()};
        // Broken carries no reason and does not count as left_as_is, so the next save replaces the
        // file.
        return {SettingsFile::State::Broken, {}, {}};
    }
    return {SettingsFile::State::Parsed, std::move(*doc), {}};
}

// A non-negative integer without fraction; floats (also 3.0) and negatives give none.
std::optional<uint64_t> whole(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_number_integer()) return std::nullopt;
    // nlohmann's parser stores non-negative integers as unsigned and negative ones as signed, and
    // both count as integers. Taking the unsigned case first keeps values above the int64_t range
    // intact. Numbers too large for 64 bits are parsed as floats and give none.
    if (it->is_number_unsigned()) return it->get<uint64_t>();
    int64_t v = it->get<int64_t>();
    if (v < 0) return std::nullopt;
    return static_cast<uint64_t>(v);
}

uint8_t percent(const json& obj, const char* key, uint8_t fallback) {
    auto v = whole(obj, key);
    // The limit is applied in 64 bits before narrowing: 300 becomes 100, where narrowing first
    // would give 44.
    return v ? static_cast<uint8_t>(std::min<uint64_t>(*v, 100)) : fallback;
}

// A missing key or a value of another type gives false, which is also the default of the settings
// read this way.
bool boolean(const json& obj, const char* key) {
    auto it = obj.find(key);
    return it != obj.end() && it->is_boolean() && it->get<bool>();
}

// The replace handler puts a substitute character where a string, such as a pack path, is not
// valid UTF-8; the default handler would throw instead.
std::string pretty(const json& value) { return value.dump(2, ' ', false, json::error_handler_t::replace) + "\n"; }

Result<void> write_settings(const fs::path& root, const std::string& text) {
    // A file the next start would refuse as too large is not written at all.
    if (text.size() > MAX_SETTINGS_BYTES)
        return failf("{} вышел бы больше предела в {} байт ({} байт)",
                     savegame::printable((root / SETTINGS_FILE).string()), MAX_SETTINGS_BYTES, text.size());
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    return savegame::write_file_safely(root, SETTINGS_FILE, bytes);
}

// Not asked is written as null. Since load() accepts only a boolean here, null reads back as not
// asked.
json files_access_json(uint8_t answer) {
    if (answer == FILES_ACCESS_ALLOWED) return true;
    if (answer == FILES_ACCESS_REFUSED) return false;
    return nullptr;
}

}  // namespace

// Without a data root, or when the file is missing, refused or broken, the storage answer in
// memory stays as it was. Once the file has parsed, the answer is always set, to not asked if the
// key is absent or no boolean.
Settings load() {
    Settings s;
    auto root = root_dir();
    if (!root) return s;
    const fs::path path = *root / SETTINGS_FILE;
    SettingsFile file = read_settings(path);
    if (file.state == SettingsFile::State::Missing) return s;
    // One warning says why the file was not taken in; it is kept for the player to mend.
    if (file.state == SettingsFile::State::Unread) {
        settings_logger().warn("settings.json не прочитан: {} — настройки по умолчанию, файл оставлен как есть", file.why);
        return s;
    }
    if (file.state == SettingsFile::State::TooDeep) {
        settings_logger().warn("settings.json не прочитан: {}: {} — настройки по умолчанию, файл оставлен как есть",
                      savegame::printable(path.string()), file.why);
        return s;
    }
    if (file.state != SettingsFile::State::Parsed) {
        settings_logger().warn("settings.json битый — настройки по умолчанию");
        return s;
    }
    const json& doc = file.doc;
    if (!doc.is_object()) {
        store_files_access(FILES_ACCESS_NOT_ASKED);
        return s;
    }

    // Any string other than "pack" selects the legacy terrain; a value that is not a string leaves
    // the default.
    if (auto it = doc.find("quality"); it != doc.end() && it->is_string()) s.quality = it->get<std::string>() == "pack";
    if (auto it = doc.find("files_access"); it != doc.end() && it->is_boolean()) {
        store_files_access(it->get<bool>() ? FILES_ACCESS_ALLOWED : FILES_ACCESS_REFUSED);
    } else {
        store_files_access(FILES_ACCESS_NOT_ASKED);
    }
    if (auto it = doc.find("pack_path"); it != doc.end() && it->is_string()) s.pack_path = it->get<std::string>();
    s.vsync = boolean(doc, "vsync");
    s.tilt_buildings = boolean(doc, "tilt_buildings");
    // Each field still holds its default here, so passing it as the fallback keeps that default
    // when the key is unusable.
    s.music_vol = percent(doc, "music_vol", s.music_vol);
    s.wind_vol = percent(doc, "wind_vol", s.wind_vol);
    s.steps_vol = percent(doc, "steps_vol", s.steps_vol);
    s.fx_vol = percent(doc, "fx_vol", s.fx_vol);
    s.pan_inertia_near = percent(doc, "pan_inertia_near", s.pan_inertia_near);
    if (auto v = whole(doc, "longpress_ms")) s.longpress_ms = std::clamp<uint32_t>(static_cast<uint32_t>(*v), 150, 1000);
    if (auto v = whole(doc, "shadows")) s.shadows = static_cast<uint8_t>(std::min<uint64_t>(*v, 3));
    if (auto v = whole(doc, "render_scale")) {
        auto scale = static_cast<uint8_t>(*v);
        // Zero means automatic and has to bypass the clamp, which would turn it into 40. A scale
        // of 20 becomes 40 and 120 becomes 100.
        s.render_scale = scale == 0 ? 0 : std::clamp<uint8_t>(scale, 40, 100);
    }
    return s;
}

// The document is built from nothing, so keys not listed here disappear from the file. A new
// setting needs a line both here and in load(). The old file is read only to learn whether it may
// be replaced.
void save(const Settings& s) {
    auto root = root_dir();
    if (!root) return;
    const fs::path path = *root / SETTINGS_FILE;
    if (left_as_is(read_settings(path))) {
        settings_logger().warn("настройки не сохранились в {}: файл не прочитан и оставлен как есть",
                      savegame::printable(path.string()));
        return;
    }
    json doc = json::object();
    // Taken from the shared state because Settings does not carry the answer.
    doc["files_access"] = files_access_json(files_access());
    doc["fx_vol"] = s.fx_vol;
    doc["longpress_ms"] = s.longpress_ms;
    doc["music_vol"] = s.music_vol;
    // load() accepts only a string here, so null comes back as no path.
    doc["pack_path"] = s.pack_path ? json(*s.pack_path) : json(nullptr);
    doc["pan_inertia_near"] = s.pan_inertia_near;
    doc["quality"] = s.quality ? "pack" : "legacy";
    doc["render_scale"] = s.render_scale;
    doc["shadows"] = s.shadows;
    doc["steps_vol"] = s.steps_vol;
    doc["tilt_buildings"] = s.tilt_buildings;
    doc["vsync"] = s.vsync;
    doc["wind_vol"] = s.wind_vol;
    if (auto written = write_settings(*root, pretty(doc)); !written) {
        settings_logger().warn("настройки не сохранились в {}: {}", savegame::printable(path.string()), written.error().to_string());
        return;
    }
    settings_logger().info("настройки сохранены: {}", savegame::printable(path.string()));
}

uint8_t files_access() {
    auto& s = access_state();
    std::lock_guard lock(s.mutex);
    return s.value;
}

void set_files_access(bool allowed) {
    // The answer is stored in memory first, so it holds for this run even when the file cannot be
    // written.
    store_files_access(allowed ? FILES_ACCESS_ALLOWED : FILES_ACCESS_REFUSED);
    auto root = root_dir();
    if (!root) return;
    const fs::path path = *root / SETTINGS_FILE;
    SettingsFile file = read_settings(path);
    if (left_as_is(file)) {
        settings_logger().warn("ответ о доступе к файлам не записан: {} оставлен как есть", savegame::printable(path.string()));
        return;
    }
    // An array or a bare number parses too but has no keys to keep, and setting a key on it would
    // throw, so it is replaced like a broken file.
    const bool keeps_keys = file.state == SettingsFile::State::Parsed && file.doc.is_object();
    // Only the document is moved out; file.state stays valid for the messages below.
    json doc = keeps_keys ? std::move(file.doc) : json::object();
    doc["files_access"] = allowed;
    if (!write_settings(*root, pretty(doc))) return;
    if (file.state == SettingsFile::State::Missing)
        settings_logger().info("settings.json не было — создан {} с ответом о доступе к файлам", savegame::printable(path.string()));
    else if (!keeps_keys)
        settings_logger().warn("settings.json битый — {} заменён ответом о доступе к файлам", savegame::printable(path.string()));
}

// VESK_NOSHADOW wins over VESK_SHADOWS. Values up to 255 are accepted and then limited to 3: "7"
// gives 3 and "+2" gives 2, while "256", "-1" and "2x" are ignored and the setting is returned
// unchanged.
uint8_t shadow_mode(uint8_t setting) {
    if (env::flag("VESK_NOSHADOW")) return 0;
    if (auto value = env::get("VESK_SHADOWS")) {
        std::string_view text = savegame::trim_unicode_space(*value);
        // from_chars does not accept a leading plus, so one is removed by hand; a second one fails
        // the digit check.
        if (text.starts_with('+')) text.remove_prefix(1);
        unsigned parsed = 0;
        const char* end = text.data() + text.size();
        auto [ptr, ec] = std::from_chars(text.data(), end, parsed);
        bool digits_only = !text.empty() && text.front() >= '0' && text.front() <= '9';
        if (digits_only && ec == std::errc{} && ptr == end && parsed <= 255) return static_cast<uint8_t>(std::min(parsed, 3u));
    }
    return setting;
}

// The environment can only switch this on; without the flag the saved choice applies. The same
// goes for vsync below.
bool tilt_buildings(const Settings& s) { return env::flag("VESK_TILT") || s.tilt_buildings; }

bool vsync(const Settings& s) { return env::flag("VESK_VSYNC") || s.vsync; }

}  // namespace vesk::settings
