#pragma once
// Starting a thread. A component that starts threads takes a ThreadStart, so that a test can
// pass one that fails as the system does when its thread limit is reached (std::system_error).

#include <functional>
#include <string_view>
#include <thread>

namespace vesk {

using ThreadStart = std::function<std::thread(std::move_only_function<void()> body)>;

// The system's start: a new thread running `body`; throws std::system_error when none starts.
std::thread start_thread(std::move_only_function<void()> body);

// A thread the program cannot go on without: started, or the program stops with the fatal
// error "поток {label}: {the system's reason}" (no destructors run under other threads).
std::thread start_needed_thread(const ThreadStart& start, std::string_view label, std::move_only_function<void()> body);

}  // namespace vesk
