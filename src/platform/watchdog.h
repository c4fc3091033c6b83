#pragma once
// Safety net for unattended runs: ends the whole process after VESK_EXIT_AFTER seconds.

#include <cstdint>

namespace vesk::platform {

// Thread body: sleeps `seconds`, writes the WATCHDOG_EXIT line to standard error and ends the
// process with exit code 2.
[[noreturn]] void watchdog(uint64_t seconds);

// Starts the detached "watchdog" thread; false when the thread could not be started.
bool start_watchdog(uint64_t seconds);

}  // namespace vesk::platform
