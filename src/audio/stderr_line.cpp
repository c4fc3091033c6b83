#include "audio/stderr_line.h"

#include <csignal>
#include <cstdio>
#include <ctime>
#include <string>

#include <pthread.h>

namespace vesk::audio {

void write_stderr_line(std::string_view line) {
    std::string text(line);
    text.push_back('\n');
    // A closed pipe would raise SIGPIPE and end the process; block it for this write and
    // swallow any that the write leaves pending.
    sigset_t pipe_only, previous;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    const bool blocked = pthread_sigmask(SIG_BLOCK, &pipe_only, &previous) == 0;
    const bool was_blocked = blocked && sigismember(&previous, SIGPIPE) == 1;
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    std::clearerr(stderr);
    if (blocked && !was_blocked) {
        const timespec zero{0, 0};
        while (sigtimedwait(&pipe_only, nullptr, &zero) == SIGPIPE) {
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
}

}  // namespace vesk::audio
