#pragma once
// A thread start that fails as the system's does at its thread limit (std::system_error) on
// the attempts that `fails` picks (counted from 1); the others start the thread.

#include <functional>
#include <memory>
#include <system_error>

#include "core/thread_start.h"

namespace vesk::thread_faults {

inline ThreadStart failing_start(std::function<bool(int attempt)> fails) {
    auto attempts = std::make_shared<int>(0);
    return [attempts, fails = std::move(fails)](std::move_only_function<void()> body) {
        if (fails(++*attempts)) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        return start_thread(std::move(body));
    };
}

// Fails from attempt `first` on.
inline ThreadStart failing_from(int first) {
    return failing_start([first](int attempt) { return attempt >= first; });
}

}  // namespace vesk::thread_faults
