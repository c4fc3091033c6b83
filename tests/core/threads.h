#pragma once
// The process's threads as the kernel lists them. A joined thread can stay listed for a moment
// after the join returns (the joiner is woken before the task is taken away), and one from an
// earlier test can still be on its way out: a test compares against the threads listed before
// it started and waits for the list it expects rather than reading it once.

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <string_view>

namespace vesk::threads {

// Thread id -> the name the thread gave itself.
using List = std::map<std::string, std::string>;

inline List listed() {
    List found;
    if (DIR* d = ::opendir("/proc/self/task")) {
        while (const dirent* e = ::readdir(d)) {
            if (e->d_name[0] == '.') continue;
            std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
            std::getline(comm, found[e->d_name]);
        }
        ::closedir(d);
    }
    return found;
}

// The threads listed now and not in `before`.
inline List since(const List& before) {
    List now = listed();
    std::erase_if(now, [&](const auto& t) { return before.contains(t.first); });
    return now;
}

inline size_t named(const List& list, std::string_view name) {
    return static_cast<size_t>(std::ranges::count_if(list, [&](const auto& t) { return t.second == name; }));
}

}  // namespace vesk::threads
