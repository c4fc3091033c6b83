#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "connector/command_line.h"
#include "connector/command_port.h"
#include "core/failing_start.h"
#include "core/log.h"
#include "core/threads.h"
#include "fixture_server.h"
#include "full_link.h"
#include "lookups.h"
#include "net_match/driver.h"
#include "net_match/payloads.h"

namespace vesk::net_match {
namespace {

using namespace std::chrono_literals;

std::vector<ServerLine> wait_lines(MatchConnection& c, const testing::FixtureServer& server, size_t count) {
    std::vector<ServerLine> got;
    server.wait_for([&] {
        for (auto& l : c.drain()) got.push_back(std::move(l));
        return got.size() >= count;
    });
    return got;
}

TEST(MatchConnection, ALineOfTheLimitPassesAndALongerOneEndsTheConnection) {
    testing::FixtureServer server;
    auto conn = connect_match_server(server.address(), "p");
    ASSERT_TRUE(conn) << conn.error().to_string();
    ASSERT_TRUE(server.wait_for([&] { return server.lines(0) == std::vector<std::string>{"HELLO p"}; }));
    const std::string err_line = "ERR " + std::string(65531, 'x');  // 65,535 bytes
    ASSERT_TRUE(server.send_raw(0, err_line + "\n" + std::string(65536, 'y')));
    const auto got = wait_lines(**conn, server, 2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(std::get<line::Err>(got[0]).text.size(), 65531u);
    EXPECT_EQ(std::get<line::Disconnected>(got[1]).reason, "строка длиннее лимита");
}

TEST(MatchConnection, TheServerClosingIsReportedOnce) {
    testing::FixtureServer server;
    auto conn = connect_match_server(server.address(), "p");
    ASSERT_TRUE(conn);
    ASSERT_TRUE(server.wait_for([&] { return server.clients() == 1; }));
    server.drop(0);
    const auto got = wait_lines(**conn, server, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(std::get<line::Disconnected>(got[0]).reason, "сервер закрыл соединение (EOF)");
    // Writing into the closed link fails quietly (no signal ends the process).
    for (int i = 0; i < 50; ++i) (void)(*conn)->send_line(std::string(4096, 'z'));
}

TEST(MatchConnection, ARefusedServerIsAnError) {
    testing::FixtureServer gone;
    const std::string address = gone.address();
    gone.stop();
    EXPECT_FALSE(connect_match_server(address, "p"));
    EXPECT_FALSE(connect_match_server("127.0.0.1", "p"));
    EXPECT_FALSE(connect_match_server("127.0.0.1:99999", "p"));
}

IpAddress ip(const char* text) { return *ip_literal(text); }

// A name service for tests: it records the names asked and answers from a table.
struct FakeNames {
    struct State {
        std::mutex mutex;
        std::vector<std::string> asked;
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    Resolver resolver() const {
        return [state = state](const std::string& host) -> Result<std::vector<IpAddress>> {
            {
                std::lock_guard lock(state->mutex);
                state->asked.push_back(host);
            }
            if (host == "nowhere.test") return std::vector<IpAddress>{};
            if (host == "broken.test") return fail("служба имён не отвечает");
            if (host == "v6only.test") return std::vector<IpAddress>{ip("::1")};
            if (host == "dual.test") return std::vector<IpAddress>{ip("::1"), ip("127.0.0.1")};
            return std::vector<IpAddress>{ip("127.0.0.1"), ip("10.9.8.7")};
        };
    }
    std::vector<std::string> asked() const {
        std::lock_guard lock(state->mutex);
        return state->asked;
    }
};

TEST(ResolveServer, NamesAreLookedUpAndTheFirstAddressCounts) {
    struct Case {
        const char* server;
        std::vector<std::string> asked;
        const char* endpoint;  // none: an error
        const char* error = "";  // a part of the error's text
    };
    const Case cases[] = {
        {"127.0.0.1:5599", {}, "127.0.0.1:5599"},  // a literal is no name
        {"match.test:5599", {"match.test"}, "127.0.0.1:5599"},
        {"localhost:7", {"localhost"}, "127.0.0.1:7"},
        {"nowhere.test:1", {"nowhere.test"}, nullptr, "адрес не разрешился: nowhere.test:1"},
        {"broken.test:1", {"broken.test"}, nullptr, "служба имён не отвечает"},
        {"match.test", {}, nullptr, "адрес без порта: match.test"},
        {"match.test:65536", {}, nullptr, "неверный порт в адресе match.test:65536"},
        // IPv6: bracketed literals, names with IPv6 addresses; the first address counts.
        {"[::1]:5599", {}, "[::1]:5599"},
        {"[2001:db8::7]:80", {}, "[2001:db8::7]:80"},
        {"[::ffff:127.0.0.1]:9", {}, "[::ffff:127.0.0.1]:9"},
        {"v6only.test:5599", {"v6only.test"}, "[::1]:5599"},
        {"dual.test:7", {"dual.test"}, "[::1]:7"},
        // Bare: taken where the last colon cannot be the address's own.
        {"2001:db8::7:65000", {}, "[2001:db8::7]:65000"},
        {"::1:5599", {}, nullptr, "неоднозначный: ::1:5599 (IPv6-адрес пишется в скобках с портом: [::1]:5599)"},
        {"::1", {}, nullptr, "адрес без порта или неоднозначный: ::1"},
        {"[::1]", {}, nullptr, "адрес без порта: [::1]"},
        {"[::1]:", {}, nullptr, "неверный порт в адресе [::1]:"},
        {"[::1]:70000", {}, nullptr, "неверный порт в адресе [::1]:70000"},
        {"[::1", {}, nullptr, "неверные скобки в адресе [::1 (IPv6-адрес пишется в скобках с портом: [::1]:5599)"},
        {"::1]:5599", {}, nullptr, "неверные скобки в адресе ::1]:5599"},
        {"[::1]5599", {}, nullptr, "неверные скобки в адресе [::1]5599"},
        {"[[::1]]:5599", {}, nullptr, "неверные скобки в адресе [[::1]]:5599"},
        {"[127.0.0.1]:5", {}, nullptr, "в скобках адреса [127.0.0.1]:5 не IPv6-адрес"},
        {"[match.test]:5", {}, nullptr, "в скобках адреса [match.test]:5 не IPv6-адрес"},
        {"[]:5", {}, nullptr, "в скобках адреса []:5 не IPv6-адрес"},
        {"2001:db8:x::1:80", {}, nullptr, "неверный адрес 2001:db8:x::1:80"},
    };
    for (const auto& c : cases) {
        FakeNames names;
        const auto r = resolve_server(c.server, names.resolver());
        EXPECT_EQ(names.asked(), c.asked) << c.server;
        if (!c.endpoint) {
            ASSERT_FALSE(r) << c.server << " gave " << to_string(*r);
            EXPECT_NE(r.error().to_string().find(c.error), std::string::npos) << c.server << ": " << r.error().to_string();
            continue;
        }
        ASSERT_TRUE(r) << c.server << ": " << r.error().to_string();
        EXPECT_EQ(to_string(*r), c.endpoint) << c.server;
    }
    EXPECT_TRUE(testing::lookups_ended());
}

// Host names are looked up case-blind, so "LOCALHOST" is a name the system resolves. The
// server listens where the system's first answer points (::1 first on some machines).
TEST(MatchConnection, AServerGivenByNameIsReachedThroughTheSystemResolver) {
    const auto first = system_resolve("LOCALHOST");
    ASSERT_TRUE(first && !first->empty());
    testing::FixtureServer::Options o;
    o.ipv6 = first->front().family == AF_INET6;
    testing::FixtureServer server(o);
    auto conn = connect_match_server("LOCALHOST:" + std::to_string(server.port()), "p");
    ASSERT_TRUE(conn) << conn.error().to_string();
    EXPECT_TRUE(server.wait_for([&] { return server.lines(0) == std::vector<std::string>{"HELLO p"}; }));
    EXPECT_TRUE(testing::lookups_ended());
}

// The server's datagram side: a UDP socket on the TCP listener's port and address.
int datagram_side(const Endpoint& at) {
    const int udp = ::socket(at.address.family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_storage a{};
    const socklen_t len = to_sockaddr(at, a);
    EXPECT_EQ(::bind(udp, reinterpret_cast<const sockaddr*>(&a), len), 0);
    const timeval deadline{20, 0};
    ::setsockopt(udp, SOL_SOCKET, SO_RCVTIMEO, &deadline, sizeof deadline);
    return udp;
}

// Joined over TCP, then fed: the first datagram reaches the server's datagram side.
void expect_joined_and_fed(const std::string& server_text, const testing::FixtureServer& server, int udp,
                           const Resolver& resolver) {
    auto conn = connect_match_server(server_text, "p", nullptr, resolver);
    ASSERT_TRUE(conn) << conn.error().to_string();
    EXPECT_TRUE(server.wait_for([&] { return server.lines(0) == std::vector<std::string>{"HELLO p"}; }));
    MatchFeed feed(5, 1, Clock::now());
    feed.start_feed(**conn);
    feed.set_match_start(Clock::now());
    char buf[2048];
    const ssize_t n = ::recv(udp, buf, sizeof buf, 0);
    ASSERT_GT(n, 0);
    EXPECT_TRUE(std::string(buf, static_cast<size_t>(n)).starts_with("U 5 1 ")) << std::string(buf, n);
    feed.close();
}

TEST(MatchConnection, AServerOnIpv6LoopbackIsJoinedAndFed) {
    if (!testing::FixtureServer::ipv6_loopback_available()) GTEST_SKIP() << "::1 cannot be bound on this machine";
    testing::FixtureServer::Options o;
    o.ipv6 = true;
    {
        testing::FixtureServer server(o);
        EXPECT_EQ(server.address(), "[::1]:" + std::to_string(server.port()));
        const int udp = datagram_side(Endpoint{ip("::1"), server.port()});
        expect_joined_and_fed(server.address(), server, udp, system_resolve);
        ::close(udp);
    }
    {
        // A name with only an IPv6 address.
        testing::FixtureServer server(o);
        const int udp = datagram_side(Endpoint{ip("::1"), server.port()});
        FakeNames names;
        expect_joined_and_fed("v6only.test:" + std::to_string(server.port()), server, udp, names.resolver());
        EXPECT_EQ(names.asked(), std::vector<std::string>{"v6only.test"});
        ::close(udp);
    }
    EXPECT_TRUE(testing::lookups_ended());
}

// Only the first address is tried: a name whose first answer is ::1 does not reach a server
// that listens on IPv4 alone, and the error names the address it tried.
TEST(MatchConnection, TheFirstAddressIsTheOnlyOneTried) {
    testing::FixtureServer server;
    FakeNames names;
    const std::string port = std::to_string(server.port());
    const auto conn = connect_match_server("dual.test:" + port, "p", nullptr, names.resolver());
    ASSERT_FALSE(conn);
    EXPECT_NE(conn.error().to_string().find("dual.test:" + port + " ([::1]:" + port + "): "),
              std::string::npos)
        << conn.error().to_string();
    EXPECT_EQ(server.clients(), 0u);
    EXPECT_TRUE(testing::lookups_ended());
}

// The feed's datagrams go to the address the name led to.
TEST(MatchConnection, ANamedServerGetsTheLinesAndTheFeedsDatagrams) {
    testing::FixtureServer server;
    const int udp = datagram_side(Endpoint{ip("127.0.0.1"), server.port()});
    FakeNames names;
    expect_joined_and_fed("match.test:" + std::to_string(server.port()), server, udp, names.resolver());
    EXPECT_EQ(names.asked(), std::vector<std::string>{"match.test"});
    ::close(udp);
    EXPECT_TRUE(testing::lookups_ended());
}

// A thread the program cannot go on without stops it with a fatal error naming the thread,
// instead of the runtime's abort for an exception nobody caught.
TEST(ThreadStarts, AThreadThatCannotStartStopsTheProgramNamingIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto connection = [](int first_failing) {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return;
        MatchConnection c(std::make_shared<SharedSocket>(fds[0]), "127.0.0.1:1", std::make_shared<Inbox>(), Clock::now(),
                          std::nullopt, thread_faults::failing_from(first_failing));
    };
    const struct {
        const char* label;
        std::function<void()> start;
    } cases[] = {
        {"поток vesknet: ", [&] { connection(1); }},
        {"поток vesknet-tx: ", [&] { connection(2); }},
        {"поток vesknet-connect: ", [] { ConnectJob job("127.0.0.1:1", "p", system_resolve, thread_faults::failing_from(1)); }},
        {"поток vesknet-send: ",
         [] {
             int fds[2];
             if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return;
             MatchConnection c(std::make_shared<SharedSocket>(fds[0]), "127.0.0.1:1", std::make_shared<Inbox>(), Clock::now());
             MatchFeed feed(5, 0, Clock::now(), thread_faults::failing_from(1));
             feed.start_feed(c);
         }},
        {"поток connect-ipc: ",
         [] { (void)connector::CommandPort::listen("127.0.0.1:0", thread_faults::failing_from(1)); }},
    };
    for (const auto& c : cases) EXPECT_DEATH(c.start(), std::string("fatal: ") + c.label) << c.label;
}

// Without its UDP reader the feed goes on: its buckets reach the server over TCP, and the
// failure is reported once however often the feed restarts.
TEST(ThreadStarts, AFeedWithoutItsUdpReaderGoesOnOverTcp) {
    testing::FixtureServer server;
    log::Capture cap;
    auto conn = connect_match_server(server.address(), "p");
    ASSERT_TRUE(conn) << conn.error().to_string();
    // Each generation starts its sender, then its UDP reader: every second start fails.
    MatchFeed feed(5, 0, Clock::now(), thread_faults::failing_start([](int attempt) { return attempt % 2 == 0; }));
    const auto buckets_sent = [&] {
        size_t n = 0;
        for (const auto& l : server.lines(0)) n += l.starts_with("B ");
        return n;
    };
    feed.start_feed(**conn);
    feed.set_match_start(Clock::now());
    EXPECT_TRUE(server.wait_for([&] { return buckets_sent() >= 3; }));
    feed.restart_feed(**conn);
    const size_t before = buckets_sent();
    EXPECT_TRUE(server.wait_for([&] { return buckets_sent() >= before + 3; }));
    feed.close();
    size_t warnings = 0;
    for (const auto& l : cap.lines())
        warnings += l.find("поток vesknet-udp-rx не запущен: ") != std::string::npos &&
                    l.find(" — строки сервера идут только по TCP") != std::string::npos;
    EXPECT_EQ(warnings, 1u);
}

// A lookup may hang for long; the frame that drops the attempt must not wait for it.
TEST(ConnectJob, DroppingAnAttemptDoesNotWaitForItsNameLookup) {
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool asked = false;
        bool open = false;
        bool answered = false;
    };
    auto gate = std::make_shared<Gate>();
    Resolver slow = [gate](const std::string&) -> Result<std::vector<IpAddress>> {
        std::unique_lock lock(gate->mutex);
        gate->asked = true;
        gate->changed.notify_all();
        gate->changed.wait_for(lock, 20s, [&] { return gate->open; });
        gate->answered = true;
        gate->changed.notify_all();
        return std::vector<IpAddress>{ip("127.0.0.1")};
    };
    {
        ConnectJob job("slow.test:1", "p", slow);
        std::unique_lock lock(gate->mutex);
        ASSERT_TRUE(gate->changed.wait_for(lock, 20s, [&] { return gate->asked; }));
    }
    std::unique_lock lock(gate->mutex);
    EXPECT_FALSE(gate->answered);
    gate->open = true;
    gate->changed.notify_all();
    EXPECT_TRUE(gate->changed.wait_for(lock, 20s, [&] { return gate->answered; }));
    lock.unlock();
    EXPECT_TRUE(testing::lookups_ended());
}

// Waits until `done` holds, at most 20 s.
bool wait_until(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (!done() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(2ms);
    return done();
}

// A match connection over one end of a local socket pair and a feed started on it; the test
// plays the server on `server_fd`.
struct LinkedFeed {
    int server_fd = -1;
    std::unique_ptr<MatchConnection> conn;
    std::unique_ptr<MatchFeed> feed;
};
LinkedFeed linked_feed() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return {};
    LinkedFeed l;
    l.server_fd = fds[1];
    l.conn = std::make_unique<MatchConnection>(std::make_shared<SharedSocket>(fds[0]), "127.0.0.1:1",
                                               std::make_shared<Inbox>(), Clock::now());
    l.feed = std::make_unique<MatchFeed>(5, 0, Clock::now());
    l.feed->start_feed(*l.conn);
    return l;
}

// A server that stops reading holds up neither the frame's lines nor the release of the feed
// and the connection, while the feed's sender sends its buckets too. The frame's part runs on
// a helper thread, so that a send caught waiting for the peer fails the test instead of
// hanging it.
TEST(MatchConnection, SendingAndReleasingNeverWaitForAPeerThatStoppedReading) {
    LinkedFeed link = linked_feed();
    ASSERT_GE(link.server_fd, 0);
    const int server_fd = link.server_fd;
    auto& conn = link.conn;
    auto& feed = link.feed;
    feed->set_match_start(Clock::now() - 10s);  // a hundred buckets due at once
    std::atomic<bool> done{false};
    size_t refused = 0;
    std::thread frame([&] {
        // 60 MB: far more than the send queue and the socket's buffers hold.
        const std::string line(60000, 'x');
        for (int i = 0; i < 1000; ++i) refused += !conn->send_line(line).has_value();
        (void)conn->send_line("PING 0");
        feed.reset();
        conn.reset();
        done = true;
    });
    const bool returned = wait_until([&] { return done.load(); });
    if (!returned) ::shutdown(server_fd, SHUT_RDWR);  // frees a send caught waiting
    frame.join();
    ::close(server_fd);
    EXPECT_TRUE(returned);
    EXPECT_GT(refused, 0u);
}

// Lines, command lines and bucket bodies from a hostile peer: nothing may crash.
TEST(Robustness, BrokenInputsNeverCrash) {
    const std::string inputs[] = {
        "",
        "\n",
        std::string("\0\0\0", 3),
        "\xFF\xFE\xFD",
        "C",
        "C 1 0 \xFF",
        "C 18446744073709551615 0 []",
        "C 99999999999999999999 0 []",
        "ACK 18446744073709551615 -9223372036854775808",
        "ACK 1 99999999999999999999",
        "START +1 +1",
        "GAMES ::: 1: :x 18446744073709551616:y",
        "U 1 2 3",
        std::string(10000, '['),
        std::string(10000, '{'),
        R"({"commands":[{"op":"move","lon":1e400,"lat":-1e400}]})",
        R"({"commands":[{"op":"hopper_launch","lon":1e308,"lat":1e308}]})",
        R"({"commands":[{"op":"select","ids":[18446744073709551615,1e30,-0]}]})",
        R"({"commands":[{"op":"produce","count":18446744073709551615}]})",
        R"({"commands":[{"op":"build","kind":"Reactor","lon":null,"lat":[]}]})",
        R"({"commands":[{"op":"stance","faction":18446744073709551615,"aggressive":"yes"}]})",
        R"([{"op":"build","kind":"Sabatier","n":[1e308,1e308,1e308]}])",
        R"([{"op":"build","kind":"Sabatier","n":[0,0,0]}])",
        R"([{"op":"produce","g":[1,2,"x"],"r":[1,2,3]},{"op":"gather","ids":{},"dep":1e99}])",
        R"([{"op":"move","ids":[1,2],"lon":1e999}])",
    };
    for (const auto& in : inputs) {
        (void)parse_server_line(in);
        (void)parse_server_line(trim(lenient_utf8(in)));
        (void)connector::parse_commands(in);
        (void)decode_bucket(in, 0);
        (void)decode_bucket(in, 1);
        LineSplitter splitter;
        std::vector<std::string> lines;
        (void)splitter.feed(in, lines);
    }
}

TEST(Robustness, TeardownWithASilentModuleAMatchAndAPendingReconnectJoinsEveryThread) {
    const auto before = threads::listed();
    {
        testing::FixtureServer server;
        auto port = connector::CommandPort::listen("127.0.0.1:0");
        ASSERT_TRUE(port);
        // A module that connects, takes a state and never answers.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons((*port)->port());
        ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        (*port)->send_state(connector::empty_state(0));

        NetSession s;
        s.print = [](const std::string&) {};
        auto conn = connect_match_server(server.address(), "p");
        ASSERT_TRUE(conn);
        s.connection = std::move(*conn);
        join_match(s, 5, 0, Clock::now());
        s.match->set_match_start(Clock::now());
        s.match->restart_feed(*s.connection);  // a second generation
        s.connect_job = std::make_unique<ConnectJob>(server.address(), "p");
        s.reconnecting = true;
        EXPECT_TRUE(wait_until([&] { return threads::since(before).size() > 4; }));
        s = NetSession{};
        port->reset();
        ::close(fd);
    }
    EXPECT_TRUE(wait_until([&] { return threads::since(before).empty(); }))
        << "left running: " << fmt::format("{}", threads::since(before));
}

// A bucket that finds the link's send queue full is kept and goes out once there is room,
// before any later one: the server gets every bucket, in order. (UDP repeats only bodies up to
// 1,000 bytes, so a bucket that never went out would hold both peers for good.)
TEST(MatchFeed, BucketsRefusedByAFullSendQueueGoOutLaterInOrder) {
    LinkedFeed link = linked_feed();
    ASSERT_GE(link.server_fd, 0);
    const int server_fd = link.server_fd;
    auto& conn = link.conn;
    auto& feed = link.feed;
    ASSERT_TRUE(testing::fill_send_queue(*conn));  // the server reads nothing yet
    feed->set_match_start(Clock::now());
    const auto closed = [&] {
        std::lock_guard lock(feed->shared()->mutex);
        return feed->shared()->state.next_send;
    };
    ASSERT_TRUE(wait_until([&] { return closed() >= 5; }));
    ASSERT_TRUE(conn->socket()->full_since());  // those five were refused

    // The server reads again: every bucket from 0 arrives, in order, past the fifth.
    const timeval deadline{20, 0};
    ::setsockopt(server_fd, SOL_SOCKET, SO_RCVTIMEO, &deadline, sizeof deadline);
    std::string carry;
    std::vector<uint64_t> buckets;
    char buf[65536];
    while (buckets.size() < 8) {
        const ssize_t n = ::recv(server_fd, buf, sizeof buf, 0);
        ASSERT_GT(n, 0);
        carry.append(buf, static_cast<size_t>(n));
        for (size_t lf; (lf = carry.find('\n')) != std::string::npos; carry.erase(0, lf + 1))
            if (carry.starts_with("B ")) buckets.push_back(std::stoull(carry.substr(2, carry.find(' ', 2) - 2)));
    }
    for (size_t i = 0; i < buckets.size(); ++i) EXPECT_EQ(buckets[i], i);
    feed.reset();
    conn.reset();
    ::close(server_fd);
}

}  // namespace
}  // namespace vesk::net_match
