#pragma once
// The configuration a new world is built from: fixed defaults, then the VESK_* switches and
// the command line. Read afresh at every world start.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "geo/sphere.h"
#include "terrain/terrain.h"

namespace vesk::app {

// Longitude 19.973°, latitude 15.007°.
inline constexpr DVec3 DEFAULT_START{0.3299265994965099, 0.25894239172604866, 0.907798037402518};
inline constexpr uint64_t DEFAULT_SEED = 42;
inline constexpr uint64_t MAX_PER_SIDE = 20'000;
inline constexpr uint64_t BENCH_PER_SIDE = 1000;

struct WorldConfig {
    uint64_t seed = DEFAULT_SEED;
    DVec3 focus = DEFAULT_START;
    uint64_t per_side = 0;
    TerrainParams relief{};
    bool pack_backend = false;
};

// Decimal u64: digits with one optional leading "+", nothing else, no overflow.
std::optional<uint64_t> parse_u64(std::string_view text);
// A decimal float that is finite: infinities and NaN count as not parsing.
std::optional<double> parse_finite(std::string_view text);
// "lon,lat" in degrees, each side trimmed; the unit direction, or none.
std::optional<DVec3> parse_focus(std::string_view text);
// The longitude offset of a height map for a longitude in degrees, in [0, 1).
double lon_offset_for(double degrees);
// The seed from a clock reading in nanoseconds since the epoch (a splitmix finish).
uint64_t clock_seed(uint64_t nanos);
// Nanoseconds since the epoch now, or 0x12345678 when the clock stands before it.
uint64_t clock_nanos();

// Overrides the fields from the VESK_* switches; `args` are the command-line arguments.
void world_env_config(WorldConfig& config, std::span<const std::string> args);

}  // namespace vesk::app
