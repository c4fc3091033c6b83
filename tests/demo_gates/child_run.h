#pragma once
// Runs a function that ends the process in a forked child whose standard streams are pipes,
// and hands back what the parent saw: the exit status and both streams' text.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace vesk::test {

struct ChildRun {
    bool exited = false;  // false: ended by a signal
    int code = -1;
    std::string out;
    std::string err;
};

inline std::string read_all(int fd) {
    std::string text;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    return text;
}

// `close_err_reader`: the parent closes standard error's reading end before the child runs,
// so every write to it fails.
inline ChildRun run_in_child(const std::function<void()>& body, bool close_err_reader = false) {
    int out[2], err[2], go[2];
    if (pipe(out) != 0 || pipe(err) != 0 || pipe(go) != 0) return {};
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        close(err[0]);
        close(go[1]);
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        char c;
        (void)read(go[0], &c, 1);  // wait until the parent has arranged the pipes
        body();
        _exit(99);
    }
    close(out[1]);
    close(err[1]);
    close(go[0]);
    if (close_err_reader) close(err[0]);
    (void)write(go[1], "g", 1);
    close(go[1]);
    ChildRun r;
    r.out = read_all(out[0]);
    if (!close_err_reader) r.err = read_all(err[0]);
    close(out[0]);
    if (!close_err_reader) close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.exited = WIFEXITED(status);
    r.code = r.exited ? WEXITSTATUS(status) : -WTERMSIG(status);
    return r;
}

}  // namespace vesk::test
