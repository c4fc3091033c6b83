// vesk_match_run: one network run of two `vesk` processes against the match-server fixture.
// The host's and the joiner's lobbies are driven through each one's command port (CONNECT/1):
// the host presses MenuNet, NetServer0 and NetHost; the joiner, once the game is hosted,
// MenuNet, NetServer0 and NetJoin0 (the fixture lists the hosted game to it). Both must exit
// with the expected code, print every expected line and leave every expected file.
//
// vesk_match_run --vesk PATH --run-dir DIR --exit-after S --expect-exit CODE
//                [--env VAR=value]... [--expect-line TEXT]... [--expect-file PATH]...
//                [--expect-png PATH WIDTH HEIGHT]
// Files are relative to each peer's working folder.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts a fixture match server and two child processes pointed at it, gathers each child's output
// in a Peer, and runs one lobby driver thread per child. The drivers share the server's record of
// client lines: the joiner's driver holds back until it shows a hosted game. The main thread reaps
// both children first, then stops and joins the drivers, then the stream readers, and only then
// stops the server. Checks run last, on the complete output, and failures from both children are
// gathered into one report.
extern char** environ;

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "net_match/fixture_server.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using vesk::net_match::testing::FixtureServer;

struct Options {
    std::string vesk;
    fs::path run_dir;
    // Seconds. Passed to each child as VESK_EXIT_AFTER, and also the base of the runner's own time
    // limit in main.
    int exit_after = 300;
    int expect_exit = 0;
    std::vector<std::string> envs;
    std::vector<std::string> lines;
    std::vector<std::string> files;
    std::optional<std::tuple<std::string, uint32_t, uint32_t>> png;
};

std::optional<Options> parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Steps i onto the word it returns, so the loop's own ++i then lands on the next option
        // name.
        auto next = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        // The value is taken before the name is looked at, so an option in last place with no
        // value fails the parse whatever it is called.
        std::optional<std::string> v = next();
        if (!v) return std::nullopt;
        if (a == "--vesk") o.vesk = *v;
        else if (a == "--run-dir") o.run_dir = *v;
        else if (a == "--exit-after") o.exit_after = std::stoi(*v);
        else if (a == "--expect-exit") o.expect_exit = std::stoi(*v);
        else if (a == "--env") o.envs.push_back(*v);
        else if (a == "--expect-line") o.lines.push_back(*v);
        else if (a == "--expect-file") o.files.push_back(*v);
        else if (a == "--expect-png") {
            // Takes two words more than the others: for "--expect-png shot.png 640 480", v is
            // shot.png and these calls give 640 and 480. A repeated --expect-png replaces the
            // earlier one.
            const auto w = next();
            const auto h = next();
            if (!w || !h) return std::nullopt;
            o.png = std::tuple{*v, static_cast<uint32_t>(std::stoul(*w)), static_cast<uint32_t>(std::stoul(*h))};
        } else return std::nullopt;
    }
    // These two have no usable default; the rest may be left out.
    if (o.vesk.empty() || o.run_dir.empty()) return std::nullopt;
    return o;
}

// One `vesk` child with both streams read into text as they come.
struct Peer {
    std::string name;
    fs::path dir;
    pid_t pid = -1;
    // Guards out and err, which the two reader threads append to while a driver thread searches
    // err for the port.
    std::mutex mutex;
    std::string out;
    std::string err;
    std::thread out_reader;
    std::thread err_reader;
    // Set by main once the child is reaped: the exit code, or the negated signal number.
    std::optional<int> code;

    std::string err_text() {
        std::lock_guard lock(mutex);
        return err;
    }
    std::string all_text() {
        std::lock_guard lock(mutex);
        // All of the output first, then all of the errors: the order in time between the two
        // streams is not kept.
        return out + err;
    }
};

// Thread body for one stream. It ends when every write end of the pipe is closed, which is why
// start_peer closes the parent's copies right after the fork. The lock is taken after the read, so
// a quiet stream never blocks the other reader or a driver.
void read_into(int fd, Peer& p, std::string Peer::*stream) {
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        std::lock_guard lock(p.mutex);
        (p.*stream).append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
}

