/*
 * Runs the command ports once per frame: states are offered to the open ports, and the commands
 * read back go onto the bus. In the menu commands pass straight through; in a game
 * translate_port_commands first sets the acting side and fills in the unit selection kept in the
 * slot. The caller holds the slots and the tick of the last offered state between frames.
 */
#include "connector/port_exchange.h"

#include <algorithm>

#include "core/log.h"

namespace vesk::connector {
namespace {

log::Target& port_exchange_logger() { return log::target("vesk::connector"); }

// Folds every non-zero faction to 1, so the result can index a two-element array or be shifted
// into a side mask.
uint8_t port_exchange_side_of(uint8_t faction) { return faction != 0 ? 1 : 0; }

// Keeps the order of the ids and drops those past the faction column or of the other side; without
// a snapshot the result is empty.
std::vector<uint32_t> own_units(const std::vector<uint32_t>& ids, const WorldSnapshot* snap, uint8_t side) {
    std::vector<uint32_t> kept;
    if (!snap) return kept;
    for (const uint32_t id : ids)
        if (id < snap->faction.size() && port_exchange_side_of(snap->faction[id]) == side) kept.push_back(id);
    return kept;
}

// Bit n is set when a slot other than the excepted one has side n: with slots for sides 0 and 1
// and except 0, the mask is 2.
uint8_t sides_of_ports(const std::vector<PortSlot>& slots, size_t except) {
    uint8_t mask = 0;
    for (size_t i = 0; i < slots.size(); ++i)
        if (i != except) mask |= static_cast<uint8_t>(1u << port_exchange_side_of(slots[i].side));
    return mask;
}

}  // namespace

uint8_t acting_side(const PortSlot& slot, const PortGame& game) { return game.match_side.value_or(slot.side); }

std::vector<BusRecord> translate_port_commands(PortSlot& slot, std::vector<Command> commands, const PortGame& game,
                                               uint8_t sides_of_other_ports) {
    const uint8_t f = acting_side(slot, game);
    // The origin follows the link side even when a network match makes the port act for another
    // one.
    const CommandOrigin origin = CommandOrigin::remote(static_cast<uint32_t>(slot.side) + 1);
    const uint8_t taken = static_cast<uint8_t>(sides_of_other_ports | game.other_commanders);
    std::vector<BusRecord> out;
    auto push = [&](Command c) { out.push_back({std::move(c), origin}); };
    for (auto& c : commands) {
        if (auto* sel = std::get_if<cmd::Select>(&c)) {
            // A selection stays in the slot and is not sent; it serves later orders, also in later
            // frames, until the next Select replaces it.
            slot.selected_ids = std::move(sel->ids);
        } else if (auto* mv = std::get_if<cmd::Move>(&c)) {
            push(cmd::MatchOrder{f, slot.selected_ids, mv->target});
        } else if (auto* q = std::get_if<cmd::QueueTessarin>(&c)) {
            q->faction = f;
            push(std::move(*q));
        } else if (auto* g = std::get_if<cmd::Gather>(&c)) {
            push(cmd::Gather{f, slot.selected_ids, g->deposit});
        } else if (auto* d = std::get_if<cmd::DemolishAt>(&c)) {
            push(cmd::DemolishAt{f, d->normal});
        } else if (auto* hb = std::get_if<cmd::HopperBoard>(&c)) {
            // The selection goes out just ahead of the boarding order, whose own id list stays
            // empty, and holds only units of the acting side.
            push(cmd::Select{own_units(slot.selected_ids, game.snapshot, f), false});
            push(cmd::HopperBoard{f, hb->pad_idx, {}});
        } else if (auto* hl = std::get_if<cmd::HopperLaunch>(&c)) {
            push(cmd::HopperLaunch{f, hl->target});
        } else if (std::holds_alternative<cmd::HopperUnload>(c)) {
            push(cmd::HopperUnload{f});
        } else if (auto* b = std::get_if<cmd::BuildAt>(&c)) {
            b->faction = f;
            push(std::move(*b));
        } else if (auto* st = std::get_if<cmd::FactionStance>(&c)) {
            // The faction the module named is kept here, not overwritten. With f 0 and named 1,
            // the stance is dropped when taken has bit 1 set (value 2) and passes when that bit is
            // clear.
            const uint8_t named = port_exchange_side_of(st->faction);
            if (named == f || !(taken & (1u << named)))
                push(std::move(*st));
            else
                port_exchange_logger().warn("CONNECT/1: stance для стороны {} отброшен — ею играет другой командир", named);
        } else if (std::holds_alternative<cmd::UiPress>(c)) {
            push(std::move(c));
        }
    }
    return out;
}

void ports_menu_frame(std::vector<PortSlot>& slots, uint64_t& port_state_tick, BusQueue& bus) {
    // Without this, a game starting again at a low tick would get no state until it was 15 ticks
    // past the old game's last one.
    port_state_tick = 0;
    for (auto& slot : slots) {
        if (!slot.port) continue;
        slot.port->send_state(empty_state(slot.side));
        const CommandOrigin origin = CommandOrigin::remote(static_cast<uint32_t>(slot.side) + 1);
        for (auto& c : slot.port->drain_commands()) bus.push(std::move(c), origin);
    }
}

void ports_game_frame(std::vector<PortSlot>& slots, uint64_t& port_state_tick, const PortGame& game, BusQueue& bus) {
    // Counted from the tick last offered, not on multiples of 15: a state at tick 47 puts the next
    // at 62 or later.
    if (game.snapshot && game.snapshot->tick >= port_state_tick + PORT_STATE_INTERVAL_TICKS) {
        port_state_tick = game.snapshot->tick;
        for (auto& slot : slots) {
            if (!slot.port) continue;
            const uint8_t f = acting_side(slot, game);
            PortView view{f, game.match_flag, game.camera_focus, game.camera_distance, game.last_refusal[port_exchange_side_of(f)]};
            slot.port->send_state(build_port_state(*game.snapshot, view));
        }
    }
    for (size_t i = 0; i < slots.size(); ++i) {
        auto& slot = slots[i];
        if (!slot.port) continue;
        for (auto& r : translate_port_commands(slot, slot.port->drain_commands(), game, sides_of_ports(slots, i)))
            bus.push(std::move(r.command), r.origin);
    }
}

std::array<bool, 2> sides_played_by_modules(const std::vector<PortSlot>& slots, bool network_match) {
    std::array<bool, 2> played{};
    if (network_match) return played;
    for (const auto& slot : slots)
        if (slot.port && slot.port->module_connected()) played[port_exchange_side_of(slot.side)] = true;
    return played;
}

std::vector<PortSlot> open_ports(const std::optional<std::string>& connect, const std::optional<std::string>& connect2) {
    std::vector<PortSlot> slots;
    const std::optional<std::string>* values[2] = {&connect, &connect2};
    for (uint8_t side = 0; side < 2; ++side) {
        // An unset value opens no port, so a slot's position is not its side: with only connect2
        // set, slots[0] has side 1.
        if (!*values[side]) continue;
        const std::string address = "127.0.0.1:" + **values[side];
        auto port = CommandPort::listen(address);
        // The listen lines are the program's own (target "vesk"), not the port thread's.
        if (!port) {
            log::target("vesk").warn("CONNECT/1: не удалось слушать {}: {}", address, port.error().to_string());
            continue;
        }
        log::target("vesk").info("CONNECT/1: слушаю командира стороны {} на {}", side, address);
        // Port 0 leaves the choice to the system; the address above does not show it.
        if (std::to_string((*port)->port()) != **values[side])
            port_exchange_logger().info("CONNECT/1: порт {} стороны {} — взят свободный порт {}", **values[side], side, (*port)->port());
        slots.push_back({std::move(*port), side, {}});
    }
    return slots;
}

}  // namespace vesk::connector
