#pragma once
// Presses of the model picker and of the modes screen's three language-model modes, and the
// start of a language-model game.

#include "app/app_state.h"

namespace vesk::app {

// True when the press was one of the picker's kinds or a language-model mode.
bool apply_llm_picker_action(AppState& app, UiButton id, const CommandOrigin& origin);

// `LlmStart`: refusals go to the picker status; mode 4's first press keeps side 0's choice;
// otherwise the world starts and the commanders with it.
void start_llm_game(AppState& app);

// The catalogue entries the picker lists now: the loaded list filtered by the search text and
// the FREE filter, as catalogue indices; empty while pending or failed.
std::vector<uint64_t> picker_filtered_indices(const AppState& app);

}  // namespace vesk::app
