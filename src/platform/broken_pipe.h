#pragma once
// A peer that closes its socket or pipe mid-write must not end the game: the write then fails
// with an error the caller handles, instead of the process taking SIGPIPE.

namespace vesk::platform {

// Ignores SIGPIPE for the whole process; call once at start-up, before any thread starts.
void ignore_broken_pipes();

}  // namespace vesk::platform
