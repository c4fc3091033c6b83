/*
 * Runs a caller's body on a new thread through an injected start, turning a std::system_error from
 * it into a fatal stop that names the thread.
 */
#include "core/thread_start.h"

#include <system_error>

#include <fmt/format.h>

#include "core/result.h"

namespace vesk {

std::thread start_thread(std::move_only_function<void()> body) { return std::thread(std::move(body)); }

std::thread start_needed_thread(const ThreadStart& start, std::string_view label, std::move_only_function<void()> body) {
    try {
        return start(std::move(body));
    } catch (const std::system_error& e) {
        abort_with(__FILE__, __LINE__, fmt::format("поток {}: {}", label, e.what()));
    }
}

}  // namespace vesk
