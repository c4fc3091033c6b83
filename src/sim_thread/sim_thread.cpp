/*
 * Moves a Simulation onto a worker thread and lets the handle talk to it only through Shared. Each
 * pass of the worker's loop serves one pending save, or else honours a pause, collects commands
 * and settings, steps as the clock allows and publishes a snapshot. The handle's setters leave
 * values in Shared for a later pass to pick up, so none of them waits for a step. Separate mutexes
 * guard the inbox, pause, lockstep clock, card selection and snapshot. Shutdown must join the
 * worker before the save threads, because the worker may start saves until it ends.
 */
#include "sim_thread/sim_thread.h"

#include <pthread.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "core/env.h"
#include "core/log.h"
#include "core/numeric.h"
#include "core/result.h"
#include "savegame/slots.h"

namespace vesk::sim_thread {

namespace {

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Everything here except shared and saves belongs to the worker alone, so the world is stepped,
// copied and snapshotted without a lock.
struct Worker {
    std::shared_ptr<Shared> shared;
    std::shared_ptr<SaveThreads> saves;
    SaveCopier copier;
    StepObserver on_step;
    Simulation sim;
    WorldOrigin origin;
    Schedule schedule;
    Clock::time_point start_instant;
    uint64_t start_tick = 0;
    Clock::time_point last_step_instant;
    Clock::time_point rate_window_start;
    uint64_t rate_window_steps = 0;
    bool scalecmp = false;

    // Commands due at the current tick go in before the step that advances it. With scalecmp set
    // the world is not stepped, but commands are still applied and the observer is still called.
    void step_once() {
        std::vector<OriginCommand> due = schedule.take_due(sim.tick);
        if (!due.empty()) sim.apply_logged(due);
        if (!scalecmp) sim.step(1.0f / 30.0f);
        if (on_step) on_step(sim);
    }

    // Runs between steps, so the copy shows one whole tick. Only the copy is made here; encoding
    // and writing happen on the save thread.
    void serve_save(SaveRequest req) {
        if (!copier) {
            report_save_failure(req.slot, req.asker, "копия мира недоступна", &saves->results());
            return;
        }
        SaveJob job;
        job.slot = req.slot;
        job.asker = req.asker;
        // Assigning the copy replaces the whole record, so the name and request data must be
        // filled in after it.
        job.save = copier(sim);
        job.save.name = std::move(req.name);
        job.save.request_data.world_seed = origin.seed;
        job.save.request_data.pack_terrain = origin.map_pack ? 1 : 0;
        job.save.request_data.site = origin.centre;
        job.save.request_data.saved_at = savegame::unix_now();
        job.save.request_data.camera_focus = req.camera_focus;
        job.save.request_data.camera_distance = req.camera_distance;
        saves->start(std::move(job));
    }

    // Returns the number of steps made. Both modes recompute the target from the clock on each
    // pass, so steps not made now stay due for later passes.
    uint32_t step_due(uint64_t tick_limit, std::optional<Clock::time_point> lockstep_start,
                      Clock::duration paused_total) {
        uint32_t steps = 0;
        const Clock::time_point now = Clock::now();
        if (!lockstep_start) {
            // Shifting the start by the paused time removes it from the elapsed time: 10 s after
            // the start with 4 s paused counts as 6 s of play.
            const uint64_t target =
                free_running_target(start_tick, seconds(now - (start_instant + paused_total)), tick_limit);
            last_step_instant = now;
            // The cap bounds one pass, so after a long stall the loop still gets back to saves,
            // pauses and publishing.
            while (sim.tick < target && steps < MAX_CATCH_UP_STEPS) {
                step_once();
                ++steps;
            }
        } else {
            const uint64_t target = lockstep_target(seconds(now - *lockstep_start), tick_limit);
            // The saturating subtraction gives a lag of 0 when the world is already at or past the
            // target; a plain unsigned one would wrap to a huge lag.
            const uint64_t lag = sat_sub(target, sim.tick);
            const Clock::time_point now2 = Clock::now();
            // Lockstep makes at most one step per pass, spaced by an interval that depends on the
            // lag, so catching up is spread over passes rather than done in a burst.
            if (sim.tick < target && now2 - last_step_instant >= lockstep_interval(lag)) {
                step_once();
                ++steps;
                last_step_instant = now2;
            }
        }
        return steps;
    }

    bool card_changed() {
        std::lock_guard lock(shared->card_mutex);
        return shared->card_changed;
    }

