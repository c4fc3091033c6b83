// vesk_run_watch: runs one command, passing its standard output and error through, and ends it
// early once every stop pattern has matched a line of its output (either stream), in their
// order: each pattern in a line after the one that matched the pattern before it. Used by the
// whole-game runs of programs that never end by themselves (demos, watchers).
//
// vesk_run_watch [--stop REGEX]... [--stopped-file PATH]
//                [--service-env VAR --service-arg ARG...] -- COMMAND [ARG]...
//
// Exit code: the command's own; 128 + signal when a signal ended it. When the patterns all
// matched, the command is killed, PATH (if given) is written with the matched lines, and the
// exit code is 0.
//
// A service (e.g. a fake provider the command talks to) is started first from the
// --service-arg words; the first line it prints is put into VAR for the command, and the
// service is ended (SIGTERM) once the command has ended.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <optional>
#include <utility>
#include <regex>
#include <string>
#include <vector>

namespace {

struct Options {
    std::vector<std::string> stops;
    std::string stopped_file;
    std::string service_env;
    std::vector<std::string> service;
    std::vector<std::string> command;
};

std::optional<Options> parse(int argc, char** argv) {
    Options o;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") break;
        if (i + 1 >= argc) return std::nullopt;
        if (a == "--stop") o.stops.push_back(argv[++i]);
        else if (a == "--stopped-file") o.stopped_file = argv[++i];
        else if (a == "--service-env") o.service_env = argv[++i];
        else if (a == "--service-arg") o.service.push_back(argv[++i]);
        else return std::nullopt;
    }
    for (++i; i < argc; ++i) o.command.push_back(argv[i]);
    if (o.command.empty() || o.service.empty() != o.service_env.empty()) return std::nullopt;
    return o;
}

std::vector<char*> argv_of(const std::vector<std::string>& words) {
    std::vector<char*> v;
    for (const auto& w : words) v.push_back(const_cast<char*>(w.c_str()));
    v.push_back(nullptr);
    return v;
}

constexpr int SERVICE_START_MS = 20000;

// Starts the service and reads its first line; none (and the service ended) when it prints
// none in time.
std::optional<std::pair<pid_t, std::string>> start_service(const std::vector<std::string>& words) {
    int line_pipe[2];
    if (::pipe(line_pipe) != 0) return std::nullopt;
    std::vector<char*> args = argv_of(words);
    const pid_t pid = ::fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
        ::dup2(line_pipe[1], 1);
        ::close(line_pipe[0]);
        ::close(line_pipe[1]);
        ::execvp(args[0], args.data());
        std::perror("vesk_run_watch: service exec");
        ::_exit(127);
    }
    ::close(line_pipe[1]);
    std::string line;
    for (int waited = 0; waited < SERVICE_START_MS;) {
        pollfd p{line_pipe[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) {
            waited += 100;
            continue;
        }
        char c = 0;
        if (::read(line_pipe[0], &c, 1) != 1) break;
        if (c == '\n') {
            ::close(line_pipe[0]);
            return std::pair{pid, line};
        }
        line.push_back(c);
    }
    ::close(line_pipe[0]);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return std::nullopt;
}

void end_service(pid_t pid) {
    ::kill(pid, SIGTERM);
    while (::waitpid(pid, nullptr, 0) < 0)
        if (errno != EINTR) break;
}

// The patterns, matched in their order: each is looked for in the lines after the one that
// matched the pattern before it (so a later pattern can ask for a line that follows an
// earlier one); the line that matched each.
struct StopWatch {
    std::vector<std::regex> patterns;
    std::vector<std::string> matched;  // empty while unmatched

    explicit StopWatch(const std::vector<std::string>& texts) {
        for (const auto& t : texts) patterns.emplace_back(t);
        matched.resize(patterns.size());
    }
    void see(const std::string& line) {
        size_t next = 0;
        while (next < matched.size() && !matched[next].empty()) ++next;
        if (next < patterns.size() && std::regex_search(line, patterns[next])) matched[next] = line.empty() ? " " : line;
    }
    bool all() const {
        if (patterns.empty()) return false;
        for (const auto& m : matched)
            if (m.empty()) return false;
        return true;
    }
};

// One of the child's streams: passed through as it comes, scanned line by line.
struct Stream {
    int fd = -1;
    FILE* out = nullptr;
    std::string partial;

    // False at the end of the stream.
    bool pump(StopWatch& watch) {
        char buf[16384];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) {
            if (!partial.empty()) watch.see(partial);
            partial.clear();
            return false;
        }
        std::fwrite(buf, 1, static_cast<size_t>(n), out);
        std::fflush(out);
        partial.append(buf, static_cast<size_t>(n));
        size_t start = 0;
        for (size_t nl; (nl = partial.find('\n', start)) != std::string::npos; start = nl + 1)
            watch.see(partial.substr(start, nl - start));
        partial.erase(0, start);
        return true;
    }
};

int exit_code_of(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Options> opts = parse(argc, argv);
    if (!opts) {
        std::fprintf(stderr,
                     "usage: vesk_run_watch [--stop REGEX]... [--stopped-file PATH] "
                     "[--service-env VAR --service-arg ARG...] -- COMMAND [ARG]...\n");
        return 64;
    }
    std::optional<StopWatch> watch;
    try {
        watch.emplace(opts->stops);
    } catch (const std::regex_error& e) {
        std::fprintf(stderr, "vesk_run_watch: bad stop pattern: %s\n", e.what());
        return 64;
    }

    std::optional<pid_t> service;
    if (!opts->service.empty()) {
        const auto started = start_service(opts->service);
        if (!started) {
            std::fprintf(stderr, "vesk_run_watch: the service %s printed no first line\n", opts->service[0].c_str());
            return 70;
        }
        service = started->first;
        ::setenv(opts->service_env.c_str(), started->second.c_str(), 1);
    }

    int out_pipe[2];
    int err_pipe[2];
    if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) {
        std::perror("vesk_run_watch: pipe");
        return 70;
    }
    std::vector<char*> child_argv = argv_of(opts->command);
    const pid_t pid = ::fork();
    if (pid < 0) {
        std::perror("vesk_run_watch: fork");
        return 70;
    }
    if (pid == 0) {
        ::dup2(out_pipe[1], 1);
        ::dup2(err_pipe[1], 2);
        for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) ::close(fd);
        ::execvp(child_argv[0], child_argv.data());
        std::perror("vesk_run_watch: exec");
        ::_exit(127);
    }
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);

    Stream streams[2] = {{out_pipe[0], stdout, {}}, {err_pipe[0], stderr, {}}};
    bool open[2] = {true, true};
    bool stopped = false;
    while ((open[0] || open[1]) && !stopped) {
        pollfd fds[2];
        for (int i = 0; i < 2; ++i) fds[i] = {open[i] ? streams[i].fd : -1, POLLIN, 0};
        if (::poll(fds, 2, -1) < 0) continue;
        for (int i = 0; i < 2; ++i)
            if (open[i] && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) open[i] = streams[i].pump(*watch);
        stopped = watch->all();
    }
    if (stopped) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) break;
    if (service) end_service(*service);
    if (!stopped) return exit_code_of(status);
    if (!opts->stopped_file.empty()) {
        std::ofstream f(opts->stopped_file);
        for (const auto& line : watch->matched) f << line << "\n";
    }
    return 0;
}
