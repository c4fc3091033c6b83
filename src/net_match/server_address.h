#pragma once
// The match server's address: "host:port" split, and the host taken as an IPv4 or IPv6
// literal or looked up as a name. An IPv6 literal is written in brackets before its port
// ("[::1]:5599"); without brackets it is taken only where the last colon cannot belong to
// the address. The first address the look-up gives counts, of either family, with no
// fallback to the next: the link and the datagrams go there. A lookup runs on a thread of its
// own that nobody joins, so whoever waits for it can give up at once; a system resolver may
// take many seconds to answer.

#include <sys/socket.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"

namespace vesk::net_match {

// One host address of either family.
struct IpAddress {
    int family = AF_INET;             // AF_INET or AF_INET6
    std::array<uint8_t, 16> bytes{};  // network order; IPv4 uses the first four
    uint32_t scope = 0;               // IPv6 zone (interface) index, 0 for none
    bool operator==(const IpAddress&) const = default;
};

struct Endpoint {
    IpAddress address;
    uint16_t port = 0;
};

// A numeric IPv4 or IPv6 address ("10.0.0.1", "::1", "fe80::1%lo"); never looks a name up.
std::optional<IpAddress> ip_literal(const std::string& text);
// "10.0.0.1" or "::1".
std::string to_string(const IpAddress& address);
// "10.0.0.1:5599" or "[::1]:5599".
std::string to_string(const Endpoint& endpoint);
// The system's socket address of an endpoint; returns its length.
socklen_t to_sockaddr(const Endpoint& endpoint, sockaddr_storage& out);

// A host's addresses in the resolver's order, of both families; an error when the lookup
// fails. It may be called on a thread that outlives its caller, so it must not hold the
// caller's locals.
using Resolver = std::function<Result<std::vector<IpAddress>>(const std::string& host)>;

// The system's resolver.
Result<std::vector<IpAddress>> system_resolve(const std::string& host);

// "host:port" or "[IPv6]:port" split into the host (without brackets) and the port, a number
// up to 65535. Malformed brackets, and an unbracketed IPv6 address whose last colon could be
// its own, are refused with a message that names the bracketed form.
Result<std::pair<std::string, uint16_t>> split_server(std::string_view server);

// The endpoint of a literal address with its port; none for anything else (never looks a
// name up).
std::optional<Endpoint> literal_endpoint(std::string_view server);

// A literal at once; a name through `resolver` on its own thread, waited for until it answers
// or `cancel` is set. The first address counts; an empty answer is "адрес не разрешился".
Result<Endpoint> resolve_server(std::string_view server, const Resolver& resolver,
                                const std::atomic<bool>* cancel = nullptr);

}  // namespace vesk::net_match
