/*
 * Turns server text into an endpoint and fills the system's socket structures from it.
 * split_server cuts host and port apart, ip_literal recognises numeric hosts, and resolve_server
 * uses both and asks the resolver only when the host is a name. The resolver then runs on a
 * detached thread that shares a Lookup with the waiting caller. The result is written and awaited
 * under the mutex of that Lookup, and its condition variable announces it.
 */
#include "net_match/server_address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <pthread.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "net_match/server_line.h"

namespace vesk::net_match {
namespace {

// How often a waiting connect looks at its cancel flag.
constexpr auto CANCEL_CHECK = std::chrono::milliseconds(10);

// Held through a shared_ptr by both the waiting caller and the lookup thread, so the last one to
// finish frees it, and a thread whose caller gave up still has a valid place to write to. The
// result is empty until the resolver has returned, then holds its addresses or its error.
struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<Result<std::vector<IpAddress>>> result;
};

// Takes the address and leaves the port behind. Another family gives none, which lets
// system_resolve pass over such an entry.
std::optional<IpAddress> from_sockaddr(const sockaddr* sa) {
    IpAddress a;
    a.family = sa->sa_family;
    if (sa->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(sa);
        std::memcpy(a.bytes.data(), &v4->sin_addr, 4);
        return a;
    }
    if (sa->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(sa);
        std::memcpy(a.bytes.data(), &v6->sin6_addr, 16);
        a.scope = v6->sin6_scope_id;
        return a;
    }
    return std::nullopt;
}

bool is_ipv6_literal(const std::string& text) {
    const auto a = ip_literal(text);
    return a && a->family == AF_INET6;
}

// The server text serves only the error message; the number is read from the second argument.
Result<uint16_t> port_of(std::string_view server, std::string_view text) {
    const auto port = parse_unsigned(text, 65535);
    if (!port) return failf("неверный порт в адресе {}", server);
    return static_cast<uint16_t>(*port);
}

}  // namespace

std::optional<IpAddress> ip_literal(const std::string& text) {
    IpAddress a;
    // A fresh IpAddress already has the family AF_INET, so on success only the bytes need filling.
    if (::inet_pton(AF_INET, text.c_str(), a.bytes.data()) == 1) return a;
    // Numeric only; the system's parser also takes a zone ("fe80::1%eth0").
    addrinfo hints{};
    hints.ai_family = AF_INET6;
    // With this flag getaddrinfo fails on a name instead of looking it up. resolve_server depends
    // on that: a host that fails here is what it hands to its resolver thread.
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* found = nullptr;
    if (::getaddrinfo(text.c_str(), nullptr, &hints, &found) != 0) return std::nullopt;
    // The address is copied out here because the list it points into is freed next.
    auto out = from_sockaddr(found->ai_addr);
    ::freeaddrinfo(found);
    return out;
}

std::string to_string(const IpAddress& address) {
    // INET6_ADDRSTRLEN has room for the longest text of either family with its terminator. The
    // zone is not written: fe80::1 with scope 2 gives "fe80::1".
    char text[INET6_ADDRSTRLEN] = {};
    ::inet_ntop(address.family, address.bytes.data(), text, sizeof text);
    return text;
}

std::string to_string(const Endpoint& endpoint) {
    // The brackets keep the port's colon apart from the address's own, the form split_server
    // expects.
    if (endpoint.address.family == AF_INET6) return fmt::format("[{}]:{}", to_string(endpoint.address), endpoint.port);
    return fmt::format("{}:{}", to_string(endpoint.address), endpoint.port);
}

socklen_t to_sockaddr(const Endpoint& endpoint, sockaddr_storage& out) {
    // Clears the whole storage first, so that fields not set below, such as the IPv6 flow
    // information, are zero.
    out = {};
    if (endpoint.address.family == AF_INET6) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&out);
        v6->sin6_family = AF_INET6;
        // The port is held in host order and needs converting; the address bytes are in network
        // order already and are copied as they are.
        v6->sin6_port = htons(endpoint.port);
        std::memcpy(&v6->sin6_addr, endpoint.address.bytes.data(), 16);
        v6->sin6_scope_id = endpoint.address.scope;
        return sizeof(sockaddr_in6);
    }
    auto* v4 = reinterpret_cast<sockaddr_in*>(&out);
    v4->sin_family = AF_INET;
    v4->sin_port = htons(endpoint.port);
    std::memcpy(&v4->sin_addr, endpoint.address.bytes.data(), 4);
    return sizeof(sockaddr_in);
}

