#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include <string>

#include "connector/command_line.h"
#include "connector/command_port.h"
#include "fixture_server.h"
#include "net_match/driver.h"
#include "net_match/payloads.h"

namespace vesk::net_match {
namespace {

using namespace std::chrono_literals;

size_t thread_count() {
    size_t n = 0;
    if (DIR* d = ::opendir("/proc/self/task")) {
        while (const dirent* e = ::readdir(d)) n += e->d_name[0] != '.';
        ::closedir(d);
    }
    return n;
}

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
    const size_t before = thread_count();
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
        std::this_thread::sleep_for(50ms);
        EXPECT_GT(thread_count(), before + 4);
        s = NetSession{};
        port->reset();
        ::close(fd);
    }
    EXPECT_EQ(thread_count(), before);
}

}  // namespace
}  // namespace vesk::net_match
