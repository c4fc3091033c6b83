#pragma once
// Name lookups run on threads nobody joins ("vesknet-dns"). A test that looked names up waits
// for them to end, so that none outlives it into a later test's count of threads.

#include <chrono>
#include <thread>

#include "core/threads.h"

namespace vesk::net_match::testing {

inline bool lookup_running() {
    return threads::named(threads::listed(), "vesknet-dns") > 0;
}

// True once no lookup thread is left (waits at most 20 s).
inline bool lookups_ended() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (lookup_running() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return !lookup_running();
}

}  // namespace vesk::net_match::testing
