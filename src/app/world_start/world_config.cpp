/*
 * Turns the environment switches and command-line arguments into the settings of a new world.
 * world_env_config overwrites fields of the config it is handed, and the parsers above it return
 * none for text they can't read, so a malformed number leaves the earlier value standing. The seed
 * is settled last because it depends on the unit count chosen before it.
 */
#include "app/world_start/world_config.h"

#include <charconv>
#include <chrono>
#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "core/env.h"
#include "core/number_text.h"
#include "files/text.h"

namespace vesk::app {
namespace {

constexpr uint64_t PRE_EPOCH_NANOS = 0x12345678;

// An unset switch and one holding an unreadable or infinite number look the same to the caller,
// which then keeps its default.
std::optional<double> world_config_env_finite(std::string_view name) {
    auto v = env::get(name);
    if (!v) return std::nullopt;
    return parse_finite(*v);
}

}  // namespace

std::optional<uint64_t> parse_u64(std::string_view text) {
    // Only one sign is stripped: "+7" gives 7, while "++7" fails in the digit loop.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    uint64_t out = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // With only digits left, overflow is what can still fail: 18446744073709551616 gives none.
    if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return out;
}

std::optional<double> parse_finite(std::string_view text) {
    auto v = number_text::parse_f64(text);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

std::optional<DVec3> parse_focus(std::string_view text) {
    const size_t comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    auto lon = parse_finite(savegame::trim_unicode_space(text.substr(0, comma)));
    auto lat = parse_finite(savegame::trim_unicode_space(text.substr(comma + 1)));
    if (!lon || !lat) return std::nullopt;
    const double lo = *lon * std::numbers::pi / 180.0, la = *lat * std::numbers::pi / 180.0;
    // The y axis points to the north pole and longitude runs from +z towards +x: "0,0" gives (0,
    // 0, 1) and "90,0" gives (1, 0, 0). start_world's atan2(x, z) relies on the same axes.
    const DVec3 d(std::cos(la) * std::sin(lo), std::sin(la), std::cos(la) * std::cos(lo));
    return glm::normalize(d);
}

double lon_offset_for(double degrees) {
    double r = std::fmod(degrees / 360.0, 1.0);
    // fmod keeps the sign of its input: -90° gives -0.25, which becomes 0.75.
    if (r < 0.0) r += 1.0;
    // Adding 1 to a tiny negative remainder can round to exactly 1.0, which would leave the
    // half-open range.
    return r >= 1.0 ? 0.0 : r;
}

// Each step can be undone in 64-bit arithmetic, so two different readings never give the same
// seed.
uint64_t clock_seed(uint64_t nanos) {
    uint64_t x = nanos ^ 0x9e3779b97f4a7c15ull;
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebull;
    x ^= x >> 31;
    return x;
}

uint64_t clock_nanos() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto n = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    return n < 0 ? PRE_EPOCH_NANOS : static_cast<uint64_t>(n);
}

void world_env_config(WorldConfig& c, std::span<const std::string> args) {
    for (const char* name : {"VESK_BENCH", "VESK_AUTOPLAY", "VESK_SCALECMP", "VESK_MAPTEST"})
        if (env::flag(name)) {
            c.per_side = BENCH_PER_SIDE;
            break;
        }
    // Read after the bench flags so that an explicit count wins over theirs, zero included; 50000
    // is cut to 20000.
    if (auto v = env::get("VESK_PERSIDE"))
        if (auto n = parse_u64(*v)) c.per_side = std::min(*n, MAX_PER_SIDE);
    if (auto v = world_config_env_finite("VESK_VE")) c.relief.ve = *v;
    if (auto v = world_config_env_finite("VESK_VE_LOW")) c.relief.ve_low = *v;
    if (auto v = world_config_env_finite("VESK_TREND_KM")) c.relief.trend_km = *v;
    if (auto v = world_config_env_finite("VESK_SLOPE_MAX")) c.relief.slope_max_deg = *v;
    if (auto v = world_config_env_finite("VESK_MOLALON")) c.relief.lon_offset = lon_offset_for(*v);
    if (auto v = env::get("VESK_TERRAIN_BACKEND")) c.pack_backend = *v == "pack";
    if (auto v = env::get("VESK_FOCUS"))
        if (auto f = parse_focus(*v)) c.focus = *f;

    bool fixed_seed = false;
    for (const std::string& a : args)
        if (a == "--shot") fixed_seed = true;
    if (!fixed_seed) fixed_seed = env::flag("VESK_PERFTEST") || env::flag("VESK_MARCHTEST");

    // A readable seed wins over everything below; an unreadable one falls through as if unset.
    if (auto v = env::get("VESK_SEED"))
        if (auto n = parse_u64(*v)) {
            c.seed = *n;
            return;
        }
    // Worlds with a unit count and the repeatable runs keep the seed the config came with; the
    // rest get a new one from the clock.
    if (c.per_side != 0 || fixed_seed) return;
    c.seed = clock_seed(clock_nanos());
}

}  // namespace vesk::app
