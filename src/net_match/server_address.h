#pragma once
// The match server's address: "host:port" split, and the host taken as an IPv4 literal or
// looked up as a name (IPv4 only: the datagrams go to the same address). A lookup runs on a
// thread of its own that nobody joins, so whoever waits for it can give up at once; a system
// resolver may take many seconds to answer.

#include <netinet/in.h>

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

struct Endpoint {
    in_addr address{};
    uint16_t port = 0;
};

// A host's IPv4 addresses in the resolver's order; an error when the lookup fails. It may be
// called on a thread that outlives its caller, so it must not hold the caller's locals.
using Resolver = std::function<Result<std::vector<in_addr>>(const std::string& host)>;

// The system's resolver (IPv4 only).
Result<std::vector<in_addr>> system_resolve(const std::string& host);

// "host:port" split at the last colon; the port is a number up to 65535.
Result<std::pair<std::string, uint16_t>> split_server(std::string_view server);

// The endpoint of "a.b.c.d:port"; none for anything else (never looks a name up).
std::optional<Endpoint> literal_endpoint(std::string_view server);

// A literal at once; a name through `resolver` on its own thread, waited for until it answers
// or `cancel` is set. The first address counts; an empty answer is "адрес не разрешился".
Result<Endpoint> resolve_server(std::string_view server, const Resolver& resolver,
                                const std::atomic<bool>* cancel = nullptr);

}  // namespace vesk::net_match
