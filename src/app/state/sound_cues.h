#pragma once
// The frame's sound cues: what the snapshot and the camera make heard (wind, the hopper
// engine, lasers, workshop gates and ports, walking robots, construction work). The audio
// system decides how each cue sounds; this step only turns the snapshot into its inputs.

#include <optional>
#include <vector>

#include "audio/cues.h"
#include "simulation/snapshot.h"

namespace vesk::app {

// Kept across frames and across games: a new world's first frame compares with the last
// one's (a lower pair count plays nothing, stale building entries count as new). The input
// arrays are reused, so a frame allocates nothing once they have grown.
struct SoundCueState {
    audio::LaserCueState lasers;       // the firing pairs seen last frame
    audio::BuildingCueState buildings;  // per building index, and each side's tessarin count
    std::vector<audio::Beam> beams;
    std::vector<audio::BuildingCueInput> building_inputs;
    std::vector<audio::UnitCueInput> unit_inputs;
};

// What the frame knows beside the snapshot.
struct CueView {
    DVec3 focus{0.0, 0.0, 1.0};
    double distance = 0.0;  // camera height over its focus
    bool cockpit_open = false;
};

// The throttle the engine follows: the first side-0 hopper in manual flight, while the
// cockpit is open; none otherwise.
std::optional<float> piloted_throttle(const WorldSnapshot& snap, bool cockpit_open);

// One playing frame's cues, after the audio system's own update: one pass over the buildings,
// one over the units.
void play_sound_cues(audio::AudioSystem& audio, SoundCueState& state, const WorldSnapshot& snap, const CueView& view);

}  // namespace vesk::app
