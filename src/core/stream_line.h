#pragma once
// One whole line to a standard stream, and the immediate end of the process that the
// self-tests use after their result line.

#include <string_view>

namespace vesk {

// Writes the line and a line feed to standard error and flushes it. A failed write (a closed
// pipe, a full disk) is ignored: a report line must never stop the game.
void write_stderr_line(std::string_view line);
// The same for standard output.
void write_stdout_line(std::string_view line);

// Flushes both standard streams and ends the process at once with the code: no destructors,
// no atexit handlers, nothing waits for the other threads (like the watchdog).
[[noreturn]] void end_process_now(int code);

}  // namespace vesk
