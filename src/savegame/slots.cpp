/*
 * Keeps saves in numbered slot files and finds them again. Saving checks and encodes the record,
 * writes it under the data root, then copies the same bytes to the mirror folders. Reading goes
 * through slot_path, which picks the newest copy on disk, so loading, listing and the search for a
 * free slot agree on which slots are occupied. No slot table is held in memory: each call looks at
 * the file system afresh.
 */
#include "savegame/slots.h"

#include <chrono>
#include <system_error>

#include <fmt/format.h>

#include "core/log.h"
#include "files/file_read.h"
#include "files/safe_write.h"
#include "files/text.h"
#include "files/data_root.h"

namespace vesk::savegame {
namespace fs = std::filesystem;
namespace {

log::Target& logger() { return log::target("vesk::savegame"); }

bool valid_slot(int slot) { return slot >= 0 && slot < SLOT_COUNT; }

// Resolving both paths makes two spellings or a symlinked folder compare equal. If either cannot
// be resolved, the comparison falls back to the text of the paths with "." and ".." folded.
bool same_file_path(const fs::path& a, const fs::path& b) {
    std::error_code ea, eb;
    auto ca = fs::weakly_canonical(a, ea);
    auto cb = fs::weakly_canonical(b, eb);
    if (ea || eb) return a.lexically_normal() == b.lexically_normal();
    return ca == cb;
}

// A whole-file copy that never fails the save it mirrors.
void mirror(const fs::path& dir, int slot, const fs::path& slot_file, std::span<const uint8_t> bytes) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return;
    // Skips the copy when the mirror folder is the one the slot was just written to.
    if (same_file_path(dir / slot_file_name(slot), slot_file)) return;
    (void)write_file_safely(dir, slot_file_name(slot), bytes);
}

}  // namespace

std::string slot_file_name(int slot) { return fmt::format("slot_{}.sav", slot); }

std::optional<fs::path> saves_dir() {
    auto root = settings::root_dir();
    if (!root) return std::nullopt;
    fs::path dir = *root / "saves";
    std::error_code ec;
    fs::create_directories(dir, ec);
    return dir;
}

std::string saves_dir_display() {
    auto root = settings::root_dir();
    if (!root) return "saves";
    // valid_utf8 is applied because a path's bytes need not be valid UTF-8, while this text is
    // meant for display.
    return valid_utf8((*root / "saves").string());
}

std::optional<fs::path> slot_path(int slot) {
    if (!valid_slot(slot)) return std::nullopt;
    std::vector<fs::path> candidates;
    const std::string name = slot_file_name(slot);
    if (auto dir = saves_dir()) candidates.push_back(*dir / name);
    // Normally the same file as the candidate from saves_dir(); the duplicate changes nothing,
    // since an equal time does not replace the earlier choice.
    if (auto root = settings::root_dir()) candidates.push_back(*root / "saves" / name);
    if (auto pub = settings::public_dir()) candidates.push_back(*pub / "saves" / name);

    std::optional<fs::path> best;
    fs::file_time_type best_time{};
    for (const auto& c : candidates) {
        std::error_code ec;
        auto status = fs::status(c, ec);
        // A candidate that is absent or whose status or time cannot be read is passed over, so one
        // bad copy does not hide another.
        if (ec || !fs::exists(status)) continue;
        auto time = fs::last_write_time(c, ec);
        if (ec) continue;
        // On equal times the earlier candidate wins.
        if (!best || time > best_time) {
            best = c;
            best_time = time;
        }
    }
    return best;
}

Result<void> save_to_slot(int slot, const SaveFile& file) {
    if (!valid_slot(slot)) return failf("нет слота {}", slot);
    auto dir = saves_dir();
    if (!dir) return fail(std::string(NO_SAVES_DIR));
    // Runs before anything is written, so a refused record leaves the existing slot file
    // untouched.
    VESK_TRY(check_writable(file));
    const auto bytes = encode(file);
    const std::string name = slot_file_name(slot);
    VESK_TRY(write_file_safely(*dir, name, bytes));
    const fs::path slot_file = *dir / name;
    logger().info("СОХРАНЕНО: {}", printable(slot_file.string()));

    // Mirrors follow the main write, so a public copy may carry the later time and be the one
    // slot_path picks; its bytes are the same. A failed mirror does not change the result of the
    // save.
    if (auto pub = settings::public_dir()) mirror(*pub / "saves", slot, slot_file, bytes);
    if (auto root = settings::root_dir()) mirror(*root / "saves", slot, slot_file, bytes);

    logger().info("СОХРАНЕНИЕ: слот {} «{}» ({} КБ, тик {})", slot, printable(file.name), bytes.size() / 1024,
                  file.tick);
    return {};
}

Result<SaveFile> load_slot(int slot) {
    auto path = slot_path(slot);
    if (!path) return fail(std::string(NO_SAVES_DIR));
    auto bytes = files::read_file(*path, MAX_SAVE_FILE_BYTES);
    // A file over the size cap gets the same message as one that fails to decode; other read
    // errors are passed on unchanged.
    if (!bytes && bytes.error().fault == files::FileFault::TooLarge) return fail(std::string(SLOT_DAMAGED));
    if (!bytes) return std::unexpected<Error>(bytes.error());
    auto file = decode(*bytes);
    if (!file) return fail(std::string(SLOT_DAMAGED));
    return file;
}

std::array<std::optional<SaveHeader>, SLOT_COUNT> slot_list() {
    std::array<std::optional<SaveHeader>, SLOT_COUNT> list;
    for (int slot = 0; slot < SLOT_COUNT; slot++) {
        auto path = slot_path(slot);
        if (!path) continue;
        // The header sits at the start; the rest of a big file is not needed.
        auto bytes = files::read_file_head(*path, HEADER_MAX_BYTES);
        // An unreadable file leaves its entry empty, and the remaining slots are still listed.
        if (!bytes) continue;
        list[static_cast<size_t>(slot)] = read_header(*bytes);
    }
    return list;
}

std::optional<int> first_free_slot() {
    for (int slot = 0; slot < SLOT_COUNT; slot++) {
        // A copy in any of the searched folders makes the slot occupied. The scan runs through
        // slot 9, AUTOSAVE_SLOT, so that one can be returned too.
        if (!slot_path(slot)) return slot;
    }
    return std::nullopt;
}

uint64_t unix_now() {
    auto secs = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    // Clamped before the cast, because a negative count would turn into a huge unsigned value.
    return secs.count() < 0 ? 0 : static_cast<uint64_t>(secs.count());
}

std::string default_name_at(uint64_t tick, uint64_t unix_seconds) {
    using namespace std::chrono;
    // The cap of 2^39 seconds, a date past the year 19000, keeps the signed cast and the calendar
    // year in range for any input.
    const sys_seconds t{seconds{static_cast<int64_t>(std::min<uint64_t>(unix_seconds, uint64_t{1} << 39))}};
    const auto day_point = floor<days>(t);
    const year_month_day ymd{day_point};
    const hh_mm_ss hms{t - day_point};
    // 1800 ticks make one minute, rounded down: tick 5399 at unix second 0 gives "01.01.1970 00:00
    // · 2 МИН", and tick 5400 gives 3.
    return fmt::format("{:02}.{:02}.{} {:02}:{:02} · {} МИН", static_cast<unsigned>(ymd.day()),
                       static_cast<unsigned>(ymd.month()), static_cast<int>(ymd.year()), hms.hours().count(),
                       hms.minutes().count(), tick / 1800);
}

std::string default_name(uint64_t tick) { return default_name_at(tick, unix_now()); }

}  // namespace vesk::savegame
