#pragma once
// The save gate: a crew boards the colony's hopper, the hopper is launched, the game is saved
// into the tenth slot mid-flight through the in-game menu, loaded again, and the world and the
// flight must go on from the saved tick. One step per frame, through the port only.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "demo_gates/gate_port.h"
#include "demo_gates/gate_records.h"

namespace vesk::demo_gates {

// The slot the gate saves into and loads (the player's slot 10).
inline constexpr uint8_t SAVETEST_SLOT = 9;

// The save/load screen's mode (the save mode's name field holds the keyboard focus).
enum class SaveScreen : uint8_t { Load = 0, Save = 1, Closed = 2 };

struct SlotStamp {
    std::string name;
    uint64_t tick = 0;
};

// What the application shows the gate beside the bus: the screen, the slot's file and, while
// the gate waits for the written slot, its header.
struct SaveTestView {
    SaveScreen screen = SaveScreen::Closed;
    std::optional<std::string> slot_file;
    std::optional<SlotStamp> slot;
};

// (tick, alive_player + alive_enemy) of the state answer; none unless all three are unsigned.
std::optional<std::pair<uint64_t, uint64_t>> tick_alive_of(const Json& state);
std::optional<std::pair<uint64_t, uint64_t>> query_tick_alive(GatePort& port);
// Ends the run through the gate's failure writer with "повторный гейт колонии: {}".
void fail_colony_gate(GatePort& port, std::string_view message);
// Whether a hopper seen after the load continues the flight kept before the save.
bool continues_flight(const HopperProbe& saved, const HopperProbe& loaded);
// The hopper steps after the load, one per frame; true once the restored flight is proven.
bool check_restored_flight(SaveGate& g, GatePort& port);

// One frame of the gate; the frame has already run its clock (`elapsed`).
void save_test_step(SaveGate& g, GatePort& port, const SaveTestView& view);

}  // namespace vesk::demo_gates
