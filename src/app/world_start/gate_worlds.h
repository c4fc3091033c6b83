#pragma once
// World start's part for the gates: the full colonies seeded before tick 0, and the gate
// worlds ordered through the bus so that they reach the world the way a player's orders do.

#include <optional>
#include <string>
#include <vector>

#include "app/state/gate_sites.h"
#include "command/command.h"

namespace vesk {
struct AppState;
}

namespace vesk::app {

// Which gate world the switches ask for; none when the block does not run.
struct GateWorldFlags {
    bool full = false;        // the nine-building colony with its pad
    bool propellant = false;  // the propellant chain and its water
    bool pad_less = false;    // everything but the landing pad
    bool steep = false;       // the warehouse on the steepest site
    bool save_test = false;
};
std::optional<GateWorldFlags> gate_world_flags(bool fresh);

struct GateWorldOrders {
    std::vector<Command> commands;  // pushed with the Replay origin, in order
    GateWorldMemory memory;
    std::string log_line;
};
// The sites searched around the focus and the orders that build the gate world on them.
GateWorldOrders gate_world_orders(SiteContext& ctx, const DVec3& focus, const GateWorldFlags& f);

// Before tick 0: the full colonies of the hopper gates (network pair, model, pilot).
void seed_gate_colonies(AppState& s, Simulation& world, const DVec3& start, const DVec3& configured);
// After the world is installed: the gate world's orders queued on the bus.
void order_gate_world(AppState& s, bool fresh);

}  // namespace vesk::app
