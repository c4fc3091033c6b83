#pragma once
// ISRUTEST: the propellant chain of the seeded colony must run by itself: feedstock at the
// Sabatier reactor and the fuel plant, methalox in the plant's tank, a tanker trip and fuel at
// the pad. ISRUWATCH turns it into status lines only; ISRUSOAK keeps it running after success
// with a picture of the plant every half hour of game time.

#include <string>

#include "demo_gates/gate_port.h"
#include "demo_gates/gate_records.h"
#include "simulation/snapshot.h"

namespace vesk::demo_gates {

inline constexpr uint64_t ISRU_CHAIN_WAIT_TICKS = 45000;
inline constexpr uint64_t ISRU_SOAK_EVERY_TICKS = 54000;
inline constexpr const char* ISRU_SOAK_DIR = "works/screenshots/soak5h";

// The two switches read anew in every frame of the gate.
struct IsruModes {
    bool watch = false;
    bool soak = false;
    static IsruModes from_env();
};

// "soak_030min.png" at tick 54,000: the minute of game time, at least three digits.
std::string isru_soak_name(uint64_t tick);

void isru_step(IsruGate& g, GatePort& port, const WorldSnapshot& snap, IsruModes modes);

}  // namespace vesk::demo_gates