Result<std::vector<IpAddress>> system_resolve(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type getaddrinfo may list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (rc != 0) return failf("{}: {}", host, ::gai_strerror(rc));
    std::vector<IpAddress> out;
    for (const addrinfo* a = found; a; a = a->ai_next)
        if (auto ip = from_sockaddr(a->ai_addr)) out.push_back(*ip);
    ::freeaddrinfo(found);
    return out;
}

Result<std::pair<std::string, uint16_t>> split_server(std::string_view server) {
    constexpr std::string_view BRACKETS = "IPv6-адрес пишется в скобках с портом: [::1]:5599";
    if (server.starts_with('[')) {
        const size_t close = server.find(']');
        if (close == std::string_view::npos || server.find('[', 1) != std::string_view::npos)
            return failf("неверные скобки в адресе {} ({})", server, BRACKETS);
        // For "[::1]:5599" the host is "::1" and the rest is ":5599", from which the port is read
        // after its colon.
        const std::string host(server.substr(1, close - 1));
        if (!is_ipv6_literal(host)) return failf("в скобках адреса {} не IPv6-адрес ({})", server, BRACKETS);
        const std::string_view rest = server.substr(close + 1);
        if (rest.empty()) return failf("адрес без порта: {}", server);
        if (rest.front() != ':') return failf("неверные скобки в адресе {} ({})", server, BRACKETS);
        const auto port = port_of(server, rest.substr(1));
        if (!port) return std::unexpected(port.error());
        return std::pair{host, *port};
    }
    // Brackets are accepted only around a host at the very start, so one found here is malformed.
    if (server.find_first_of("[]") != std::string_view::npos)
        return failf("неверные скобки в адресе {} ({})", server, BRACKETS);
    const size_t colon = server.rfind(':');
    if (colon == std::string_view::npos) return failf("адрес без порта: {}", server);
    std::string host(server.substr(0, colon));
    if (host.find(':') != std::string::npos) {
        // Several colons: an IPv6 address. Its last colon is the port's only when the whole
        // text is no address itself ("2001:db8::1:65000", not "::1:5599").
        if (is_ipv6_literal(std::string(server)))
            return failf("адрес без порта или неоднозначный: {} ({})", server, BRACKETS);
        // In "2001:db8::1:65000" the last group has five digits, one more than IPv6 allows, so the
        // whole text is no address. The part before the last colon, "2001:db8::1", is one and
        // passes here.
        if (!is_ipv6_literal(host)) return failf("неверный адрес {} ({})", server, BRACKETS);
    }
    const auto port = port_of(server, server.substr(colon + 1));
    if (!port) return std::unexpected(port.error());
    return std::pair{std::move(host), *port};
}

std::optional<Endpoint> literal_endpoint(std::string_view server) {
    const auto where = split_server(server);
    if (!where) return std::nullopt;
    const auto a = ip_literal(where->first);
    if (!a) return std::nullopt;
    return Endpoint{*a, where->second};
}

Result<Endpoint> resolve_server(std::string_view server, const Resolver& resolver, const std::atomic<bool>* cancel) {
    const auto where = split_server(server);
    if (!where) return std::unexpected(where.error());
    const auto& [host, port] = *where;
    if (const auto a = ip_literal(host)) return Endpoint{*a, port};

    auto lookup = std::make_shared<Lookup>();
    try {
        // The resolver and the host are captured by value: after a cancel the caller returns while
        // this thread still runs, and references to its variables would dangle.
        std::thread([lookup, resolver, host = host] {
            pthread_setname_np(pthread_self(), "vesknet-dns");
            // Runs before the lock is taken. With the mutex held during a slow lookup, the caller
            // could not wake from its wait to look at the cancel flag.
            auto r = resolver(host);
            std::lock_guard lock(lookup->mutex);
            lookup->result = std::move(r);
            lookup->done.notify_all();
        }).detach();
    } catch (const std::system_error& e) {
        return failf("поток vesknet-dns: {}", e.what());
    }
    std::unique_lock lock(lookup->mutex);
    // The predicate is tested before each wait, so an answer already there wins over a cancel.
    // Otherwise the flag is read after every CANCEL_CHECK interval; without a flag the loop lasts
    // until the resolver answers.
    while (!lookup->done.wait_for(lock, CANCEL_CHECK, [&] { return lookup->result.has_value(); }))
        if (cancel && cancel->load()) return failf("подключение к {} отменено", server);
    const auto& found = *lookup->result;
    if (!found) return std::unexpected(found.error().context(fmt::format("адрес {}", server)));
    if (found->empty()) return failf("адрес не разрешился: {}", server);
    return Endpoint{found->front(), port};
}

}  // namespace vesk::net_match
