#pragma once
// The executor's refusal record, its texts and the reach limits it checks (a header of their
// own: the application's state keeps refusals without the executor's routing).

#include <cstdint>
#include <string_view>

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

}  // namespace vesk
