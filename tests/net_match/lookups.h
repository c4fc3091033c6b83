#pragma once
// Name lookups run on threads nobody joins ("vesknet-dns"). A test that looked names up waits
// for them to end, so that none outlives it into a later test's count of threads.

#include <dirent.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace vesk::net_match::testing {

inline bool lookup_running() {
    bool found = false;
    if (DIR* d = ::opendir("/proc/self/task")) {
        while (const dirent* e = ::readdir(d)) {
            if (e->d_name[0] == '.') continue;
            std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
            std::string name;
            std::getline(comm, name);
            found = found || name == "vesknet-dns";
        }
        ::closedir(d);
    }
    return found;
}

// True once no lookup thread is left (waits at most 20 s).
inline bool lookups_ended() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (lookup_running() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return !lookup_running();
}

}  // namespace vesk::net_match::testing