    void publish() {
        const Clock::time_point t0 = Clock::now();
        WorldSnapshot built = sim.snapshot();
        {
            std::lock_guard lock(shared->card_mutex);
            if (shared->card_selection) built.focus_unit = sim.focus_unit_among(*shared->card_selection);
            // Cleared under the same lock that read the selection: a selection set after this
            // raises the flag again and is published by the next pass.
            shared->card_changed = false;
        }
        auto snap = std::make_shared<const WorldSnapshot>(std::move(built));
        shared->snapshot_ms.store(
            static_cast<float>(std::chrono::duration<double, std::milli>(Clock::now() - t0).count()),
            std::memory_order_relaxed);
        // The snapshot is built before this lock, so readers wait only for a pointer swap. The
        // lock is declared after snap and so released first; the old snapshot, if nobody else
        // holds it, is freed outside the lock.
        std::lock_guard lock(shared->snapshot_mutex);
        shared->snapshot.swap(snap);
    }

    void run() {
        start_instant = Clock::now();
        start_tick = sim.tick;
        scalecmp = env::get("VESK_SCALECMP").has_value();
        rate_window_start = last_step_instant = start_instant;
        Shared& s = *shared;
        while (!s.stop.load()) {
            // Saves first, one per pass and without sleeping, so they work while paused.
            std::optional<SaveRequest> req;
            {
                std::lock_guard lock(s.inbox_mutex);
                if (!s.save_requests.empty()) {
                    req = std::move(s.save_requests.front());
                    s.save_requests.pop_front();
                }
            }
            if (req) {
                serve_save(std::move(*req));
                continue;
            }
            bool paused = false;
            Clock::duration paused_total{};
            {
                // The flag and the total are read together, so a resume is never seen without the
                // paused time it added.
                std::lock_guard lock(s.pause_mutex);
                paused = s.pause.paused;
                paused_total = s.pause.paused_total;
            }
            if (paused) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                // Skipping the rest leaves command batches in the inbox until the resume, and tps
                // keeps its last value.
                continue;
            }
            // Read before the inbox is emptied: if a sender queues commands and then raises the
            // limit, a pass that sees the new limit also gets those commands. In the reverse
            // order, ticks could run without them.
            const uint64_t tick_limit = s.tick_limit.load(std::memory_order_relaxed);
            {
                std::deque<std::vector<TimedCommand>> batches;
                {
                    std::lock_guard lock(s.inbox_mutex);
                    batches.swap(s.command_batches);
                }
                for (auto& b : batches) schedule.add(std::move(b));
            }
            for (uint8_t side = 0; side < 2; ++side) sim.set_ai_standby(side, s.ai_standby[side].load());
            std::optional<Clock::time_point> lockstep_start;
            {
                std::lock_guard lock(s.lockstep_mutex);
                lockstep_start = s.lockstep_start;
            }
            // Settings and commands are all in place by now, so they hold for each step of this
            // pass.
            const uint32_t steps = step_due(tick_limit, lockstep_start, paused_total);

            const Clock::time_point now = Clock::now();
            const float window = static_cast<float>(seconds(now - rate_window_start));
            if (window >= 1.0f) {
                // The rate is averaged over at least one second: 33 steps in a 1.1 s window give
                // 30.
                s.tps.store(static_cast<float>(rate_window_steps + steps) / window, std::memory_order_relaxed);
                rate_window_start = now;
                rate_window_steps = 0;
            } else {
                rate_window_steps += steps;
            }
            // A changed card selection publishes even without a step, for instance while the tick
            // limit holds the world still.
            if (steps > 0 || card_changed()) publish();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // A save asked for before the stop is still written: the player was told it would be.
        std::deque<SaveRequest> left;
        {
            std::lock_guard lock(s.inbox_mutex);
            left.swap(s.save_requests);
        }
        for (SaveRequest& r : left) serve_save(std::move(r));
    }
};

}  // namespace

SaveCopier world_copier() {
    return [](const Simulation& sim) { return sim.save_state(); };
}

// The first snapshot is taken before sim is moved away, so readers have one before the worker's
// first pass.
SimThread SimThread::spawn(Simulation sim, WorldOrigin origin, SpawnOptions options) {
    SimThread h;
    h.shared_ = std::make_shared<Shared>();
    h.shared_->snapshot = std::make_shared<const WorldSnapshot>(sim.snapshot());
    h.shared_->tick_limit = options.tick_limit;
    h.shared_->lockstep_start = options.lockstep_start;
    // Seeded from the world because each pass writes these flags back into it; left at false, they
    // would clear a standby already set.
    for (size_t side = 0; side < 2; ++side) h.shared_->ai_standby[side] = sim.ai_standby[side] != 0;
    h.saves_ = std::make_shared<SaveThreads>(std::move(options.writer));
    auto worker = std::make_unique<Worker>(Worker{h.shared_, h.saves_, std::move(options.copier), std::move(options.on_step), std::move(sim),
                                                  origin, {}, {}, 0, {}, {}, 0, false});
    try {
        h.worker_ = std::thread([w = std::move(worker)]() mutable {
            // Linux allows 15 characters in a thread name; this one has 12.
            pthread_setname_np(pthread_self(), "tessarin-sim");
            w->run();
            // The world dies here, on its own thread.
            w.reset();
        });
    } catch (const std::system_error& e) {
        abort_with(__FILE__, __LINE__, fmt::format("не удалось запустить поток симуляции: {}", e.what()));
    }
    return h;
}

SimThread& SimThread::operator=(SimThread&& other) noexcept {
    if (this != &other) {
        // The current worker must be joined first: assigning to a std::thread that is still
        // joinable terminates the program.
        stop();
        shared_ = std::move(other.shared_);
        worker_ = std::move(other.worker_);
        saves_ = std::move(other.saves_);
    }
    return *this;
}

SimThread::~SimThread() { stop(); }

void SimThread::send_commands(std::vector<TimedCommand> batch) {
    if (batch.empty() || !shared_ || shared_->stop.load()) return;
    std::lock_guard lock(shared_->inbox_mutex);
    shared_->command_batches.push_back(std::move(batch));
}

void SimThread::request_save(uint64_t slot, std::string name, const DVec3& camera_focus, double camera_distance,
                             SaveAsker asker) {
    // A request made after the stop is dropped without a SaveResult.
    if (!shared_ || shared_->stop.load()) return;
    std::lock_guard lock(shared_->inbox_mutex);
    shared_->save_requests.push_back(SaveRequest{slot, std::move(name), camera_focus, camera_distance, asker});
}

std::vector<SaveResult> SimThread::take_save_results() {
    if (!saves_) return {};
    return saves_->take_results();
}

bool SimThread::paused() const {
    if (!shared_) return false;
    std::lock_guard lock(shared_->pause_mutex);
    return shared_->pause.paused;
}

// Only a change of state counts: pausing at 5 s, again at 7 s and resuming at 9 s adds 4 s,
// because the second pause keeps the first start time.
void SimThread::set_paused(bool paused) {
    if (!shared_) return;
    std::lock_guard lock(shared_->pause_mutex);
    PauseState& p = shared_->pause;
    const Clock::time_point now = Clock::now();
    if (paused && !p.paused) {
        p.paused = true;
        p.paused_since = now;
    } else if (!paused && p.paused) {
        const Clock::time_point since = p.paused_since.value_or(now);
        p.paused_since.reset();
        if (now > since) p.paused_total += now - since;
        p.paused = false;
    }
}

void SimThread::set_lockstep_start(std::optional<Clock::time_point> start) {
    if (!shared_) return;
    std::lock_guard lock(shared_->lockstep_mutex);
    shared_->lockstep_start = start;
}

void SimThread::set_tick_limit(uint64_t limit) {
    if (shared_) shared_->tick_limit.store(limit, std::memory_order_relaxed);
}

void SimThread::set_ai_standby(uint8_t side, bool on) {
    // Any nonzero side maps to 1, which keeps the index inside the two-element array.
    if (shared_) shared_->ai_standby[side != 0 ? 1 : 0].store(on);
}

void SimThread::set_card_selection(std::span<const uint32_t> ids) {
    if (!shared_) return;
    std::lock_guard lock(shared_->card_mutex);
    auto& kept = shared_->card_selection;
    // The comparison depends on order, so the same ids rearranged count as a change. A first call
    // with no ids is also a change, since it replaces the world's own selection with an empty one.
    if (kept && std::ranges::equal(*kept, ids)) return;
    kept.emplace(ids.begin(), ids.end());
    shared_->card_changed = true;
}

std::shared_ptr<const WorldSnapshot> SimThread::snapshot_shared() const {
    // Only a moved-from handle has no shared state; after stop() the last snapshot can still be
    // read.
    VESK_ASSERT(shared_ != nullptr, "snapshot of a stopped simulation thread handle");
    std::lock_guard lock(shared_->snapshot_mutex);
    return shared_->snapshot;
}

WorldSnapshot SimThread::snapshot() const { return *snapshot_shared(); }

float SimThread::tps() const { return shared_ ? shared_->tps.load(std::memory_order_relaxed) : 0.0f; }
float SimThread::snapshot_ms() const {
    return shared_ ? shared_->snapshot_ms.load(std::memory_order_relaxed) : 0.0f;
}

// Safe to repeat: a joined worker is no longer joinable and the save map is empty. shared_ and
// saves_ are kept, so remaining save results can still be taken.
void SimThread::stop() {
    if (shared_) shared_->stop.store(true);
    if (worker_.joinable()) worker_.join();
    if (saves_) saves_->join_all();
}

}  // namespace vesk::sim_thread
