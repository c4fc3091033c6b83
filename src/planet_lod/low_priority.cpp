#include "planet_lod/low_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vesk::planet_lod {

void lower_thread_priority() {
    // On Linux the nice value is per thread when addressed by the thread id.
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    (void)::setpriority(PRIO_PROCESS, tid, 10);
}

}  // namespace vesk::planet_lod
