#pragma once
// What a language-model side is shown of the newest snapshot: its own live units and the
// other side's within 700 m of them, its buildings, the eight deposits nearest its units,
// hoppers with their pads, and its latest refusal.

#include <cstdint>
#include <optional>

#include "llm_link/observation.h"
#include "simulation/snapshot.h"

namespace vesk::app {

// 700 m of ground as a chord between unit directions.
inline constexpr double LLM_SIGHT_CHORD = 700.0 / R;
inline constexpr size_t LLM_DEPOSITS_SHOWN = 8;
// A hopper stands on a pad within this ground distance.
inline constexpr double LLM_PAD_RADIUS_M = 100.0;

// `ui_refusal` is the side's latest refusal from the interface's build path; the later of it
// and the simulation's wins (the simulation's on equal ticks).
llm_link::LlmObservation llm_observation(const WorldSnapshot& s, uint8_t side,
                                         const std::optional<PlacementRefusal>& ui_refusal);

}  // namespace vesk::app
