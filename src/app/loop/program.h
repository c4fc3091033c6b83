#pragma once
// The program's entry: start-up lines, command line, the event loop and its end.

namespace vesk::app {

// Returns the process exit code: 0 after a normal end, 1 when the event loop cannot run or
// the start-up failed.
int run_program(int argc, char** argv);

}  // namespace vesk::app
