#pragma once
// Errors that come from the outside world (files, network, assets, a player's command)
// travel as Result<T>: a value or an Error with a message and a chain of causes.
// States that cannot occur abort through VESK_ASSERT instead.

#include <expected>
#include <string>
#include <utility>
#include <vector>

#include <fmt/core.h>

namespace vesk {

struct Error {
    std::string message;
    // Underlying causes, nearest first.
    std::vector<std::string> causes;

    // "message: cause: cause".
    std::string to_string() const;

    // Wraps this error under a new outer message; the old message becomes the first cause.
    Error context(std::string outer) const;
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) {
    return std::unexpected<Error>(Error{std::move(message), {}});
}

template <class... Args>
std::unexpected<Error> failf(fmt::format_string<Args...> f, Args&&... args) {
    return fail(fmt::format(f, std::forward<Args>(args)...));
}

// Adds an outer message to a failed result; a success passes through unchanged.
template <class T>
Result<T> with_context(Result<T> r, std::string outer) {
    if (!r) return std::unexpected<Error>(r.error().context(std::move(outer)));
    return r;
}

[[noreturn]] void abort_with(const char* file, int line, const std::string& message);

}  // namespace vesk

// Returns the error of a failed Result expression from the enclosing function.
#define VESK_TRY(expr)                                                  \
    do {                                                                \
        auto&& vesk_try_r_ = (expr);                                    \
        if (!vesk_try_r_) return std::unexpected(vesk_try_r_.error()); \
    } while (0)

// A state that cannot occur: log and abort.
#define VESK_ASSERT(cond, msg)                                         \
    do {                                                               \
        if (!(cond)) ::vesk::abort_with(__FILE__, __LINE__, (msg));    \
    } while (0)
