#pragma once
// Logging over spdlog. Each module logs to a named target ("vesk::simulation", "vesk::gpu").
// The level filter comes from VESK_LOG at first use: "info" (default), "debug", or a list like
// "warn,vesk::simulation=trace" (a bare level sets the default, target=level overrides it).
// VESK_LOG_STYLE=never|always|auto sets colours (auto: only on a terminal).
// Output goes to standard error.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/spdlog.h>

namespace vesk::log {

// The logger of a target, created on first use with the level VESK_LOG gives it.
spdlog::logger& target(std::string_view name);

// Collects every line logged while it lives (for tests): "LEVEL target: message".
class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    std::vector<std::string> lines() const;
    bool contains(std::string_view needle) const;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace vesk::log
