#pragma once
// The frame's audio cues: which world events play which sound, and how loud, given the
// camera. The frame extracts plain inputs from its snapshot and calls these once per playing
// frame, in the order they are declared here.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "geo/sphere.h"

namespace vesk::audio {

struct AudioSystem;

// Where the listener is: the camera focus (unit direction) and the camera altitude in metres.
struct Listener {
    DVec3 focus;
    double altitude_m;
};

// 1 near the ground, fading above 70 m; 0 at 600 m or more and at 0 m or below.
float altitude_factor(double altitude_m);
// 1 up to 150 m from the focus, 0 from 700 m, linear in between.
float distance_factor(double distance_m);
// altitude_factor · distance_factor: the gain of a cue source at that ground distance.
float cue_gain(const Listener& listener, double distance_m);

// Step 1: advances the audio system and points the wind at its volume setting.
void cue_frame_start(AudioSystem& audio, float dt);

// Step 2: the engine loop follows the throttle of side 0's hopper in manual flight while the
// cockpit view is active (none otherwise).
void cue_hopper_engine(AudioSystem& audio, std::optional<float> piloted_throttle);

// Step 3: a laser shot whenever the number of beams grows.
struct LaserCueState {
    std::size_t beam_count = 0;
};
struct Beam {
    DVec3 attacker;
    DVec3 target;
};
void cue_lasers(AudioSystem& audio, LaserCueState& state, std::span<const Beam> beams,
                const Listener& listener);

// Step 4: workshop sounds when a building's activity flags rise.
struct BuildingCueInput {
    bool workshop_kind;  // MainBase, Extractor, Fabricator, TessFactory or Warehouse
    bool unit_factory;   // TessFactory
    DVec3 position;
    std::uint8_t side;
    // gate opening, gate opening (second source), metal loaded, regolith unloaded
    std::array<bool, 4> flags;
};
struct BuildingCueState {
    struct Entry {
        bool tracked = false;
        DVec3 position{0.0};
        std::uint8_t side = 0;
        std::array<bool, 4> flags{};
    };
    std::vector<Entry> entries;  // by snapshot building index
    std::array<std::uint32_t, 2> units_built{};
};
void cue_buildings(AudioSystem& audio, BuildingCueState& state,
                   std::span<const BuildingCueInput> buildings,
                   std::array<std::uint32_t, 2> units_built, const Listener& listener);

// Steps 5 and 6: footsteps, the motor and crowd loops, construction ticks. Only live units.
struct UnitCueInput {
    DVec3 position;
    bool walking;   // movement value above 0.5
    bool building;  // construction-work flag
};
void cue_units(AudioSystem& audio, std::span<const UnitCueInput> units, const Listener& listener);

}  // namespace vesk::audio
