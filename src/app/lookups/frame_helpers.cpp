/*
 * Turns raw codes, paths and snapshot lists into answers for the frame without keeping any state.
 * Unit names come from splitting one code into two table indices, and path text is rebuilt
 * sequence by sequence with a strict UTF-8 check. The searches walk their list once and return
 * copies, or nothing when no entry fits.
 */
#include "app/lookups/frame_helpers.h"

#include <array>
#include <system_error>

#include <fmt/format.h>

#include "core/numeric.h"

namespace vesk {
namespace app {

namespace {

// The order of both tables is part of the code's meaning: seven terrains times three eras cover
// codes 1..21.
constexpr std::array<std::string_view, 7> TERRAIN_WORDS = {"ударный",     "вулканический", "нагорье", "низменность",
                                                           "переходный", "полярный",      "покровный"};
constexpr std::array<std::string_view, 3> ERA_WORDS = {"нойский", "гесперийский", "амазонийский"};

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not one (overlong forms,
// surrogates and code points past U+10FFFF included).
size_t utf8_sequence(std::string_view s, size_t i) {
    // Plain char may be signed, and bytes from 0x80 up would then compare as negative.
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) return 1;
    size_t len = 0;
    // Bounds of the second byte only, narrowed for some lead bytes: E0 80 80 fails because after
    // E0 the second byte must be at least A0.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // Must come before the continuation bytes are read, or a cut-off sequence would read past the
    // end.
    if (i + len > s.size()) return 0;
    if (b(i + 1) < lo || b(i + 1) > hi) return 0;
    for (size_t k = 2; k < len; ++k)
        if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
    return len;
}

}  // namespace

std::string geologic_unit_name(uint16_t code) {
    if (code < 1 || code > 21) return "нет данных";
    // Code 5 gives c = 4, so terrain 4 / 3 = 1 and era 4 % 3 = 1.
    const unsigned c = code - 1u;
    return fmt::format("{} ({})", TERRAIN_WORDS[c / 3], ERA_WORDS[c % 3]);
}

std::string path_to_string(std::filesystem::path path) {
    const std::string raw = std::move(path).native();
    std::string out;
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size();) {
        const size_t n = utf8_sequence(raw, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            // Only one byte is skipped, so valid text right after a bad byte survives; a
            // three-byte sequence cut after two bytes gives two replacement characters.
            ++i;
        } else {
            out.append(raw, i, n);
            i += n;
        }
    }
    out.shrink_to_fit();
    return out;
}

std::optional<std::pair<uint32_t, double>> newest_own_unit_near(std::span<const AiVisibleUnit> units,
                                                                const DVec3& point) {
    std::optional<std::pair<uint32_t, double>> best;
    for (const AiVisibleUnit& u : units) {
        if (u.faction != 0) continue;
        const double d = ground_distance_m(u.normal, point);
        // Written as a negation so that a NaN distance is rejected too.
        if (!(d < 20.0)) continue;
        if (!best || u.id >= best->first) best = std::pair{u.id, d};
    }
    return best;
}

std::optional<std::pair<size_t, SnapshotBuilding>> find_pad_near(std::span<const SnapshotBuilding> buildings,
                                                                  const DVec3& point) {
    for (size_t i = 0; i < buildings.size(); ++i) {
        const SnapshotBuilding& b = buildings[i];
        if (b.faction == 0 && b.kind == BuildingKind::LandingPad && ground_distance_m(b.normal, point) < 30.0)
            return std::pair{i, b};
    }
    return std::nullopt;
}

bool filter_by_range(uint32_t i, std::span<const uint8_t> factions, std::span<const DVec3> positions, uint8_t side,
                     std::span<const DVec3> refs, double chord) {
    // The side is checked first, so an own unit is kept even without a position; with no
    // references only own units pass.
    if (i < factions.size() && factions[i] == side) return true;
    if (i >= positions.size()) return false;
    for (const DVec3& q : refs)
        if (glm::length(positions[i] - q) < chord) return true;
    return false;
}

}  // namespace app

}  // namespace vesk
