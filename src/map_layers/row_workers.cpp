#include "map_layers/row_workers.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace vesk::map_layers {

unsigned default_worker_count() {
    unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 4 : std::min(n, 16u);
}

void for_row_chunks(uint64_t rows, unsigned workers, const std::function<void(uint64_t, uint64_t)>& rows_fn) {
    workers = std::max(workers, 1u);
    uint64_t per_chunk = std::max<uint64_t>(1, (rows + workers - 1) / workers);
    std::vector<std::jthread> threads;
    for (uint64_t first = 0; first < rows; first += per_chunk) {
        uint64_t end = std::min(rows, first + per_chunk);
        threads.emplace_back([&rows_fn, first, end] { rows_fn(first, end); });
    }
}

}  // namespace vesk::map_layers
