/*
 * Checks that writing to a stderr whose reader is gone leaves the process running.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "core/stream_line.h"

using namespace vesk;

TEST(StreamLine, ClosedPipeDoesNotEndTheProcess) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const int saved = dup(STDERR_FILENO);
    ASSERT_GE(saved, 0);
    close(fds[0]);  // nobody will ever read
    ASSERT_GE(dup2(fds[1], STDERR_FILENO), 0);
    // Stderr is now the pipe's sole write end; a write there raises SIGPIPE, which by default
    // kills the process.
    close(fds[1]);

    write_stderr_line("VESK_AUDIO_DBG ЦЕХ: звук открытия ворот, gain=1.00");
    write_stderr_line("still alive");

    dup2(saved, STDERR_FILENO);
    close(saved);
    SUCCEED();
}
