#pragma once
// The binary savegame format: magic "TSAVE00" plus a version digit, little-endian fields
// back to back, no compression and no checksum. The writer always writes version 9; the
// reader accepts versions 1 to 9. See docs/savegame_format.md for the field mapping.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"
#include "world/save_state.h"

namespace vesk::savegame {

inline constexpr std::string_view MAGIC_PREFIX = "TSAVE00";
inline constexpr char NEWEST_VERSION = '9';

// Reader limits: a count above its limit makes the file unreadable. The writer checks the
// same limits (check_writable) so that it never writes a file the reader refuses.
inline constexpr size_t MAX_NAME_BYTES = 4096;
inline constexpr size_t MAX_UNITS = 200000;
inline constexpr size_t MAX_BUILDINGS = 100000;
inline constexpr size_t MAX_WORKSHOP_PAIRS = 10000;
inline constexpr size_t MAX_MINED_CELLS = 2000000;
inline constexpr size_t MAX_AI_COLONIES = 100000;
inline constexpr size_t MAX_HOPPERS = 100000;
inline constexpr size_t MAX_PASSENGERS = 10;

// Record sizes of version 9.
inline constexpr size_t UNIT_RECORD_BYTES = 97;
inline constexpr size_t BUILDING_RECORD_BYTES = 88;  // 112 with a rally point
inline constexpr size_t MINED_CELL_RECORD_BYTES = 20;

// The file's bytes in the newest version. Never fails; counts are not checked here.
std::vector<uint8_t> encode(const SaveFile& file);

// The record, or the one error "not a savegame this version can read" for anything else:
// short data, unknown magic, a name that is too long or not UTF-8, a truncated field,
// a count over its limit, a non-finite position, direction or camera value. Bytes after the last
// section are ignored.
Result<SaveFile> decode(std::span<const uint8_t> bytes);

// Fails (with a Russian text for the player) when the reader would refuse the encoded
// record: a count over its limit, a name too long or not UTF-8, a non-finite position.
Result<void> check_writable(const SaveFile& file);

// True when every position and direction in the record, and the camera's focus and distance,
// are finite.
bool positions_finite(const SaveFile& file);

struct SaveHeader {
    std::string name;
    uint64_t saved_at = 0;
    uint64_t tick = 0;
    bool operator==(const SaveHeader&) const = default;
};

// Longest prefix read_header ever needs.
inline constexpr size_t HEADER_MAX_BYTES = 8 + 4 + MAX_NAME_BYTES + 16;

// The name, save time and tick from the start of a file, or none when the start is not
// a readable savegame start. The rest of the file is not looked at.
std::optional<SaveHeader> read_header(std::span<const uint8_t> bytes);

// The version digit 1..9 of a known magic, or none.
std::optional<int> magic_version(std::span<const uint8_t> bytes);

}  // namespace vesk::savegame
