#include "platform/watchdog.h"

#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "core/run_report.h"

namespace vesk::platform {

void watchdog(uint64_t seconds) {
    // Sleep in whole seconds so that huge values never overflow the clock's duration.
    for (uint64_t left = seconds; left > 0; --left) std::this_thread::sleep_for(std::chrono::seconds(1));
    run_report::print_once();
    std::string line = fmt::format("WATCHDOG_EXIT: VESK_EXIT_AFTER={} с истёк — самозавершение\n", seconds);
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    // Whatever the other threads hold, the process ends here: no destructors, no atexit.
    std::_Exit(2);
}

bool start_watchdog(uint64_t seconds) {
    try {
        std::thread t([seconds] {
            pthread_setname_np(pthread_self(), "watchdog");
            watchdog(seconds);
        });
        t.detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

}  // namespace vesk::platform
