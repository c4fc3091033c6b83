/*
 * Moves saves between slots and ordinary files. Export loads each slot, encodes it again and
 * writes it to an export folder. The import routes from a path or a link only obtain the bytes
 * under a size cap, then hand them to import_bytes, which decodes them and stores the result
 * through save_to_slot. Nothing is copied raw in either direction, so a save in an older readable
 * version comes out in the newest one.
 */
#include "savegame/transfer.h"

#include <system_error>

#include <fmt/format.h>

#include "core/log.h"
#include "savegame/codec.h"
#include "files/file_read.h"
#include "savegame/link_fetch.h"
#include "files/safe_write.h"
#include "savegame/slots.h"
#include "files/text.h"
#include "files/data_root.h"

namespace vesk::savegame {
namespace fs = std::filesystem;
namespace {

log::Target& transfer_logger() { return log::target("vesk::savegame"); }

Result<fs::path> export_folder() {
    // The data root is used only when no public folder is registered; failing to create the folder
    // in the public one is an error, not a reason to try the root.
    std::optional<fs::path> base = settings::public_dir();
    if (!base) base = settings::root_dir();
    if (!base) return fail("нет каталога для экспорта");
    fs::path folder = *base / "export";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return std::unexpected(Error{fmt::format("не создаётся папка {}", printable(folder.string())), {ec.message()}});
    return folder;
}

}  // namespace

Result<ExportResult> export_slots() {
    ExportResult result;
    for (int slot = 0; slot < SLOT_COUNT; slot++) {
        auto file = load_slot(slot);
        // Empty and unreadable slots are skipped silently; a failed write below is logged and the
        // loop goes on.
        if (!file) continue;
        const auto bytes = encode(*file);
        // Asked for only after a slot has loaded, so an export with nothing to write creates no
        // folder.
        auto folder = export_folder();
        if (!folder) {
            transfer_logger().warn("экспорт слота {}: {}", slot + 1, folder.error().to_string());
            continue;
        }
        // Slot 0 at tick 54000 becomes "tessarin_slot1_30мин.sav": the slot number is the
        // on-screen one, and 1800 ticks are a minute.
        const std::string name = fmt::format("tessarin_slot{}_{}мин.sav", slot + 1, file->tick / 1800);
        if (auto written = write_file_safely(*folder, name, bytes); !written) {
            transfer_logger().warn("экспорт слота {}: {}", slot + 1, written.error().to_string());
            continue;
        }
        transfer_logger().info("ЭКСПОРТ слота {}: {}", slot + 1, printable((*folder / name).string()));
        result.count++;
        result.folder = *folder;
    }
    if (result.count == 0) return fail(std::string(NOTHING_TO_EXPORT));
    return result;
}

Result<std::string> import_bytes(int slot, std::span<const uint8_t> bytes) {
    // Decoding comes first, so damaged input is refused before the slot is touched.
    auto file = decode(bytes);
    if (!file) return fail(std::string(IMPORT_DAMAGED));
    VESK_TRY(save_to_slot(slot, *file));
    transfer_logger().info("ИМПОРТ в слот {}: «{}» ({} КБ)", slot + 1, printable(file->name), bytes.size() / 1024);
    return file->name;
}

Result<std::string> import_from_file(int slot, const fs::path& path) {
    auto bytes = files::read_file(path, MAX_IMPORT_BYTES);
    if (!bytes && bytes.error().fault == files::FileFault::TooLarge) return fail(std::string(IMPORT_TOO_BIG));
    if (!bytes) return std::unexpected<Error>(bytes.error());
    return import_bytes(slot, *bytes);
}

Result<std::string> import_from_url(int slot, std::string_view link) {
    const std::string_view url = trim_unicode_space(link);
    if (!url.starts_with("http://") && !url.starts_with("https://")) return fail(std::string(LINK_SCHEME));
    auto body = fetch_link(url, FetchLimits{.max_body_bytes = MAX_IMPORT_BYTES});
    if (!body) return failf("сеть: {}", body.error().to_string());
    // fetch_link returns at most one byte above the cap: a body of exactly 67108864 bytes is
    // accepted, and 67108865 means too big.
    if (body->size() > MAX_IMPORT_BYTES) return fail(std::string(IMPORT_TOO_BIG));
    return import_bytes(slot, *body);
}

}  // namespace vesk::savegame
