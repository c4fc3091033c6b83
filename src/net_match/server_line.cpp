/*
 * Parses one line of server text into a variant value. parse_server_line splits off the first word
 * at the first space and picks a branch by it; GAMES and C lines have functions of their own, the
 * others are handled in place. Numeric fields go through parse_unsigned or parse_signed, which
 * refuse a field with any stray character. The cutting works on views into the caller's text, and
 * strings in a result are copies, so a result may outlive the line.
 */
#include "net_match/server_line.h"

#include <algorithm>

namespace vesk::net_match {
namespace {

// Unlike the C library's isspace, this does not depend on the locale and accepts a negative char.
bool server_line_is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::vector<std::string_view> split_whitespace(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && server_line_is_space(s[i])) ++i;
        const size_t begin = i;
        while (i < s.size() && !server_line_is_space(s[i])) ++i;
        // Nothing is left to add when white space ran to the end of the text.
        if (i > begin) out.push_back(s.substr(begin, i - begin));
    }
    return out;
}

// A malformed entry is skipped alone, so this always gives a list, possibly an empty one. The
// first colon ends the id: "12:Red_Fox junk 7:" gives 12 with "Red Fox" and 7 with an empty name.
std::optional<ServerLine> games(std::string_view rest) {
    line::Games g;
    for (const auto entry : split_whitespace(rest)) {
        const size_t colon = entry.find(':');
        if (colon == std::string_view::npos) continue;
        const auto id = parse_unsigned(entry.substr(0, colon));
        if (!id) continue;
        std::string name(entry.substr(colon + 1));
        std::replace(name.begin(), name.end(), '_', ' ');
        g.games.emplace_back(*id, std::move(name));
    }
    return g;
}

// The rest split at single spaces into bucket, side and payload (spaces kept).
std::optional<ServerLine> c_line(std::string_view rest) {
    const size_t first = rest.find(' ');
    if (first == std::string_view::npos) return std::nullopt;  // no side
    const auto bucket = parse_unsigned(rest.substr(0, first));
    const std::string_view after = rest.substr(first + 1);
    const size_t second = after.find(' ');
    // Without a second space the count is npos, which substr clips to the end, so the whole
    // remainder is read as the side.
    const auto side = parse_unsigned(after.substr(0, second), UINT8_MAX);
    if (!bucket || !side) return std::nullopt;
    // A missing payload becomes an empty JSON array, which decode_bucket reads as no orders. For
    // "42 1 [1, 2]" the payload is "[1, 2]", its space kept.
    const std::string payload = second == std::string_view::npos ? std::string("[]") : std::string(after.substr(second + 1));
    return line::C{payload, *bucket, static_cast<uint8_t>(*side == 0 ? 0 : 1)};
}

}  // namespace

std::string_view trim(std::string_view s) {
    while (!s.empty() && server_line_is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && server_line_is_space(s.back())) s.remove_suffix(1);
    return s;
}

std::optional<uint64_t> parse_unsigned(std::string_view s, uint64_t max) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    uint64_t v = 0;
    for (const char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        const uint64_t d = static_cast<uint64_t>(c - '0');
        // Tests that v * 10 + d stays within max before computing it. With max 65535 and v 6553,
        // digit 5 passes because 65530 / 10 is 6553, and digit 6 fails because 65529 / 10 is 6552.
        // The test of d alone keeps max - d from wrapping when max is a single digit.
        if (d > max || v > (max - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    return v;
}

std::optional<int64_t> parse_signed(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // parse_unsigned accepts a '+' of its own, so without the second test "-+5" would be read as
    // -5.
    if (s.empty() || s.front() == '+') return std::nullopt;
    const auto magnitude = parse_unsigned(s, negative ? uint64_t{1} << 63 : uint64_t{INT64_MAX});
    if (!magnitude) return std::nullopt;
    // The lowest value has a magnitude one above INT64_MAX and cannot be made by negating a
    // positive int64_t, so it is returned directly.
    if (negative) return *magnitude == (uint64_t{1} << 63) ? INT64_MIN : -static_cast<int64_t>(*magnitude);
    return static_cast<int64_t>(*magnitude);
}

std::optional<ServerLine> parse_server_line(std::string_view text) {
    const size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    const std::string_view rest = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
    if (word == "HOSTED") {
        // The number must parse for the line to count, but it is not kept.
        if (!parse_unsigned(trim(rest))) return std::nullopt;
        return line::Hosted{};
    }
    if (word == "GAMES") return games(rest);
    if (word == "START") {
        const auto f = split_whitespace(rest);
        if (f.size() < 2) return std::nullopt;
        const auto seed = parse_unsigned(f[0]);
        // Only sides 0 and 1 exist; a match record indexes its two sides' state by it.
        const auto side = parse_unsigned(f[1], 1);
        if (!seed || !side) return std::nullopt;
        return line::Start{*seed, static_cast<uint8_t>(*side)};
    }
    if (word == "GO") return line::StartClock{};
    if (word == "C") return c_line(rest);
    if (word == "ACK") {
        const auto f = split_whitespace(rest);
        if (f.empty()) return std::nullopt;
        const auto bucket = parse_unsigned(f[0]);
        if (!bucket) return std::nullopt;
        // The bucket is required, the skew is not: a missing or unreadable one counts as 0.
        return line::Ack{*bucket, f.size() > 1 ? parse_signed(f[1]).value_or(0) : 0};
    }
    if (word == "PONG") return line::Pong{};
    if (word == "PEERDOWN") return line::PeerDown{};
    if (word == "PEERUP") return line::PeerUp{};
    if (word == "PEERLEFT") return line::PeerLeft{};
    if (word == "ERR") return line::Err{std::string(rest)};
    return std::nullopt;
}

}  // namespace vesk::net_match
