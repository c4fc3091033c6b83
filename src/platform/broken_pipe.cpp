/*
 * Sets the process-wide SIGPIPE action to ignore, where the platform defines that signal.
 */
#include "platform/broken_pipe.h"

#include <csignal>

namespace vesk::platform {

void ignore_broken_pipes() {
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

}  // namespace vesk::platform
