#pragma once
// Wall-time bounds of the gates' waits: a wait that frame time alone would never end (a
// picture that is never written, a game that never starts) ends the gate through its
// failure path instead of hanging the run until the watchdog.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vesk::demo_gates {

using WallClock = std::chrono::steady_clock;

inline constexpr std::chrono::seconds PICTURE_WAIT{60};
inline constexpr std::chrono::seconds STEP_WAIT{600};

// "кадр не записан за 60 с: {path}"
std::string picture_missing_message(std::string_view path);
// "шаг {step} ждёт дольше 600 с"
std::string step_wait_message(uint32_t step);

// One wait measured in wall time: started by the first look, cleared when the wait ends.
struct WallWait {
    std::optional<WallClock::time_point> since;

    // True once the wait has lasted longer than the limit.
    bool over(WallClock::time_point now, std::chrono::seconds limit) {
        if (!since) since = now;
        return now - *since > limit;
    }
    void clear() { since.reset(); }
};

}  // namespace vesk::demo_gates
