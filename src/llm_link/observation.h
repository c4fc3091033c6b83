#pragma once
// What a language-model commander is shown of the world, and its one-line JSON text. The keys,
// their order and their number formats are what the system prompt explains to the model.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "geo/sphere.h"

namespace vesk::llm_link {

struct ObsUnit {
    DVec3 dir{0.0, 0.0, 1.0};
    uint32_t id = 0;
    uint8_t faction = 0;
};

struct ObsBuilding {
    std::string kind;  // the BuildingKind name
    DVec3 dir{0.0, 0.0, 1.0};
    uint8_t done = 0;  // 1 operational, 0 under construction
    uint8_t faction = 0;
};

struct ObsDeposit {
    std::string label;  // the kind's Russian name
    uint64_t index = 0;
    DVec3 dir{0.0, 0.0, 1.0};
    float amount = 0.0f;
};

struct ObsHopper {
    std::optional<uint64_t> pad_idx;
    DVec3 dir{0.0, 0.0, 1.0};
    double alt_m = 0.0;
    float fuel_kg = 0.0f;
    uint32_t passengers = 0;
    float eta_s = 0.0f;
    uint8_t faction = 0;
    uint8_t state = 0;  // 0 parked on a pad, 1 automatic flight, 2 landed off a pad, 3 piloted
};

struct LlmObservation {
    std::vector<ObsUnit> units;
    std::vector<ObsBuilding> buildings;
    std::vector<ObsDeposit> deposits;  // at most 8, nearest first
    std::vector<ObsHopper> hoppers;
    std::optional<std::pair<uint64_t, std::string>> deny;  // tick, reason
    uint64_t tick = 0;
    float energy = 0.0f;
    float metal = 0.0f;
    float regolith = 0.0f;
    float factory_metal = 0.0f;
    uint32_t queue = 0;
    uint8_t side = 0;
    std::optional<std::string> screenshot;  // Base64 PNG
};

// Ground distance below which own units may board a parked hopper.
inline constexpr double BOARD_RADIUS_M = 58.0;
inline constexpr size_t BOARDABLE_MAX = 10;

// The observation as one line of JSON text; the screenshot is not part of it.
std::string observation_json(const LlmObservation& obs);

}  // namespace vesk::llm_link
