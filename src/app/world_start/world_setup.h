#pragma once
// The parts of world start that act on the new world alone: the search for a usable start
// site, the legacy height maps, and the opponent of side 1.

#include <cstdint>
#include <functional>
#include <optional>

#include "geo/sphere.h"
#include "simulation/simulation.h"
#include "terrain/terrain.h"

namespace vesk {
enum class GameMode : uint8_t;
}

namespace vesk::app {

inline constexpr double START_SITE_RADIUS_M = 30.0;
inline constexpr double MAX_START_SLOPE = 0.7002075382097097;  // tan 35°
inline constexpr double START_RING_STEP_M = 80.0;
inline constexpr int START_RINGS = 20;
inline constexpr int START_RING_POINTS = 12;

// A start the site probe calls usable: relief within 1.5 × tolerance, slope up to tan 35°.
bool usable_start(const DVec3& dir, const Terrain& terrain);

// The candidate j of ring k around the start: 80·k m at angle (0.5·k + j)·2π/12 from east.
DVec3 ring_point(const DVec3& start, int k, int j);

struct StartShift {
    DVec3 site;
    double metres = 0.0;
};
// The first usable ring point when the start itself is not usable; none when the start is
// usable or no ring point is.
std::optional<StartShift> shifted_start(const DVec3& start, const Terrain& terrain);
// The same search with any usability test.
std::optional<StartShift> shifted_start(const DVec3& start, const std::function<bool(const DVec3&)>& usable);

// Heights of the legacy height image: h = 0.47302967·v − 9000 m per 16-bit sample.
float legacy_height(uint16_t sample);

// The legacy height maps: "vesk_dem.png" (16-bit grey), else "vesk_mola.png" (colour-coded);
// none when neither is there and decodes.
std::optional<Terrain> legacy_terrain(const DVec3& start, uint64_t seed, const TerrainParams& relief);

struct EnemySetup {
    std::optional<DVec3> enemy_base;
    bool ai_vs_ai_observer = false;
};
// Side 1's start: nothing for the tests that want no opponent, the scripted base for the
// perf, march and laser scenes, else the fair AI commander (or, for an LLM opponent, a second
// side without one); an AI-against-AI start gives side 0 a commander as well.
EnemySetup set_up_enemy(Simulation& world, const DVec3& focus, GameMode mode);

}  // namespace vesk::app
