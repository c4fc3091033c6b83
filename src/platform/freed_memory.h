#pragma once
// Memory a frame frees is taken again by the next one: the software GL driver's bins and vertex
// buffers, the frame's lists. Handed back to the system at the end of each frame, every page of
// it was faulted in and cleared again by the next, a fifth of a software-rendered frame's time.

namespace vesk::platform {

// Tells the C allocator to keep what the program frees for its next allocations instead of
// returning it to the system, large blocks included. Call once at start-up, before any thread
// starts. True when the allocator took the settings; false where it has none to take (another
// C library, or a sanitizer's allocator), and then nothing changes.
bool keep_freed_memory();

}  // namespace vesk::platform
