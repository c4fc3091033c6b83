#pragma once
// What a command port tells its module about the world: one side's view, built by the game
// and written as one CONNECT/1 state line.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "geo/sphere.h"
#include "world/records.h"

namespace vesk::connector {

struct PortUnit {
    DVec3 normal{0.0, 1.0, 0.0};
    uint32_t id = 0;  // index in the world's unit columns
    uint8_t faction = 0;
    uint8_t status = 0;  // ustatus code, 0 for none
};

struct PortBuilding {
    BuildingKind kind = BuildingKind::MainBase;
    DVec3 normal{0.0, 1.0, 0.0};
    uint8_t done = 0;  // 1 once operational
    uint8_t faction = 0;
};

struct PortDeposit {
    DepositKind kind = DepositKind::Regolith;
    uint64_t index = 0;  // in the world's deposit list
    DVec3 normal{0.0, 1.0, 0.0};
    float amount = 0.0f;
};

struct PortHopper {
    std::optional<uint64_t> pad;  // snapshot building index of the pad it stands on
    DVec3 normal{0.0, 1.0, 0.0};
    double alt_m = 0.0;
    float fuel_kg = 0.0f;
    float refuel_kg_s = 0.0f;
    uint32_t passengers = 0;
    float eta_s = 0.0f;
    uint8_t faction = 0;
    uint8_t state = 0;  // HopperState code
};

struct ConnectorState {
    std::vector<PortUnit> units;
    std::vector<PortBuilding> buildings;
    std::vector<PortDeposit> deposits;
    std::vector<PortHopper> hoppers;
    std::optional<std::pair<uint64_t, std::string>> deny;
    uint64_t tick = 0;
    float resources[3] = {0.0f, 0.0f, 0.0f};  // energy, metal, regolith
    float factory_metal = 0.0f;
    uint32_t spawn_queue = 0;
    uint8_t my_faction = 0;
};

// The state a port offers while no game runs.
ConnectorState empty_state(uint8_t side);

}  // namespace vesk::connector
