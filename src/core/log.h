#pragma once
// Logging. Each module logs to a named target ("vesk::simulation", "vesk::gpu").
// The level filter comes from VESK_LOG at first use: "info" (default), "debug", or a list like
// "warn,vesk::simulation=trace" (a bare level sets the default, target=level overrides it).
// VESK_LOG_STYLE=never|always|auto sets colours (auto: only on a terminal).
// Output goes to standard error. The header formats the line with fmt and hands it to log.cpp,
// which alone sees the logging library (it is heavy to parse in every file that logs).

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "core/box.h"

namespace spdlog {
class logger;
}

namespace vesk::log {

// In the order of the logging library's levels.
enum class Level { trace, debug, info, warn, error, critical, off };

// A named target: its level and the lines logged to it. A message without arguments is written
// as it stands (no brace unescaping), one with arguments is formatted first.
class Target {
public:
    explicit Target(spdlog::logger& sink) : sink_(&sink) {}
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    bool should_log(Level l) const;
    Level level() const;
    void set_level(Level l);
    // Writes a finished line at level l (no level check).
    void write(Level l, std::string_view line);

    template <class... Args>
    void trace(fmt::format_string<Args...> f, Args&&... args) { emit(Level::trace, f, std::forward<Args>(args)...); }
    template <class... Args>
    void debug(fmt::format_string<Args...> f, Args&&... args) { emit(Level::debug, f, std::forward<Args>(args)...); }
    template <class... Args>
    void info(fmt::format_string<Args...> f, Args&&... args) { emit(Level::info, f, std::forward<Args>(args)...); }
    template <class... Args>
    void warn(fmt::format_string<Args...> f, Args&&... args) { emit(Level::warn, f, std::forward<Args>(args)...); }
    template <class... Args>
    void error(fmt::format_string<Args...> f, Args&&... args) { emit(Level::error, f, std::forward<Args>(args)...); }
    template <class... Args>
    void critical(fmt::format_string<Args...> f, Args&&... args) {
        emit(Level::critical, f, std::forward<Args>(args)...);
    }

    void trace(std::string_view msg) { put(Level::trace, msg); }
    void debug(std::string_view msg) { put(Level::debug, msg); }
    void info(std::string_view msg) { put(Level::info, msg); }
    void warn(std::string_view msg) { put(Level::warn, msg); }
    void error(std::string_view msg) { put(Level::error, msg); }
    void critical(std::string_view msg) { put(Level::critical, msg); }

private:
    template <class... Args>
    void emit(Level l, fmt::format_string<Args...> f, Args&&... args) {
        if (should_log(l)) write(l, fmt::format(f, std::forward<Args>(args)...));
    }
    void put(Level l, std::string_view msg) {
        if (should_log(l)) write(l, msg);
    }

    spdlog::logger* sink_;
};

// The target of a name, created on first use with the level VESK_LOG gives it.
Target& target(std::string_view name);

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
    Box<Impl> impl_;
};

}  // namespace vesk::log
