#pragma once
// One HTTP or HTTPS GET with a body cap, for importing a save from a link.

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "core/result.h"

namespace vesk::savegame {

struct FetchLimits {
    size_t max_body_bytes = 64u << 20;
    std::chrono::seconds timeout{30};
    long max_redirects = 5;
};

// The body, at most max_body_bytes + 1 bytes of it (a caller tells a bigger body by its
// length). Only http and https are spoken, also across redirects. A status of 400 or above
// is an error. Error texts are the HTTP client's own.
Result<std::vector<uint8_t>> fetch_link(std::string_view url, const FetchLimits& limits = {});

}  // namespace vesk::savegame
