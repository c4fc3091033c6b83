#include "net_match/server_address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <pthread.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "net_match/server_line.h"

namespace vesk::net_match {
namespace {

// How often a waiting connect looks at its cancel flag.
constexpr auto CANCEL_CHECK = std::chrono::milliseconds(10);

struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<Result<std::vector<in_addr>>> result;
};

std::optional<in_addr> ipv4_literal(const std::string& host) {
    in_addr a{};
    if (::inet_pton(AF_INET, host.c_str(), &a) != 1) return std::nullopt;
    return a;
}

}  // namespace

Result<std::vector<in_addr>> system_resolve(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (rc != 0) return failf("{}: {}", host, ::gai_strerror(rc));
    std::vector<in_addr> out;
    for (const addrinfo* a = found; a; a = a->ai_next)
        if (a->ai_family == AF_INET) out.push_back(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr);
    ::freeaddrinfo(found);
    return out;
}

Result<std::pair<std::string, uint16_t>> split_server(std::string_view server) {
    const size_t colon = server.rfind(':');
    if (colon == std::string_view::npos) return failf("адрес без порта: {}", server);
    const auto port = parse_unsigned(server.substr(colon + 1), 65535);
    if (!port) return failf("неверный порт в адресе {}", server);
    return std::pair{std::string(server.substr(0, colon)), static_cast<uint16_t>(*port)};
}

std::optional<Endpoint> literal_endpoint(std::string_view server) {
    const auto where = split_server(server);
    if (!where) return std::nullopt;
    const auto a = ipv4_literal(where->first);
    if (!a) return std::nullopt;
    return Endpoint{*a, where->second};
}

Result<Endpoint> resolve_server(std::string_view server, const Resolver& resolver, const std::atomic<bool>* cancel) {
    const auto where = split_server(server);
    if (!where) return std::unexpected(where.error());
    const auto& [host, port] = *where;
    if (const auto a = ipv4_literal(host)) return Endpoint{*a, port};

    auto lookup = std::make_shared<Lookup>();
    try {
        std::thread([lookup, resolver, host = host] {
            pthread_setname_np(pthread_self(), "vesknet-dns");
            auto r = resolver(host);
            std::lock_guard lock(lookup->mutex);
            lookup->result = std::move(r);
            lookup->done.notify_all();
        }).detach();
    } catch (const std::system_error& e) {
        return failf("поток vesknet-dns: {}", e.what());
    }
    std::unique_lock lock(lookup->mutex);
    while (!lookup->done.wait_for(lock, CANCEL_CHECK, [&] { return lookup->result.has_value(); }))
        if (cancel && cancel->load()) return failf("подключение к {} отменено", server);
    const auto& found = *lookup->result;
    if (!found) return std::unexpected(found.error().context(fmt::format("адрес {}", server)));
    if (found->empty()) return failf("адрес не разрешился: {}", server);
    return Endpoint{found->front(), port};
}

}  // namespace vesk::net_match
