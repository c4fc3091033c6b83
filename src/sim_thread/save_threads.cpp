#include "sim_thread/save_threads.h"

#include <limits>
#include <system_error>
#include <utility>
#include <vector>

#include "core/log.h"
#include "savegame/slots.h"

namespace vesk::sim_thread {

namespace {
spdlog::logger& lg() { return log::target("vesk::sim_thread"); }

void report_failure(uint64_t slot, std::string_view why) {
    lg().warn("СОХРАНЕНИЕ слота {} не удалось: {}", slot, why);
}
}  // namespace

SaveWriter slot_writer() {
    return [](const SaveJob& job) -> Result<void> {
        // Slots past int's range are not slots; save_to_slot refuses them by number.
        const int slot = job.slot > static_cast<uint64_t>(std::numeric_limits<int>::max())
                             ? std::numeric_limits<int>::max()
                             : static_cast<int>(job.slot);
        return savegame::save_to_slot(slot, job.save);
    };
}

void save_worker(const SaveJob& job, const SaveWriter& write) {
    Result<void> r = write(job);
    if (r) {
        lg().info("Игра сохранена в слот {}", job.slot);
    } else {
        report_failure(job.slot, r.error().to_string());
    }
}

SaveThreads::SaveThreads(SaveWriter write) : write_(std::move(write)) {}

SaveThreads::~SaveThreads() { join_all(); }

void SaveThreads::start(SaveJob job) {
    std::lock_guard lock(mutex_);
    std::shared_ptr<std::thread> previous;
    if (auto it = newest_.find(job.slot); it != newest_.end()) previous = it->second;
    const uint64_t slot = job.slot;
    try {
        auto job_ptr = std::make_shared<SaveJob>(std::move(job));
        auto t = std::make_shared<std::thread>([previous, job_ptr, write = write_] {
            if (previous && previous->joinable()) previous->join();
            save_worker(*job_ptr, write);
        });
        newest_[slot] = std::move(t);
    } catch (const std::system_error& e) {
        report_failure(slot, e.what());
    } catch (const std::bad_alloc& e) {
        report_failure(slot, e.what());
    }
}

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
