#pragma once
// Saves leaving and entering the game as ordinary files: export of every readable slot,
// import into a slot from bytes, a file or an HTTP(S) link.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "core/result.h"

namespace vesk::savegame {

// Imported files and link bodies are capped at 64 MiB.
inline constexpr size_t MAX_IMPORT_BYTES = 64u << 20;

inline constexpr std::string_view IMPORT_DAMAGED = "файл повреждён или от другой версии игры";
inline constexpr std::string_view IMPORT_TOO_BIG = "файл слишком большой (> 64 МБ)";
inline constexpr std::string_view LINK_SCHEME = "ссылка должна начинаться с http:// или https://";
inline constexpr std::string_view NOTHING_TO_EXPORT = "нет сохранений для экспорта";

struct ExportResult {
    size_t count = 0;
    std::filesystem::path folder;  // folder of the last file written
};

// Writes every slot that loads, re-encoded in the newest version, as
// "tessarin_slot{slot+1}_{minutes}мин.sav" into the public or data root's "export" folder.
Result<ExportResult> export_slots();

// Each returns the imported save's name. A failed import leaves the slot as it was.
Result<std::string> import_bytes(int slot, std::span<const uint8_t> bytes);
Result<std::string> import_from_file(int slot, const std::filesystem::path& path);
Result<std::string> import_from_url(int slot, std::string_view link);

}  // namespace vesk::savegame
