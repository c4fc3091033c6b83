#pragma once
// std::unique_ptr and std::shared_ptr (with make_unique, make_shared and weak_ptr) for headers.
// libstdc++'s <memory> also brings the uninitialized-memory algorithms in their ranges and
// parallel forms, the atomic shared pointer and the allocator adaptors: as much again as the
// pointers themselves. Its pointer header holds what the headers here use; a source that needs
// the rest includes <memory> itself.

#if __has_include(<bits/shared_ptr.h>)
#include <bits/shared_ptr.h>
#else
#include <memory>
#endif
