#pragma once
// Background builders run below normal priority so the frame keeps its pace.

namespace vesk::planet_lod {

// Lowers the calling thread's scheduling priority (nice +10); failures are ignored.
void lower_thread_priority();

}  // namespace vesk::planet_lod
