/*
 * Runs each save on its own short-lived thread, which calls the writer, logs the outcome and
 * queues a SaveResult when a queue is given. Threads of one slot form a chain through newest_,
 * while different slots may write at the same time. The result list has its own mutex because save
 * threads push into it while another thread drains it.
 */
#include "sim_thread/save_threads.h"

#include <limits>
#include <system_error>
#include <utility>
#include <vector>

#include "core/log.h"
#include "savegame/slots.h"

namespace vesk::sim_thread {

namespace {
log::Target& save_threads_lg() { return log::target("vesk::sim_thread"); }
}  // namespace

void SaveResults::push(SaveResult r) {
    std::lock_guard lock(mutex_);
    results_.push_back(std::move(r));
}

std::vector<SaveResult> SaveResults::take() {
    // Swapping under the lock hands over the whole list and leaves an empty one, so no outcome is
    // returned twice.
    std::lock_guard lock(mutex_);
    std::vector<SaveResult> out;
    out.swap(results_);
    return out;
}

void report_save_failure(uint64_t slot, SaveAsker asker, std::string_view why, SaveResults* results) {
    save_threads_lg().warn("СОХРАНЕНИЕ слота {} не удалось: {}", slot, why);
    if (results) results->push({slot, asker, std::string(why)});
}

// A plain cast would wrap: slot 4294967297 would become 1 and overwrite that save, so the number
// is clamped instead.
SaveWriter slot_writer() {
    return [](const SaveJob& job) -> Result<void> {
        // Slots past int's range are not slots; save_to_slot refuses them by number.
        const int slot = job.slot > static_cast<uint64_t>(std::numeric_limits<int>::max())
                             ? std::numeric_limits<int>::max()
                             : static_cast<int>(job.slot);
        return savegame::save_to_slot(slot, job.save);
    };
}

void save_worker(const SaveJob& job, const SaveWriter& write, SaveResults* results) {
    Result<void> r = write(job);
    if (r) {
        save_threads_lg().info("Игра сохранена в слот {}", job.slot);
        if (results) results->push({job.slot, job.asker, std::nullopt});
    } else {
        report_save_failure(job.slot, job.asker, r.error().to_string(), results);
    }
}

SaveThreads::SaveThreads(SaveWriter write) : write_(std::move(write)) {}

SaveThreads::~SaveThreads() { join_all(); }

void SaveThreads::start(SaveJob job) {
    std::lock_guard lock(mutex_);
    std::shared_ptr<std::thread> previous;
    if (auto it = newest_.find(job.slot); it != newest_.end()) previous = it->second;
    // Copied before the move below empties job, because both catch blocks still need them.
    const uint64_t slot = job.slot;
    const SaveAsker asker = job.asker;
    try {
        auto job_ptr = std::make_shared<SaveJob>(std::move(job));
        // The thread captures its own copy of the writer and shares the results, so it does not
        // read this object while it runs.
        auto t = std::make_shared<std::thread>([previous, job_ptr, write = write_, results = results_] {
            if (previous && previous->joinable()) previous->join();
            save_worker(*job_ptr, write, results.get());
        });
        newest_[slot] = std::move(t);
    } catch (const std::system_error& e) {
        // newest_ still holds the slot's previous thread here, so join_all can still reach it.
        report_save_failure(slot, asker, e.what(), results_.get());
    } catch (const std::bad_alloc& e) {
        report_save_failure(slot, asker, e.what(), results_.get());
    }
}

// Joins outside the lock, so a long write does not block start(). A repeated call finds an empty
// map and returns.
void SaveThreads::join_all() {
    std::map<uint64_t, std::shared_ptr<std::thread>> threads;
    {
        std::lock_guard lock(mutex_);
        threads.swap(newest_);
    }
    for (auto& [slot, t] : threads)
        if (t->joinable()) t->join();
}

}  // namespace vesk::sim_thread