// Empties the peer's folder, creates data and work in it, and launches the child with its output
// piped to two reader threads. The removal is recursive and keeps files of an earlier run from
// meeting this run's expectations. The Peer must stay in place until both readers are joined, as
// they hold a reference to it.
bool start_peer(Peer& p, const Options& o, const std::string& server) {
    fs::remove_all(p.dir);
    fs::create_directories(p.dir / "data");
    fs::create_directories(p.dir / "work");
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) return false;
    // The caller's environment without its game switches, then the run's.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).rfind("VESK_", 0) != 0) env.emplace_back(*e);
    const std::vector<std::string> run_env = {
        "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "VESK_FULLSCREEN=0", "VESK_LOG_STYLE=never",
        "ASAN_OPTIONS=detect_leaks=0:intercept_tls_get_addr=0", "LP_NUM_THREADS=1", "VESK_CONNECT=0",
        "VESK_DATA_DIR=" + (p.dir / "data").string(), "VESK_EXIT_AFTER=" + std::to_string(o.exit_after),
        "VESK_NET_SERVER=" + server,
    };
    env.insert(env.end(), run_env.begin(), run_env.end());
    env.insert(env.end(), o.envs.begin(), o.envs.end());
    // Everything the child needs is made before the fork: the fixture's threads run beside it.
    std::vector<char*> envp;
    // These pointers borrow the strings in env, so env must not change from here until the exec.
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = o.vesk;
    char* child_argv[] = {exe.data(), nullptr};
    const std::string work = (p.dir / "work").string();
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::close(out[0]);
        ::close(err[0]);
        ::close(out[1]);
        ::close(err[1]);
        // A failed chdir shows up in main as exit code 126 and a failed exec as 127. The exec
        // follows the chdir, so a relative --vesk path is resolved from the work folder. _exit
        // leaves the parent's copied stdio buffers unflushed.
        if (::chdir(work.c_str()) != 0) ::_exit(126);
        ::execve(exe.c_str(), child_argv, envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    p.pid = pid;
    p.out_reader = std::thread(read_into, out[0], std::ref(p), &Peer::out);
    p.err_reader = std::thread(read_into, err[0], std::ref(p), &Peer::err);
    return true;
}

// The side-0 command port the peer logged, once it has.
std::optional<uint16_t> command_port(Peer& p) {
    // Must match the game's log wording exactly, or the driver keeps polling until it is told to
    // stop. The match results point into the text searched, so that text is kept in a local
    // variable.
    static const std::regex LINE("CONNECT/1: порт 0 стороны 0 — взят свободный порт ([0-9]+)");
    std::smatch m;
    const std::string text = p.err_text();
    if (!std::regex_search(text, m, LINE)) return std::nullopt;
    return static_cast<uint16_t>(std::stoul(m[1].str()));
}

int connect_to(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    // Answers are short lines; this sends each at once instead of holding it to be merged with
    // later data.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// One state line from the game, waiting at most a second; none on timeout, "" at the end.
std::optional<std::string> read_state(int fd, std::string& carry) {
    for (;;) {
        // Bytes past the first line feed stay in carry for the next call. With "A\nB\nC" two calls
        // return "A" and "B" without polling, and the third waits for the rest of C. An empty line
        // looks the same to the caller as the end.
        if (const size_t lf = carry.find('\n'); lf != std::string::npos) {
            std::string line = carry.substr(0, lf);
            carry.erase(0, lf + 1);
            return line;
        }
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, 1000) <= 0) return std::nullopt;
        char buf[65536];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return std::string{};
        carry.append(buf, static_cast<size_t>(n));
    }
}

