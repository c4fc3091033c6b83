#include "core/stream_line.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include <pthread.h>

#include "core/run_report.h"

namespace vesk {
namespace {

// A closed pipe would raise SIGPIPE and end the process; block it for this write and
// swallow any that the write leaves pending.
void write_line_to(std::FILE* stream, std::string_view line) {
    std::string text(line);
    text.push_back('\n');
    sigset_t pipe_only, previous;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    const bool blocked = pthread_sigmask(SIG_BLOCK, &pipe_only, &previous) == 0;
    const bool was_blocked = blocked && sigismember(&previous, SIGPIPE) == 1;
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
    std::clearerr(stream);
    if (blocked && !was_blocked) {
        const timespec zero{0, 0};
        while (sigtimedwait(&pipe_only, nullptr, &zero) == SIGPIPE) {
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
}

}  // namespace

void write_stderr_line(std::string_view line) { write_line_to(stderr, line); }

void write_stdout_line(std::string_view line) { write_line_to(stdout, line); }

void end_process_now(int code) {
    // Lines still buffered (standard output into a pipe is block-buffered) must not be lost.
    std::signal(SIGPIPE, SIG_IGN);
    run_report::print_once();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

}  // namespace vesk
