/*
 * Holds the decisions behind the model picker and the lobby as functions that change the passed
 * state and leave a status text for the player. start_llm_game filters the catalogue again on each
 * press and reads the selection as a row of that filtered list; its outcome tells the caller what
 * to start. In mode 4 it takes two successful presses, with the first side's choice kept in the
 * state between them. The lobby functions check their conditions, then hand one command line to
 * the supplied sender.
 */
#include "llm_link/picker.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/env.h"
#include "files/text.h"

namespace vesk::llm_link {

namespace {

std::string picker_trim(std::string_view s) { return std::string(savegame::trim_unicode_space(s)); }

// Byte offsets of the UTF-8 characters of a text.
std::vector<size_t> char_starts(std::string_view s) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so "Лёд", six bytes long,
    // gives offsets 0, 2 and 4.
    std::vector<size_t> starts;
    for (size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) starts.push_back(i);
    return starts;
}

constexpr const char* WORLD_LOADED = "СНАЧАЛА ВЫЙДИ В ГЛАВНОЕ МЕНЮ (МИР ЕЩЁ ЗАГРУЖЕН)";

}  // namespace

std::string starting_base_url() {
    if (auto v = env::get("VESK_LLM_BASE_URL")) {
        std::string t = picker_trim(*v);
        if (!t.empty()) return t;
    }
    return DEFAULT_LLM_BASE_URL;
}

std::string mask_key(std::string_view key) {
    const std::string k = picker_trim(key);
    const auto starts = char_starts(k);
    const size_t n = starts.size();
    // Counting and cutting go by characters, so a multi-byte one is never split. The 16 characters
    // "abcdefghijklmnop" show as "abcdefgh...mnop"; the early return also keeps n - 4 from
    // wrapping below zero.
    if (n < 13) return std::string(n, '*');
    return fmt::format("{}...{}", k.substr(0, starts[8]), k.substr(starts[n - 4]));
}

std::string side_label(std::string_view model_id) {
    const size_t slash = model_id.rfind('/');
    return std::string(slash == std::string_view::npos ? model_id : model_id.substr(slash + 1));
}

std::vector<uint64_t> filtered_model_indices(const std::vector<ModelEntry>& entries, std::string_view search, bool free_only) {
    std::vector<uint64_t> out;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (free_only && !entries[i].free) continue;
        // Only the id is lowered, so a search with capital ASCII letters would match nothing. An
        // empty search lets everything through.
        if (!search.empty() && savegame::ascii_lower(entries[i].id).find(search) == std::string::npos) continue;
        out.push_back(i);
    }
    return out;
}

StartOutcome start_llm_game(PickerState& p, bool world_loaded, const std::vector<ModelEntry>* catalog) {
    StartOutcome out;
    if (world_loaded) {
        p.status = "МИР УЖЕ ЗАГРУЖЕН - ПЕРЕЗАПУСТИ ИГРУ";
        return out;
    }
    const std::string key = picker_trim(p.key);
    if (key.empty()) {
        p.status = "ВСТАВЬ API-КЛЮЧ";
        return out;
    }
    // A missing catalogue counts as an empty list, so the range check below refuses any selection
    // before `catalog` is dereferenced.
    const auto filtered = catalog != nullptr ? filtered_model_indices(*catalog, p.search, p.free_only) : std::vector<uint64_t>{};
    if (!p.selection || *p.selection >= filtered.size()) {
        p.status = "ВЫБЕРИ МОДЕЛЬ ИЗ СПИСКА";
        return out;
    }
    // Two steps of indexing: if the filter leaves catalogue entries 2, 5 and 9, selection 1 means
    // entry 5. Selection, search and FREE filter must therefore describe the same displayed list.
    const ModelEntry& model = (*catalog)[filtered[*p.selection]];
    FirstSideChoice choice{picker_trim(p.base_url), key, model.id, model.image_input};
    // The first press in mode 4 stores side 0 and returns with start_world false. The selection is
    // dropped because clearing the search changes what its row number refers to; key and address
    // stay as the starting values for side 1.
    if (p.mode == 4 && p.side == 0) {
        p.first_side = choice;
        p.side = 1;
        p.selection.reset();
        p.search.clear();
        p.status = "ТЕПЕРЬ ПРОВАЙДЕР И МОДЕЛЬ СТОРОНЫ 2";
        return out;
    }
    out.start_world = true;
    out.game_mode = p.mode;
    if (p.mode == 4) {
        // The exchange empties first_side as it is used, so a stored choice cannot be carried into
        // a later start.
        if (p.first_side) out.commanders.push_back({0, *std::exchange(p.first_side, std::nullopt)});
        out.commanders.push_back({1, choice});
    } else {
        // With a single model, mode 3 gives it side 1 and the other modes side 0.
        out.commanders.push_back({static_cast<uint8_t>(p.mode == 3 ? 1 : 0), choice});
    }
    return out;
}

void lobby_host(LobbyState& l, bool world_loaded, const SendLine& send) {
    if (world_loaded) {
        l.status = WORLD_LOADED;
        return;
    }
    // `hosting` blocks a second HOST on repeated presses; nothing in this function clears it.
    if (!l.connected || l.hosting) return;
    send("HOST");
    l.status = "ИГРА СОЗДАНА: ЖДЁМ СОПЕРНИКА";
    l.hosting = true;
}

void lobby_join(LobbyState& l, size_t row, bool world_loaded, const SendLine& send) {
    if (world_loaded) {
        l.status = WORLD_LOADED;
        return;
    }
    // A row past the end of the current list is ignored silently. The command carries the game's
    // id, not its row, so a game with id 7 in row 0 sends "JOIN 7".
    if (row >= l.games.size() || !l.connected) return;
    send(fmt::format("JOIN {}", l.games[row].id));
    l.status = fmt::format("ВХОДИМ В ИГРУ {}…", l.games[row].label);
}

}  // namespace vesk::llm_link
