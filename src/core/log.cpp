/*
 * Gives each named target its own logger, with all loggers sharing one distribution sink that
 * feeds standard error and any live Capture. The registry is built on first use and reads the
 * environment then; a target takes its level from the parsed filter when it is first looked up.
 * Because captures attach to the shared sink and not to a logger, they also receive lines from
 * targets created before them.
 */
#include "core/log.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unistd.h>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "core/env.h"

namespace vesk::log {
namespace {

struct LevelFilter {
    spdlog::level::level_enum fallback = spdlog::level::info;
    std::map<std::string, spdlog::level::level_enum, std::less<>> per_target;

    spdlog::level::level_enum for_target(std::string_view name) const {
        // The longest configured prefix of the target wins ("vesk::simulation" covers
        // "vesk::simulation::ai_commander").
        spdlog::level::level_enum best = fallback;
        size_t best_len = 0;
        for (const auto& [prefix, level] : per_target) {
            // Matches plain text, not whole "::" segments: "vesk::sim" also covers
            // "vesk::simulation". The >= lets an empty prefix (from "=debug") replace the
            // fallback.
            if (name.substr(0, prefix.size()) == prefix && prefix.size() >= best_len) {
                best = level;
                best_len = prefix.size();
            }
        }
        return best;
    }
};

// Names match exactly and in lower case; anything else gives none, and parse_filter then skips
// that item.
std::optional<spdlog::level::level_enum> parse_level(std::string_view s) {
    static const std::pair<std::string_view, spdlog::level::level_enum> names[] = {
        {"trace", spdlog::level::trace}, {"debug", spdlog::level::debug}, {"info", spdlog::level::info},
        {"warn", spdlog::level::warn},   {"error", spdlog::level::err},   {"off", spdlog::level::off}};
    for (auto [n, l] : names)
        if (n == s) return l;
    return std::nullopt;
}

LevelFilter parse_filter(std::string_view spec) {
    LevelFilter f;
    size_t start = 0;
    // A trailing comma leaves start equal to the size; substr accepts that and yields an empty
    // item, which names no level.
    while (start <= spec.size()) {
        size_t comma = spec.find(',', start);
        std::string_view item = spec.substr(start, comma == std::string_view::npos ? spec.npos : comma - start);
        if (auto eq = item.find('='); eq != std::string_view::npos) {
            // In "warn,vesk::gpu=debug" the first item sets the fallback and the second lands
            // here. A repeated target keeps its last valid level.
            if (auto l = parse_level(item.substr(eq + 1))) f.per_target[std::string(item.substr(0, eq))] = *l;
        } else if (auto l = parse_level(item)) {
            f.fallback = *l;
        }
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return f;
}

struct Registry {
    // Guards targets. The distribution sink has its own lock, so captures attach without this one.
    std::mutex mutex;
    std::shared_ptr<spdlog::sinks::dist_sink_mt> dist;
    LevelFilter filter;
    struct Entry {
        std::shared_ptr<spdlog::logger> logger;
        Target target;
        // Binds to the member, since l has been moved from; logger must therefore stay declared
        // before target.
        explicit Entry(std::shared_ptr<spdlog::logger> l) : logger(std::move(l)), target(*logger) {}
    };
    // Map nodes stay put, so a target's address lives as long as the program.
    std::map<std::string, Entry, std::less<>> targets;

    Registry() {
        dist = std::make_shared<spdlog::sinks::dist_sink_mt>();
        auto style = env::get("VESK_LOG_STYLE").value_or("auto");
        auto mode = spdlog::color_mode::automatic;
        if (style == "never") mode = spdlog::color_mode::never;
        if (style == "always") mode = spdlog::color_mode::always;
        auto err = std::make_shared<spdlog::sinks::stderr_color_sink_mt>(mode);
        // The colour spans just the level, between %^ and %$.
        err->set_pattern("[%H:%M:%S.%e %^%l%$ %n] %v");
        dist->add_sink(err);
        filter = parse_filter(env::get("VESK_LOG").value_or("info"));
    }
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

// Outside the anonymous namespace: Capture::Impl, declared in the header, holds one.
class CaptureSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    std::vector<std::string> snapshot() {
        // This is the base sink's mutex, held while sink_it_ appends, so the copy never meets a
        // vector that is growing.
        std::lock_guard lock(mutex_);
        return lines_;
    }

protected:
    // Runs with the base sink's mutex already held, so it must not lock it again or log to a
    // target that feeds this sink.
    void sink_it_(const spdlog::details::log_msg& msg) override {
        // With spdlog's default level names, warn is captured as "WARNING", which matters to tests
        // that search for the level.
        std::string level(spdlog::level::to_string_view(msg.level).data(),
                          spdlog::level::to_string_view(msg.level).size());
        std::transform(level.begin(), level.end(), level.begin(), ::toupper);
        lines_.push_back(fmt::format("{} {}: {}", level, std::string_view(msg.logger_name.data(), msg.logger_name.size()),
                                    std::string_view(msg.payload.data(), msg.payload.size())));
    }
    void flush_() override {}

private:
    std::vector<std::string> lines_;
};

// The casts below convert between the two enums by number, so a reordered level must stop the
// build here.
static_assert(static_cast<int>(Level::trace) == spdlog::level::trace &&
              static_cast<int>(Level::debug) == spdlog::level::debug &&
              static_cast<int>(Level::info) == spdlog::level::info &&
              static_cast<int>(Level::warn) == spdlog::level::warn &&
              static_cast<int>(Level::error) == spdlog::level::err &&
              static_cast<int>(Level::critical) == spdlog::level::critical &&
              static_cast<int>(Level::off) == spdlog::level::off);

bool Target::should_log(Level l) const { return sink_->should_log(static_cast<spdlog::level::level_enum>(l)); }

Level Target::level() const { return static_cast<Level>(sink_->level()); }

void Target::set_level(Level l) { sink_->set_level(static_cast<spdlog::level::level_enum>(l)); }

void Target::write(Level l, std::string_view line) {
    sink_->log(static_cast<spdlog::level::level_enum>(l), spdlog::string_view_t(line.data(), line.size()));
}

// Lookup and creation happen under one lock, so two threads asking for a new name get the same
// target.
Target& target(std::string_view name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    if (auto it = r.targets.find(name); it != r.targets.end()) return it->second.target;
    auto logger = std::make_shared<spdlog::logger>(std::string(name), r.dist);
    // The filter is applied once, at creation; a later set_level lasts because further lookups
    // return the existing entry.
    logger->set_level(r.filter.for_target(name));
    // Entry cannot be copied or moved, as Target forbids it, so it is constructed inside the map
    // node.
    return r.targets.try_emplace(std::string(name), std::move(logger)).first->second.target;
}

struct Capture::Impl {
    std::shared_ptr<CaptureSink> sink = std::make_shared<CaptureSink>();
};

Capture::Capture() {
    impl_.emplace();
    // The sink sets no level of its own, so the targets' levels decide what arrives.
    registry().dist->add_sink(impl_->sink);
}

// Detaches first; otherwise the shared sink would keep this one alive and go on filling it.
Capture::~Capture() { registry().dist->remove_sink(impl_->sink); }

std::vector<std::string> Capture::lines() const {
    return impl_->sink->snapshot();
}

bool Capture::contains(std::string_view needle) const {
    // Searches one snapshot, so lines logged during the loop are not seen.
    for (const auto& l : lines())
        if (l.find(needle) != std::string::npos) return true;
    return false;
}

}  // namespace vesk::log
