#pragma once
// Saving off the simulation thread: the worker copies the world into a SaveJob and hands it
// to a short-lived thread that encodes and writes it. Saves of one slot are written in the
// order they were asked for (each waits for the slot's previous save), and every save thread
// is joined before its owner goes away, so a save never outlives the application.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/result.h"
#include "core/smart_ptr.h"
#include "geo/sphere.h"
#include "world/save_state.h"

namespace vesk::sim_thread {

// Who asked for a save: the player is told of a failure for longer after a menu save.
enum class SaveAsker : uint8_t { Menu, Autosave };

// One save asked of the simulation thread. The autosave uses slot 9.
struct SaveRequest {
    uint64_t slot = 0;
    std::string name;
    DVec3 camera_focus{0.0, 1.0, 0.0};
    double camera_distance = 0.0;
    SaveAsker asker = SaveAsker::Menu;
};

// What a save thread owns: the finished save record and its slot.
struct SaveJob {
    uint64_t slot = 0;
    SaveState save;
    SaveAsker asker = SaveAsker::Menu;
};

// The outcome of one save; the error text when it was not written.
struct SaveResult {
    uint64_t slot = 0;
    SaveAsker asker = SaveAsker::Menu;
    std::optional<std::string> error;
};

// Outcomes in the order they happened, filled by the save threads and drained by the frame.
class SaveResults {
public:
    void push(SaveResult r);
    std::vector<SaveResult> take();

private:
    std::mutex mutex_;
    std::vector<SaveResult> results_;
};

// Writes a job; the game's writer is savegame::save_to_slot.
using SaveWriter = std::function<Result<void>(const SaveJob&)>;
SaveWriter slot_writer();

// Writes the job and logs the outcome ("Игра сохранена в слот {}" or the warn line); the
// outcome also goes into `results` when given.
void save_worker(const SaveJob& job, const SaveWriter& write, SaveResults* results = nullptr);
// The warn line of a save that was not written, and its record in `results` when given.
void report_save_failure(uint64_t slot, SaveAsker asker, std::string_view why, SaveResults* results);

class SaveThreads {
public:
    explicit SaveThreads(SaveWriter write);
    ~SaveThreads();  // joins every save thread
    SaveThreads(const SaveThreads&) = delete;
    SaveThreads& operator=(const SaveThreads&) = delete;

    // Starts the job's save thread. A thread that cannot start is reported with the warn
    // line of a failed save; the caller goes on.
    void start(SaveJob job);
    // Waits for every save started so far.
    void join_all();
    // Every outcome since the last call.
    std::vector<SaveResult> take_results() { return results_->take(); }
    SaveResults& results() { return *results_; }

private:
    SaveWriter write_;
    std::shared_ptr<SaveResults> results_ = std::make_shared<SaveResults>();
    std::mutex mutex_;
    // The newest save thread of each slot; each save thread first joins its slot's previous
    // one, so joining these joins them all.
    std::map<uint64_t, std::shared_ptr<std::thread>> newest_;
};

}  // namespace vesk::sim_thread
