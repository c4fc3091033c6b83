#pragma once
// Saving off the simulation thread: the worker copies the world into a SaveJob and hands it
// to a short-lived thread that encodes and writes it. Saves of one slot are written in the
// order they were asked for (each waits for the slot's previous save), and every save thread
// is joined before its owner goes away, so a save never outlives the application.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/result.h"
#include "geo/sphere.h"
#include "world/save_state.h"

namespace vesk::sim_thread {

// One save asked of the simulation thread. The autosave uses slot 9.
struct SaveRequest {
    uint64_t slot = 0;
    std::string name;
    DVec3 camera_focus{0.0, 1.0, 0.0};
    double camera_distance = 0.0;
};

// What a save thread owns: the finished save record and its slot.
struct SaveJob {
    uint64_t slot = 0;
    SaveState save;
};

// Writes a job; the game's writer is savegame::save_to_slot.
using SaveWriter = std::function<Result<void>(const SaveJob&)>;
SaveWriter slot_writer();

// Writes the job and logs the outcome ("Игра сохранена в слот {}" or the warn line).
void save_worker(const SaveJob& job, const SaveWriter& write);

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

private:
    SaveWriter write_;
    std::mutex mutex_;
    // The newest save thread of each slot; each save thread first joins its slot's previous
    // one, so joining these joins them all.
    std::map<uint64_t, std::shared_ptr<std::thread>> newest_;
};

}  // namespace vesk::sim_thread
