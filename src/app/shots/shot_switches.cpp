/*
 * Turns switch texts into checked values and holds the small sphere geometry the shots share. The
 * parsers answer unusable text with nothing or a default and do not throw errors of their own, so
 * callers choose what a bad switch means. The geometry works on unit vectors from the planet's
 * centre, and the functions that move a point normalise the result to keep it so.
 */
#include "app/shots/shot_switches.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "app/world_start/world_config.h"
#include "core/env.h"
#include "core/number_text.h"

namespace vesk::app {
namespace {

// The result is a view into the caller's text. The cast to unsigned char is required because
// isspace is undefined for negative values, which bytes above 127 can be.
std::string_view shot_switches_trim_ascii(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

}  // namespace

// Parsed at 64 bits and then checked, so 4294967296 is refused instead of wrapping to 0.
std::optional<uint32_t> parse_u32(std::string_view text) {
    const auto n = parse_u64(text);
    if (!n || *n > UINT32_MAX) return std::nullopt;
    return static_cast<uint32_t>(*n);
}

std::optional<uint8_t> parse_u8(std::string_view text) {
    const auto n = parse_u64(text);
    if (!n || *n > UINT8_MAX) return std::nullopt;
    return static_cast<uint8_t>(*n);
}

// Pieces that do not parse are skipped without leaving a gap: "1, x, 3" gives 1 and 3, and later
// numbers move forward.
std::vector<double> number_list(std::string_view list) {
    std::vector<double> numbers;
    size_t start = 0;
    while (true) {
        const size_t comma = list.find(',', start);
        const std::string_view piece =
            list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        if (auto v = parse_finite(shot_switches_trim_ascii(piece))) numbers.push_back(*v);
        // Tested after the piece is read, so the last one, which has no comma behind it, still
        // counts.
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return numbers;
}

// Counts the numbers that parsed and not the pieces, so "1,x,2" is accepted and "1,2,3" is not.
std::optional<std::pair<double, double>> two_numbers(std::string_view list) {
    const std::vector<double> numbers = number_list(list);
    if (numbers.size() != 2) return std::nullopt;
    return std::pair{numbers[0], numbers[1]};
}

std::optional<std::pair<uint32_t, uint32_t>> shot_size(const std::optional<std::string>& width,
                                                       const std::optional<std::string>& height) {
    if (!width || !height) return std::nullopt;
    const auto w = parse_u32(*width);
    const auto h = parse_u32(*height);
    // One bad or too small edge rejects the pair; a valid width is not kept alone.
    if (!w || !h || *w < MIN_SHOT_EDGE || *h < MIN_SHOT_EDGE) return std::nullopt;
    return std::pair{*w, *h};
}

std::optional<std::pair<uint32_t, uint32_t>> shot_size_from_env() {
    return shot_size(env::get("VESK_SHOTW"), env::get("VESK_SHOTH"));
}

// Longitude 0, latitude 0 is (0, 0, 1), longitude 90 is (1, 0, 0) and latitude 90 is (0, 1, 0).
DVec3 focus_at_degrees(double longitude, double latitude) {
    const double lon = longitude * std::numbers::pi / 180.0, lat = latitude * std::numbers::pi / 180.0;
    return DVec3(std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon));
}

GroundTangents ground_tangents(const DVec3& p) {
    // Near a pole the y axis is almost parallel to p and the cross product shrinks towards zero,
    // so the x axis takes over above 0.92, about 67° of latitude. Beyond that the two tangents are
    // still perpendicular but no longer point to geographic east and north.
    const DVec3 axis = std::abs(p.y) > 0.92 ? DVec3(1.0, 0.0, 0.0) : DVec3(0.0, 1.0, 0.0);
    const DVec3 east = glm::normalize(glm::cross(axis, p));
    return {east, glm::cross(p, east)};
}

// The step is taken on the tangent plane and pulled back to the sphere, so it covers slightly less
// than `metres`; the difference is negligible while the distance is small against R.
DVec3 moved_along(const DVec3& p, const DVec3& t, double metres) { return glm::normalize(p + (metres / R) * t); }

DVec3 panned_focus(const DVec3& f, double east, double north) {
    const GroundTangents t = ground_tangents(f);
    return glm::normalize(f + (east / R) * t.east + (north / R) * t.north);
}

// The scale comparison wins even over an explicit count, and a count that does not parse falls
// back to the default for the run.
uint32_t pre_step_count(const std::optional<std::string>& presteps, bool scale_cmp, bool demo_ran) {
    if (scale_cmp) return 0;
    if (presteps)
        if (const auto n = parse_u32(*presteps)) return *n;
    return demo_ran ? DEMO_PRE_STEPS : DEFAULT_PRE_STEPS;
}

bool shot_builds_detail_window(bool pack_terrain, bool no_window) { return pack_terrain && !no_window; }

float shot_ui_scale(const std::optional<std::string>& explicit_scale, float default_scale) {
    float scale = default_scale;
    if (explicit_scale)
        // A NaN scale would lay nothing out; it counts as not parsing.
        if (const auto v = number_text::parse_f32(*explicit_scale); v && !std::isnan(*v)) scale = *v;
    // The default is clamped too, so a platform scale outside the limits does not get through.
    return std::clamp(scale, MIN_SHOT_UI_SCALE, MAX_SHOT_UI_SCALE);
}

// Only A to Z change, whatever the locale, so the bytes of multi-byte UTF-8 letters pass
// untouched.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace vesk::app
