#pragma once
// The simulation's own thread. Once a game runs, the world leaves the main thread: the worker
// "tessarin-sim" owns the Simulation, applies timed commands before the step of their tick,
// steps at 30 ticks per second (free-running, or behind a network match's shared clock) and
// publishes a snapshot after each pass that stepped. The main thread keeps this handle: it
// sends command batches and save requests, pauses, drives the lockstep clock and copies the
// newest snapshot. Stopping the handle (or destroying it) stops and joins the worker and
// every save thread.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "bus/bus_queue.h"
#include "core/clock.h"
#include "core/smart_ptr.h"
#include "geo/sphere.h"
#include "sim_thread/save_threads.h"
#include "sim_thread/schedule.h"
#include "sim_thread/step_clock.h"
#include "simulation/simulation.h"
#include "simulation/snapshot.h"

namespace vesk::sim_thread {

using Clock = std::chrono::steady_clock;

// The identity of a running world, copied into every save.
struct WorldOrigin {
    uint64_t seed = 0;
    DVec3 centre{0.0, 1.0, 0.0};
    bool map_pack = false;
};

struct PauseState {
    bool paused = false;
    std::optional<Clock::time_point> paused_since;
    Clock::duration paused_total{};
};

// The world part of a save.
using SaveCopier = std::function<SaveState(const Simulation&)>;
// The game's copy: Simulation::save_state.
SaveCopier world_copier();

// Called on the worker after each step (tests compare worlds tick by tick through it).
using StepObserver = std::function<void(const Simulation&)>;

struct SpawnOptions {
    SaveWriter writer = slot_writer();
    StepObserver on_step;
    // Unset: save requests are reported as failed ("копия мира недоступна").
    SaveCopier copier = world_copier();
    // In force before the first step (a lockstep world must not run past its first bucket).
    uint64_t tick_limit = NO_TICK_LIMIT;
    std::optional<Clock::time_point> lockstep_start;
};

// Everything the handle and the worker share.
struct Shared {
    std::mutex snapshot_mutex;
    std::shared_ptr<const WorldSnapshot> snapshot;  // never null
    std::atomic<uint64_t> tick_limit{NO_TICK_LIMIT};
    // Per side: the built-in commander stands aside (Simulation::ai_standby), set before each pass.
    std::array<std::atomic<bool>, 2> ai_standby{};
    std::mutex lockstep_mutex;
    std::optional<Clock::time_point> lockstep_start;
    std::atomic<bool> stop{false};
    std::mutex pause_mutex;
    PauseState pause;
    std::mutex inbox_mutex;
    std::deque<std::vector<TimedCommand>> command_batches;
    std::deque<SaveRequest> save_requests;
    // The unit card's selection when it is kept outside the world (a network match's): each
    // snapshot's card unit comes from it, and a change is published at the next pass even
    // when no step is due.
    std::mutex card_mutex;
    std::optional<std::vector<uint32_t>> card_selection;
    bool card_changed = false;
    // Measured steps per second and the last snapshot's build time in milliseconds.
    std::atomic<float> tps{0.0f};
    std::atomic<float> snapshot_ms{0.0f};
};

class SimThread {
public:
    // Publishes a snapshot of the world, then moves the world into the thread.
    static SimThread spawn(Simulation sim, WorldOrigin origin, SpawnOptions options = {});

    SimThread(SimThread&&) noexcept = default;
    SimThread& operator=(SimThread&&) noexcept;
    ~SimThread();

    // An empty batch is not sent; after the worker ended batches are dropped.
    void send_commands(std::vector<TimedCommand> batch);
    void request_save(uint64_t slot, std::string name, const DVec3& camera_focus, double camera_distance,
                      SaveAsker asker = SaveAsker::Menu);
    // The outcome of every save since the last call, failures included; the frame drains it.
    std::vector<SaveResult> take_save_results();
    // Pausing twice and resuming once counts the pause once; paused time is never caught up.
    void set_paused(bool paused);
    bool paused() const;
    void set_lockstep_start(std::optional<Clock::time_point> start);
    void set_tick_limit(uint64_t limit);
    // The side's built-in commander stands aside from the next pass on (Simulation::ai_standby).
    void set_ai_standby(uint8_t side, bool on);
    // The selection the unit card shows from the next publication on, in place of the world's.
    void set_card_selection(std::span<const uint32_t> ids);
    // A copy of the newest published snapshot; waits at most for one publication.
    WorldSnapshot snapshot() const;
    // The same snapshot shared, for readers that keep it.
    std::shared_ptr<const WorldSnapshot> snapshot_shared() const;
    float tps() const;
    float snapshot_ms() const;
    // Stops the worker at the end of its pass (saves already asked for are still written)
    // and joins it and every save thread.
    void stop();

private:
    SimThread() = default;
    std::shared_ptr<Shared> shared_;
    std::thread worker_;
    std::shared_ptr<SaveThreads> saves_;
};

}  // namespace vesk::sim_thread
