#pragma once
// The ten save slots (0..9 in files, 1..10 on screen): "slot_{}.sav" in the "saves" folder
// of the data root, mirrored into the public folder where one is registered.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/result.h"
#include "savegame/codec.h"
#include "world/save_state.h"

namespace vesk::savegame {

inline constexpr int SLOT_COUNT = 10;
inline constexpr int AUTOSAVE_SLOT = 9;

// A slot file bigger than this is not a save this program wrote (the format's limits keep
// real saves far below it), so it is refused instead of read into memory.
inline constexpr size_t MAX_SAVE_FILE_BYTES = 256u << 20;

inline constexpr std::string_view NO_SAVES_DIR = "нет каталога сохранений";
inline constexpr std::string_view SLOT_DAMAGED = "файл повреждён или чужой версии";

std::string slot_file_name(int slot);

// The data root's "saves" folder, created when absent; none without a data root.
std::optional<std::filesystem::path> saves_dir();
// The saves folder as display text; "saves" without a data root.
std::string saves_dir_display();

// The newest existing file of the slot among the saves folder and the public folder's.
std::optional<std::filesystem::path> slot_path(int slot);

// Encodes and stores the record into the slot. Refuses a record the reader could not load.
// Safe against a crash and against a second writer of the same slot.
Result<void> save_to_slot(int slot, const SaveFile& file);

Result<SaveFile> load_slot(int slot);

// One entry per slot: the header of its file, or none (no file, unreadable, not a save).
std::array<std::optional<SaveHeader>, SLOT_COUNT> slot_list();

// The first slot that has no file. A damaged slot is not free: overwriting it is the
// player's choice, not ours.
std::optional<int> first_free_slot();

// "{:02}.{:02}.{} {:02}:{:02} · {} МИН" from the UTC wall clock and the play minutes.
std::string default_name(uint64_t tick);
std::string default_name_at(uint64_t tick, uint64_t unix_seconds);

// Unix seconds now (0 for a clock before 1970).
uint64_t unix_now();

}  // namespace vesk::savegame
