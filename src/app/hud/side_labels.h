#pragma once
// How the HUD names the two sides: by the model of a language-model commander, else as the
// player and the (network) opponent; in an AI-against-AI observer game as the two commanders.

#include <cstdint>
#include <optional>
#include <string>

#include "app/app_state.h"

namespace vesk::app {

// The model name of the commander playing `side` (its id after the last "/"); none without one.
std::optional<std::string> llm_side_label(const AppState& app, uint8_t side);

struct SideLabels {
    std::string own;
    std::string other;
};
// The labels of the local side (side 0, or the own side in a network match) and of the other.
SideLabels side_labels(const AppState& app);

}  // namespace vesk::app
