#pragma once
// Unit status codes: the u8 of the unit column `ustatus` that picks the label shown
// above a unit. 0 shows nothing; 1 to 29 index the label table. The step clears every code early
// in each step, its phases set the code of the step, and units still at 0 at the end get a
// default code.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vesk {

struct UnitColumns;

namespace status {

inline constexpr uint8_t NONE = 0;
inline constexpr uint8_t PLANNING_ROUTE = 1;
inline constexpr uint8_t WAIT_REGOLITH = 2;
inline constexpr uint8_t WORKSHOP_FULL = 3;
inline constexpr uint8_t STORE_FULL = 4;
inline constexpr uint8_t TO_SITE = 5;
inline constexpr uint8_t BUILDING = 6;
inline constexpr uint8_t TO_DEPOSIT = 7;
inline constexpr uint8_t DIGGING = 8;
inline constexpr uint8_t TO_STORE = 9;
inline constexpr uint8_t CARRY_REGOLITH = 10;
inline constexpr uint8_t CARRY_METAL = 11;
inline constexpr uint8_t TO_PICKUP = 12;
inline constexpr uint8_t GIVING_WAY = 13;
inline constexpr uint8_t SCOUTING = 14;
inline constexpr uint8_t PATH_BLOCKED = 15;
inline constexpr uint8_t QUEUE_LOAD = 16;
inline constexpr uint8_t QUEUE_UNLOAD = 17;
inline constexpr uint8_t LOADING = 18;
inline constexpr uint8_t UNLOADING = 19;
inline constexpr uint8_t AWAITING_ORDERS = 20;
inline constexpr uint8_t ON_ORDER = 21;
inline constexpr uint8_t ATTACKING = 22;
inline constexpr uint8_t DIRECT_CONTROL = 23;
inline constexpr uint8_t GUARDING = 24;
inline constexpr uint8_t TOWING = 25;
inline constexpr uint8_t CARRY_FUEL = 26;
inline constexpr uint8_t WAIT_FUEL = 27;
inline constexpr uint8_t UNJAMMING = 28;
inline constexpr uint8_t RESERVE = 29;

inline constexpr size_t LABEL_COUNT = 29;

// The label table: code c shows row c − 1.
extern const std::array<std::string_view, LABEL_COUNT> LABELS;

// The text of a code; empty for 0 and for codes above 29.
std::string_view label(uint8_t code);

// Codes that count as stationary work for the busy test of unit movement.
bool is_stationary_work(uint8_t code);

// The code a live unit without one gets at the end of the step: direct control, attack,
// towing, move order, guard, reserve (workshop shift without a load), else awaiting orders.
uint8_t default_code(const UnitColumns& units, size_t i);

}  // namespace status
}  // namespace vesk
