#pragma once
// Scoped worker pool over whole rows: one thread per chunk, each writes only its own rows,
// and the call returns after joining them all.

#include <cstdint>
#include <functional>

namespace vesk::map_layers {

// min(processors, 16), or 4 when the system reports none.
unsigned default_worker_count();

// Calls rows_fn(first_row, end_row) for chunks of max(1, ceil(rows / workers)) rows, each on
// its own thread.
void for_row_chunks(uint64_t rows, unsigned workers, const std::function<void(uint64_t, uint64_t)>& rows_fn);

}  // namespace vesk::map_layers
