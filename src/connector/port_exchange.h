#pragma once
// The frame's side of the command ports: offering states and turning a module's commands
// into bus records. A port acts and reports for F, the match's own side in a network match,
// else its link side, so a joiner's port never sees itself as side 0.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bus/bus_queue.h"
#include "connector/command_port.h"
#include "connector/port_state.h"
#include "core/smart_ptr.h"

namespace vesk::connector {

inline constexpr uint64_t PORT_STATE_INTERVAL_TICKS = 15;

struct PortSlot {
    std::unique_ptr<CommandPort> port;
    uint8_t side = 0;  // 0 for VESK_CONNECT, 1 for VESK_CONNECT2
    std::vector<uint32_t> selected_ids;
};

// What the game frame knows that the translation needs.
struct PortGame {
    const WorldSnapshot* snapshot = nullptr;
    std::optional<uint8_t> match_side;  // own side while a network match exists
    bool match_flag = false;
    DVec3 camera_focus{0.0, 1.0, 0.0};
    double camera_distance = 0.0;
    // Per side: the executor's newest refusal.
    std::array<std::optional<std::pair<uint64_t, std::string>>, 2> last_refusal;
    // Sides played by another outside commander than the port at hand (bit per side), besides
    // the ports themselves (the model commanders add theirs).
    uint8_t other_commanders = 0;
};

// The side a slot acts for.
uint8_t acting_side(const PortSlot& slot, const PortGame& game);

// One slot's commands in a running game, as bus records with origin Remote{side + 1}.
std::vector<BusRecord> translate_port_commands(PortSlot& slot, std::vector<Command> commands, const PortGame& game,
                                               uint8_t sides_of_other_ports);

// Menu frame: every slot gets the waiting state (tick 0) and its commands go onto the bus
// unchanged. Resets the state tick.
void ports_menu_frame(std::vector<PortSlot>& slots, uint64_t& port_state_tick, BusQueue& bus);

// Game frame: every 15 ticks a state per slot, every frame the commands translated.
void ports_game_frame(std::vector<PortSlot>& slots, uint64_t& port_state_tick, const PortGame& game, BusQueue& bus);

// Per side: a module is connected on a port of that side in a local game (never in a network
// match, where a port acts for the player's own side). The side's built-in AI stands aside
// meanwhile, so that the module alone commands it.
std::array<bool, 2> sides_played_by_modules(const std::vector<PortSlot>& slots, bool network_match);

// Opens the ports of VESK_CONNECT (side 0) and VESK_CONNECT2 (side 1) on 127.0.0.1; a port
// that cannot listen is warned about and left out. Port 0 binds any free port and logs it.
std::vector<PortSlot> open_ports(const std::optional<std::string>& connect, const std::optional<std::string>& connect2);

}  // namespace vesk::connector
