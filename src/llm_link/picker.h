#pragma once
// The model picker's start rules and the network lobby's presses as plain state and functions,
// so the screens and the action dispatcher only forward presses. The picker's catalogue fetches
// (debounced key and address edits) are the frame's own, in app/remote/llm_sides.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "llm_link/catalog.h"
#include "llm_link/first_side.h"

namespace vesk::llm_link {

// The provider address when VESK_LLM_BASE_URL is not set or blank.
inline constexpr const char* DEFAULT_LLM_BASE_URL = "https://openrouter.ai/api/v1";
inline constexpr size_t PICKER_ROWS = 6;

// VESK_LLM_BASE_URL trimmed when set and not blank, else the default.
std::string starting_base_url();

// The key as the picker shows it: up to 12 characters as asterisks, else "{8}...{4}".
std::string mask_key(std::string_view key);

// The model name of a side's label: the id after its last "/".
std::string side_label(std::string_view model_id);

// Catalogue indices shown for a lower-case search and the FREE filter, in catalogue order.
std::vector<uint64_t> filtered_model_indices(const std::vector<ModelEntry>& entries, std::string_view search, bool free_only);

struct PickerState {
    uint8_t mode = 2;  // 2 LLM vs AI, 3 player vs LLM, 4 LLM vs LLM
    uint8_t side = 0;  // mode 4: which side is being chosen
    std::string key;
    std::string base_url;
    std::string search;  // lower case
    bool free_only = false;
    uint64_t page = 0;
    std::optional<uint64_t> selection;
    std::string status;
    std::optional<FirstSideChoice> first_side;
};

// One commander to start: the side, the model and where to reach it.
struct CommanderOrder {
    uint8_t side = 0;
    FirstSideChoice choice;
};
struct StartOutcome {
    std::vector<CommanderOrder> commanders;  // empty when refused or still choosing
    bool start_world = false;
    uint8_t game_mode = 0;
};
// The start button; `catalog` is the loaded list or none.
StartOutcome start_llm_game(PickerState& p, bool world_loaded, const std::vector<ModelEntry>* catalog);

// The network lobby's presses that talk to the match server.
struct LobbyGame {
    uint64_t id = 0;
    std::string label;
};
struct LobbyState {
    bool connected = false;
    bool hosting = false;
    std::string status;
    std::vector<LobbyGame> games;
};
using SendLine = std::function<void(const std::string&)>;
void lobby_host(LobbyState& l, bool world_loaded, const SendLine& send);
void lobby_join(LobbyState& l, size_t row, bool world_loaded, const SendLine& send);

}  // namespace vesk::llm_link
