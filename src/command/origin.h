#pragma once
// Where a command came from. Kept with every command from the push to its application, so that
// executors can tell a player's order from a commander's and decide which side it may act for.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vesk {

struct CommandOrigin {
    enum class Kind : uint8_t {
        Pc = 0,   // mouse or keyboard of the desktop player
        Mobile,   // touch input
        Ai,       // a built-in AI commander; the value is its side
        Remote,   // a commander outside the process; the value numbers the peer
        Replay,   // the automatic spectator camera
        System,   // the program itself: tests, demos, world start, derived commands
    };

    Kind kind = Kind::System;
    uint32_t value = 0;  // Ai: id (the side); Remote: peer; 0 for the others

    static constexpr CommandOrigin pc() { return {Kind::Pc, 0}; }
    static constexpr CommandOrigin mobile() { return {Kind::Mobile, 0}; }
    static constexpr CommandOrigin ai(uint32_t id) { return {Kind::Ai, id}; }
    static constexpr CommandOrigin remote(uint32_t peer) { return {Kind::Remote, peer}; }
    static constexpr CommandOrigin replay() { return {Kind::Replay, 0}; }
    static constexpr CommandOrigin system() { return {Kind::System, 0}; }

    // The side of an Ai origin, none for the others.
    constexpr std::optional<uint32_t> ai_id() const {
        return kind == Kind::Ai ? std::optional<uint32_t>{value} : std::nullopt;
    }
    // The peer of a Remote origin, none for the others.
    constexpr std::optional<uint32_t> remote_peer() const {
        return kind == Kind::Remote ? std::optional<uint32_t>{value} : std::nullopt;
    }

    // The value only counts for the two kinds that carry one.
    friend constexpr bool operator==(const CommandOrigin& a, const CommandOrigin& b) {
        return a.kind == b.kind && ((a.kind != Kind::Ai && a.kind != Kind::Remote) || a.value == b.value);
    }
};

std::string_view debug_name(CommandOrigin::Kind k);

// Log form: "Pc", "Mobile", "Ai { id: 1 }", "Remote { peer: 101 }", "Replay", "System".
std::string debug_text(const CommandOrigin& o);

}  // namespace vesk
