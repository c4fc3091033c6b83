/*
 * Closes the read end of a pipe and checks that a write then returns -1 with EPIPE, because
 * SIGPIPE is ignored and no longer ends the process.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/broken_pipe.h"

namespace {

TEST(BrokenPipe, WriteToAClosedPipeFailsInsteadOfEndingTheProcess) {
    vesk::platform::ignore_broken_pipes();
    struct sigaction now {};
    ASSERT_EQ(sigaction(SIGPIPE, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_IGN);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    const char byte = 'x';
    errno = 0;
    EXPECT_EQ(write(fds[1], &byte, 1), -1);
    EXPECT_EQ(errno, EPIPE);
    close(fds[1]);
}

}  // namespace
