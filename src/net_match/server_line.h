#pragma once
// The match server's text lines, parsed. One parser serves TCP lines and every piece of a
// server datagram. Unknown words, empty lines and fields that do not parse give nothing.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vesk::net_match {

inline constexpr size_t MAX_SERVER_LINE = 65536;  // bytes per line, line feed included

namespace line {
struct Hosted {};
struct Games {
    std::vector<std::pair<uint64_t, std::string>> games;  // id, name with '_' shown as ' '
};
struct Start {
    uint64_t seed = 0;  // also the game number
    uint8_t side = 0;   // 0 or 1
};
struct C {
    std::string payload;
    uint64_t bucket = 0;
    uint8_t side = 0;  // 0 or 1
};
struct StartClock {};  // GO
struct Pong {};
struct Ack {
    uint64_t bucket = 0;
    int64_t skew = 0;
};
struct PeerLeft {};
struct PeerDown {};
struct PeerUp {};
struct Err {
    std::string text;
};
// Never on the wire: the reader's notice that its connection ended.
struct Disconnected {
    std::string reason;
};
}  // namespace line

using ServerLine = std::variant<line::Hosted, line::Games, line::Start, line::C, line::StartClock, line::Pong,
                                line::Ack, line::PeerLeft, line::PeerDown, line::PeerUp, line::Err,
                                line::Disconnected>;

// A trimmed line (no line feed).
std::optional<ServerLine> parse_server_line(std::string_view text);

// Decimal unsigned field: an optional '+', digits only, no overflow.
std::optional<uint64_t> parse_unsigned(std::string_view s, uint64_t max = UINT64_MAX);
std::optional<int64_t> parse_signed(std::string_view s);

// ASCII white space at both ends removed.
std::string_view trim(std::string_view s);

}  // namespace vesk::net_match
