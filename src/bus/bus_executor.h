#pragma once
// The executor's refusal record and its texts. AppState::bus_exec (app/interface/bus_exec.cpp) is the one
// place where queued commands take effect: world commands go to the simulation as timed
// commands for two ticks after the newest snapshot, application commands act at once.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "bus/bus_queue.h"

namespace vesk {

// A commander's refused DemolishAt or BuildAt, reported back to its command port.
struct BusRefusal {
    uint64_t tick = 0;  // of the snapshot taken for the check; 0 without a world
    std::string_view text;
};

namespace bus_text {
inline constexpr std::string_view NO_OWN_BUILDING = "НЕТ СВОЕГО ЗДАНИЯ В 30 М";
inline constexpr std::string_view BEYOND_COLONY = "ДАЛЬШЕ 500 М ОТ КОЛОНИИ";
inline constexpr std::string_view SHORT_OF_RESOURCES = "НЕ ХВАТАЕТ РЕСУРСОВ";
// A command that needs the world while none exists (outside a game).
inline constexpr std::string_view NO_WORLD = "НЕТ МИРА";
}  // namespace bus_text

namespace bus_exec_limits {
// Chords of 30 m and 500 m on the planet.
inline constexpr double DEMOLISH_CHORD = 8.850862959138516e-6;
inline constexpr double COLONY_REACH_CHORD = 1.475143826523086e-4;
inline constexpr double MIN_ALTITUDE_M = 15.0;
inline constexpr double MAX_ALTITUDE_M = 8'000'000.0;
}  // namespace bus_exec_limits

// Routes taken records in order: world records become timed commands for `tick` (or, with no
// world, a refusal warn line), every other record goes to `application` at once, between them.
std::vector<TimedCommand> route_records(std::vector<BusRecord> records, uint64_t tick, bool world,
                                        const std::function<void(const Command&, const CommandOrigin&)>& application);

}  // namespace vesk
