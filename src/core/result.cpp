/*
 * Builds and prints error chains as flat lists, outermost message first, and ends the process on a
 * broken assertion.
 */
#include "core/result.h"

#include <cstdio>
#include <cstdlib>

namespace vesk {

std::string Error::to_string() const {
    std::string out = message;
    for (const auto& c : causes) {
        out += ": ";
        out += c;
    }
    return out;
}

Error Error::context(std::string outer) const {
    Error e{std::move(outer), {}};
    e.causes.reserve(causes.size() + 1);
    // Wrapping "open" (cause "denied") in "load" gives causes open, denied, printed as "load:
    // open: denied".
    e.causes.push_back(message);
    e.causes.insert(e.causes.end(), causes.begin(), causes.end());
    return e;
}

void abort_with(const char* file, int line, const std::string& message) {
    std::fprintf(stderr, "fatal: %s (%s:%d)\n", message.c_str(), file, line);
    std::fflush(stderr);
    std::abort();
}

}  // namespace vesk
