#pragma once
// The frame's side of the language-model commanders: starting them for a game, offering
// observations every 15 ticks and pushing their batches on the bus. The HUD names a side by
// its model in app/hud/side_labels.h.

#include <cstdint>
#include <optional>
#include <string>

#include "app/app_state.h"
#include "llm_link/picker.h"
#include "llm_link/picture.h"
#include "simulation/snapshot.h"

namespace vesk::app {

inline constexpr uint64_t LLM_OBSERVATION_EVERY_TICKS = 15;

// Starts a catalogue fetch when forced, when none exists or when the trimmed address changed;
// an empty address only sets the status "ВВЕДИ URL ПРОВАЙДЕРА".
void refresh_model_catalog(AppState& app, bool force);

// Every menu frame: runs the debounced refresh once its time has come and joins replaced
// fetches that have ended.
void llm_picker_tick(AppState& app, Instant now);

// Starts the commanders of a picker start, replacing (stopping and joining) the old records,
// and removes the view capture at `view_path` (with its camera file) that an earlier game or
// another program left. `log_dir` holds the side logs ("works/bench" in a game).
void start_llm_commanders(AppState& app, const llm_link::StartOutcome& start, const std::string& log_dir = "works/bench",
                          const std::string& view_path = llm_link::LLM_VIEW_PATH);

// Whether this snapshot's tick is an observation cycle.
bool llm_observation_due(const AppState& app, uint64_t tick);

// Whether the next observation cycle takes a picture: every fourth cycle, counted from 1, while
// some side's model takes images.
bool llm_next_cycle_takes_picture(const AppState& app);

// The frame's step when an observation is due: on a picture cycle it reads the picture from
// `view_path` (the capture this game asked for on its previous picture cycle; none on its
// first), asks the bus for a capture of this frame's view to that file, then offers the
// observations.
void llm_frame_observations(AppState& app, const WorldSnapshot& snap,
                            const std::string& view_path = llm_link::LLM_VIEW_PATH);

// Offers each LLM side its observation of the snapshot when due; the picture (Base64 PNG of
// this cycle's own capture, if any) goes only to sides whose model takes images. A full
// channel keeps the newest observation.
void offer_llm_observations(AppState& app, const WorldSnapshot& snap, const std::optional<std::string>& picture);

// Takes every waiting batch of each LLM side, makes it the side's own and pushes it; returns
// the number of batches taken (empty ones included).
size_t drain_llm_batches(AppState& app, const WorldSnapshot& snap);

// Ends the game's commanders: stops their transfers and joins their threads.
void stop_llm_sides(AppState& app);

}  // namespace vesk::app
