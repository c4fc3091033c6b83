#pragma once
// Whether the seeded player colony really stands, is powered and (for the hopper gates) has a
// ready hopper on its pad, decided from one state answer. Pure functions.

#include <cstdint>
#include <string>
#include <variant>

#include "demo_gates/state_probes.h"

namespace vesk::demo_gates {

inline constexpr uint64_t COLONY_UNITS = 40;
inline constexpr double PAD_PLANT_MAX_M = 100.0;

// The colony is not complete yet: ask again in a later frame.
struct NotYet {};
struct Failed {
    std::string message;
};

struct FullColonyReport {
    HopperProbe hopper;
    uint64_t tick = 0;
    uint64_t alive_own = 0;
    uint64_t pad_idx = 0;
    Vec3 pad_normal{};
    Vec3 colony_centre{};
    float power_balance = 0.0f;
    float water = 0.0f;
};

struct PadColonyReport {
    uint64_t tick = 0;
    uint64_t alive_own = 0;
    Vec3 hq_normal{};
    Vec3 plant_normal{};
    float power_balance = 0.0f;
    float water = 0.0f;
    float metal = 0.0f;
    float regolith = 0.0f;
};

template <class Report>
using ColonyOutcome = std::variant<NotYet, Failed, Report>;

// The nine-building colony with its pad, a powered grid, water and a parked fuelled hopper.
ColonyOutcome<FullColonyReport> check_full_colony(const Json& state);
// The eight buildings before the landing pad exists.
ColonyOutcome<PadColonyReport> check_buildpad_colony(const Json& state);

}  // namespace vesk::demo_gates