bool send_line(int fd, const std::string& line) {
    const std::string bytes = line + "\n";
    // MSG_NOSIGNAL turns a write to a departed peer into a failed send instead of a SIGPIPE that
    // would end the runner. A partial send counts as failure too.
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// Gives, for NetHost, {"commands":[{"op":"press","id":"NetHost"}]}. The id goes in unescaped, so
// it must hold no quotes or backslashes.
std::string press(const char* id) { return std::string(R"({"commands":[{"op":"press","id":")") + id + R"("}]})"; }
constexpr const char* NOTHING = R"({"commands":[]})";

// Tests the start of each line from every client, so either driver can use it to see what the
// other peer has done.
bool client_sent(const FixtureServer& server, const std::string& word) {
    for (size_t i = 0; i < server.clients(); ++i)
        for (const std::string& l : server.lines(i))
            if (l.rfind(word, 0) == 0) return true;
    return false;
}

// The fixture's client that has not hosted: the joiner.
std::optional<size_t> joiner_client(const FixtureServer& server) {
    if (server.clients() < 2) return std::nullopt;
    // Returns the first client without a HOST line, so it means the joiner only after the host has
    // sent HOST; before that it would give client 0. drive_lobby asks only inside that condition.
    for (size_t i = 0; i < server.clients(); ++i) {
        bool hosted = false;
        for (const std::string& l : server.lines(i)) hosted |= l.rfind("HOST", 0) == 0;
        if (!hosted) return i;
    }
    return std::nullopt;
}

// Drives one peer's lobby through its command port, then answers every state with nothing
// until the peer goes away.
void drive_lobby(Peer& p, FixtureServer& server, bool host, const std::atomic<bool>& stop) {
    int fd = -1;
    // The port is known only after the peer has logged it, so a missing line and a refused
    // connection are both retried every 200 ms.
    while (!stop && fd < 0) {
        if (auto port = command_port(p)) fd = connect_to(*port);
        if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    if (fd < 0) return;
    std::string carry;
    int stage = 0;
    bool games_sent = false;
    auto last_press = Clock::now() - std::chrono::seconds(10);
    while (!stop) {
        const auto state = read_state(fd, carry);
        // A timeout only loops back to look at stop, so the driver notices the end of the run
        // within about a second.
        if (!state) continue;
        if (state->empty()) break;
        std::string answer = NOTHING;
        // After MenuNet is pressed, states arriving in the next 700 ms are answered with NOTHING,
        // and the first one later gets NetServer0.
        const bool paced = Clock::now() - last_press > std::chrono::milliseconds(700);
        if (host) {
            // Stage 2 is the last: NetHost is pressed again at each paced state until the server
            // has seen a HOST line, so a press without effect is repeated.
            if (stage == 0) answer = press("MenuNet"), stage = 1;
            else if (stage == 1 && paced) answer = press("NetServer0"), stage = 2;
            else if (stage == 2 && paced && !client_sent(server, "HOST")) answer = press("NetHost");
        } else if (client_sent(server, "HOST")) {
            if (stage == 0) answer = press("MenuNet"), stage = 1;
            else if (stage == 1 && paced) answer = press("NetServer0"), stage = 2;
            else if (stage == 2 && !client_sent(server, "JOIN")) {
                const auto joiner = joiner_client(server);
                // The game list must reach the joiner before NetJoin0 is pressed. The flag is set
                // only when send_raw reports success, so a failed send is tried again at the next
                // state, and a successful one is not repeated.
                if (joiner && !games_sent) games_sent = server.send_raw(*joiner, "GAMES 1:HOST\n");
                if (games_sent && paced) answer = press("NetJoin0");
            }
        }
        if (answer != NOTHING) last_press = Clock::now();
        // Exactly one line goes back for each state, even when there is nothing to press.
        if (!send_line(fd, answer)) break;
    }
    ::close(fd);
}

bool png_size(const fs::path& path, uint32_t& w, uint32_t& h) {
    std::ifstream in(path, std::ios::binary);
    unsigned char b[24];
    if (!in.read(reinterpret_cast<char*>(b), sizeof b)) return false;
    // In a PNG the width and height are big-endian 32-bit numbers at bytes 16 and 20, after the
    // signature and the IHDR chunk's length and type. Bytes 00 00 05 00 give 1280. A file shorter
    // than 24 bytes fails the read above.
    w = (uint32_t{b[16]} << 24) | (uint32_t{b[17]} << 16) | (uint32_t{b[18]} << 8) | b[19];
    h = (uint32_t{b[20]} << 24) | (uint32_t{b[21]} << 16) | (uint32_t{b[22]} << 8) | b[23];
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = parse(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: vesk_match_run --vesk PATH --run-dir DIR --exit-after S --expect-exit CODE "
                             "[--env VAR=value]... [--expect-line TEXT]... [--expect-file PATH]... "
                             "[--expect-png PATH W H]\n");
        return 2;
    }
    const Options& o = *options;
    FixtureServer::Options fixture;
    fixture.relay = true;
    fixture.stand_in_for_gone = true;
    FixtureServer server(fixture);

    const auto started = Clock::now();
    Peer peers[2];
    peers[0].name = "host";
    peers[1].name = "join";
    std::atomic<bool> stop{false};
    std::vector<std::thread> drivers;
    for (size_t i = 0; i < 2; ++i) {
        peers[i].dir = o.run_dir / peers[i].name;
        if (!start_peer(peers[i], o, server.address())) {
            std::fprintf(stderr, "cannot start %s\n", peers[i].name.c_str());
            return 1;
        }
    }
    for (size_t i = 0; i < 2; ++i)
        drivers.emplace_back(drive_lobby, std::ref(peers[i]), std::ref(server), i == 0, std::cref(stop));

    // Both end by themselves; the watchdog bound plus a margin ends what does not.
    const auto limit = started + std::chrono::seconds(o.exit_after + 30);
    // The peers are awaited in turn but share one limit: with the default of 300 it falls 330 s
    // after the start, not 330 s for each.
    for (Peer& p : peers) {
        int status = 0;
        for (;;) {
            const pid_t r = ::waitpid(p.pid, &status, WNOHANG);
            if (r == p.pid) break;
            if (Clock::now() > limit) {
                ::kill(p.pid, SIGKILL);
                ::waitpid(p.pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // A peer killed at the limit gets -9, which no normal exit can produce.
        p.code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }
    // The drivers use the server and the peers' text, so they are joined before the server stops.
    // Joining the readers makes the text complete before it is checked.
    stop = true;
    for (std::thread& t : drivers) t.join();
    for (Peer& p : peers) {
        p.out_reader.join();
        p.err_reader.join();
    }
    server.stop();

    std::string failures;
    for (Peer& p : peers) {
        const std::string text = p.all_text();
        std::ofstream(p.dir / "output.txt") << text;
        if (*p.code != o.expect_exit)
            failures += p.name + ": exit code " + std::to_string(*p.code) + ", expected " + std::to_string(o.expect_exit) + "\n";
        // A plain substring search over both streams, so TEXT may be just part of a line, and both
        // peers must print it.
        for (const std::string& l : o.lines)
            if (text.find(l) == std::string::npos) failures += p.name + ": missing line: " + l + "\n";
        for (const std::string& f : o.files)
            if (!fs::exists(p.dir / "work" / f)) failures += p.name + ": no file " + f + "\n";
        if (o.png) {
            const auto& [file, want_w, want_h] = *o.png;
            uint32_t w = 0, h = 0;
            if (!png_size(p.dir / "work" / file, w, h))
                failures += p.name + ": no image " + file + "\n";
            else if (w != want_w || h != want_h)
                failures += p.name + ": image " + file + " is " + std::to_string(w) + "x" + std::to_string(h) + "\n";
        }
    }
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - started).count();
    std::fprintf(stderr, "match run: %lld s wall time\n", static_cast<long long>(secs));
    if (failures.empty()) return 0;
    std::fputs(failures.c_str(), stderr);
    for (Peer& p : peers) std::fprintf(stderr, "--- %s output ---\n%s\n", p.name.c_str(), p.all_text().c_str());
    return 1;
}
