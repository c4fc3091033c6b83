#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <cstdlib>
#include <filesystem>

#include "core/env.h"
#include "core/log.h"
#include "savegame/slots.h"
#include "sim_thread/sim_thread.h"

namespace vesk::sim_thread {
namespace {

using namespace std::chrono_literals;

Simulation sim_thread_small_world() { return Simulation::create(2, 7, glm::vec3(0.0f, 0.0f, 1.0f)); }

// Polls the published snapshot until `done` holds; false after a generous deadline.
bool wait_for(const SimThread& t, const std::function<bool(const WorldSnapshot&)>& done,
              std::chrono::seconds deadline = 20s) {
    const auto until = Clock::now() + deadline;
    while (Clock::now() < until) {
        if (done(*t.snapshot_shared())) return true;
        std::this_thread::sleep_for(2ms);
    }
    return false;
}

bool selected(const WorldSnapshot& s, uint32_t id) { return id < s.selected.size() && s.selected[id] != 0; }

TEST(SimThread, PublishesTheWorldBeforeTheThreadRuns) {
    Simulation sim = sim_thread_small_world();
    const uint64_t units = sim.snapshot().normal.size();
    SimThread t = SimThread::spawn(std::move(sim), WorldOrigin{});
    EXPECT_EQ(t.snapshot().normal.size(), units);
}

TEST(SimThread, PastTickCommandsApplyBeforeTheNextStepAndSameTickInSendOrder) {
    SimThread t = SimThread::spawn(sim_thread_small_world(), WorldOrigin{});
    ASSERT_TRUE(wait_for(t, [](const WorldSnapshot& s) { return s.tick >= 3; }));
    // Tick 0 has long passed; both commands still apply, the second replacing the first.
    t.send_commands({TimedCommand{cmd::Select{{0}, false}, 0, CommandOrigin::pc()},
                     TimedCommand{cmd::Select{{1}, false}, 0, CommandOrigin::pc()}});
    ASSERT_TRUE(wait_for(t, [](const WorldSnapshot& s) { return selected(s, 1); }));
    EXPECT_FALSE(selected(t.snapshot(), 0));
}

TEST(SimThread, PausedWorldNeitherAppliesNorPublishesAndDoesNotCatchUp) {
    SimThread t = SimThread::spawn(sim_thread_small_world(), WorldOrigin{});
    ASSERT_TRUE(wait_for(t, [](const WorldSnapshot& s) { return s.tick >= 2; }));
    t.set_paused(true);
    t.set_paused(true);  // twice: counted once
    std::this_thread::sleep_for(50ms);  // lets a pass in progress finish
    const auto held = t.snapshot_shared();
    t.send_commands({TimedCommand{cmd::Select{{0}, false}, 0, CommandOrigin::pc()}});
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(t.snapshot_shared(), held) << "nothing is published while paused";
    EXPECT_FALSE(selected(*held, 0));
    const auto resumed = Clock::now();
    t.set_paused(false);
    ASSERT_TRUE(wait_for(t, [](const WorldSnapshot& s) { return selected(s, 0); }));
    // A second of pause is not worked off: after the resume the world steps only for the time
    // since (however long a crowded machine took to get here), well short of the paused 30 ticks more.
    std::this_thread::sleep_for(100ms);
    t.set_paused(true);
    const double since_resume_s = std::chrono::duration<double>(Clock::now() - resumed).count();
    std::this_thread::sleep_for(50ms);
    EXPECT_LT(static_cast<double>(t.snapshot().tick - held->tick), 30.0 * since_resume_s + 15.0);
}

struct SavedJobs {
    std::mutex m;
    std::vector<SaveJob> jobs;
};

TEST(SimThread, SaveWhilePausedIsCarriedOutWithTheRequestAndTheOrigin) {
    auto saved = std::make_shared<SavedJobs>();
    SpawnOptions opts;
    opts.writer = [saved](const SaveJob& job) -> Result<void> {
        std::lock_guard lock(saved->m);
        saved->jobs.push_back(job);
        return {};
    };
    opts.copier = [](const Simulation& sim) {
        SaveState s;
        s.tick = sim.tick;
        return s;
    };
    log::Capture cap;
    SimThread t = SimThread::spawn(sim_thread_small_world(), WorldOrigin{77, DVec3(1.0, 0.0, 0.0), true}, opts);
    t.set_paused(true);
    t.request_save(3, "первая", DVec3(0.0, 1.0, 0.0), 1234.5);
    t.request_save(3, "вторая", DVec3(0.0, 1.0, 0.0), 1234.5);
    t.stop();  // joins the worker and the save threads
    std::lock_guard lock(saved->m);
    ASSERT_EQ(saved->jobs.size(), 2u);
    const SaveJob& j = saved->jobs[0];
    EXPECT_EQ(j.slot, 3u);
    EXPECT_EQ(j.save.name, "первая");
    EXPECT_EQ(saved->jobs[1].save.name, "вторая") << "saves of one slot keep their order";
    EXPECT_EQ(j.save.request_data.world_seed, 77u);
    EXPECT_EQ(j.save.request_data.pack_terrain, 1);
    EXPECT_EQ(j.save.request_data.site, DVec3(1.0, 0.0, 0.0));
    EXPECT_EQ(j.save.request_data.camera_focus, DVec3(0.0, 1.0, 0.0));
    EXPECT_EQ(j.save.request_data.camera_distance, 1234.5);
    EXPECT_GT(j.save.request_data.saved_at, 0u);
    EXPECT_TRUE(cap.contains("Игра сохранена в слот 3"));
}

TEST(SimThread, GameSaveWritesTheWorldsOwnCopyToTheSlot) {
    std::string root = (std::filesystem::temp_directory_path() / "vesk_sim_save_XXXXXX").string();
    ASSERT_NE(::mkdtemp(root.data()), nullptr);
    {
        env::Override data_dir("VESK_DATA_DIR", root);
        Simulation sim = sim_thread_small_world();
        sim.tick = 321;
        const SaveState expected = sim.save_state();
        log::Capture cap;
        SimThread t = SimThread::spawn(std::move(sim), WorldOrigin{55, DVec3(0.0, 0.0, 1.0), false});
        t.set_paused(true);  // the copy is the world as it stands
        t.request_save(2, "игра", DVec3(0.0, 1.0, 0.0), 900.0);
        t.stop();
        EXPECT_TRUE(cap.contains("Игра сохранена в слот 2"));
        const auto loaded = savegame::load_slot(2);
        ASSERT_TRUE(loaded.has_value()) << loaded.error().to_string();
        EXPECT_EQ(loaded->name, "игра");
        EXPECT_GE(loaded->tick, expected.tick);
        EXPECT_LE(loaded->tick, expected.tick + 2) << "paused at once, at most a step or two in";
        EXPECT_EQ(loaded->request_data.world_seed, 55u);
        EXPECT_EQ(loaded->request_data.camera_distance, 900.0);
    }
    std::filesystem::remove_all(root);
}

TEST(SimThread, FailedSaveIsReportedAndTheWorldGoesOn) {
    SpawnOptions opts;
    opts.writer = [](const SaveJob&) -> Result<void> { return fail("диск полон"); };
    opts.copier = [](const Simulation&) { return SaveState{}; };
    log::Capture cap;
    SimThread t = SimThread::spawn(sim_thread_small_world(), WorldOrigin{}, opts);
    t.request_save(4, "x", DVec3(0.0, 1.0, 0.0), 10.0);
    const uint64_t before = t.snapshot().tick;
    ASSERT_TRUE(wait_for(t, [&](const WorldSnapshot& s) { return s.tick >= before + 3; }));
    t.stop();
    EXPECT_TRUE(cap.contains("СОХРАНЕНИЕ слота 4 не удалось: диск полон"));
}

TEST(SimThread, ScaleComparisonAppliesAndPublishesWithoutAdvancing) {
    env::Override scalecmp("VESK_SCALECMP", "1");
    SimThread t = SimThread::spawn(sim_thread_small_world(), WorldOrigin{});
    const uint64_t start = t.snapshot().tick;
    t.send_commands({TimedCommand{cmd::Select{{1}, false}, start, CommandOrigin::pc()}});
    ASSERT_TRUE(wait_for(t, [](const WorldSnapshot& s) { return selected(s, 1); }));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(t.snapshot().tick, start);
}

TEST(SimThread, FiniteLimitWithoutLockstepWaitsAndLockstepStopsAtTheLimit) {
    SimThread t = SimThread::spawn(sim_thread_small_world(), WorldOrigin{});
    t.set_tick_limit(5);
    const uint64_t start = t.snapshot().tick;
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(t.snapshot().tick, start) << "a world waiting for a match clock does not step";
    t.set_lockstep_start(Clock::now() - 60s);  // wall clock far ahead of the limit
    ASSERT_TRUE(wait_for(t, [](const WorldSnapshot& s) { return s.tick >= 5; }));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(t.snapshot().tick, 5u);
}

// A side's standby reaches the world on its thread: the world's own value is kept at the
// spawn, and each change from the handle is in force from a later pass on.
TEST(SimThread, AiStandbyFromTheHandleReachesTheWorld) {
    std::atomic<int> seen{-1};
    SpawnOptions options;
    options.on_step = [&](const Simulation& sim) { seen.store(sim.ai_standby[0] * 2 + sim.ai_standby[1]); };
    Simulation sim = sim_thread_small_world();
    sim.ai_standby[1] = 1;
    SimThread t = SimThread::spawn(std::move(sim), WorldOrigin{}, std::move(options));
    const auto seen_is = [&](int want) {
        const auto until = Clock::now() + 20s;
        while (Clock::now() < until && seen.load() != want) std::this_thread::sleep_for(2ms);
        return seen.load() == want;
    };
    EXPECT_TRUE(seen_is(1));
    t.set_ai_standby(1, false);
    EXPECT_TRUE(seen_is(0));
    t.set_ai_standby(0, true);
    EXPECT_TRUE(seen_is(2));
}

TEST(SimThread, StoppedHandleDropsWhatIsSentAndKeepsTheLastSnapshot) {
    SimThread t = SimThread::spawn(sim_thread_small_world(), WorldOrigin{});
    t.stop();
    t.send_commands({TimedCommand{cmd::ClearSelection{}, 0, CommandOrigin::pc()}});
    t.request_save(1, "x", DVec3(0.0, 1.0, 0.0), 1.0);
    t.stop();
    EXPECT_FALSE(t.snapshot().normal.empty());
}

// The thread under load from another thread: one thread pushes batches and reads snapshots
// while the worker steps. Run under ThreadSanitizer for races; here the ticks must advance
// at about 30 per second within the catch-up rules (generous bounds, this checks no speed).
TEST(SimThread, RunsAWorldWhileAnotherThreadSendsAndReads) {
    const double run_s = static_cast<double>(env::get_u64("VESK_SIM_SOAK_S").value_or(5));
    SimThread t = SimThread::spawn(sim_thread_small_world(), WorldOrigin{});
    const uint64_t start = t.snapshot().tick;
    std::atomic<bool> done{false};
    uint64_t reads = 0;
    uint64_t last_seen = start;
    bool went_back = false;
    std::thread producer([&] {
        uint32_t n = 0;
        while (!done.load()) {
            const WorldSnapshot s = t.snapshot();
            if (s.tick < last_seen) went_back = true;
            last_seen = s.tick;
            ++reads;
            t.send_commands({TimedCommand{cmd::Select{{n % 4}, (n & 1) != 0}, s.tick + 2, CommandOrigin::ai(1)},
                             TimedCommand{cmd::ClearSelection{}, s.tick + 3, CommandOrigin::pc()}});
            ++n;
            std::this_thread::sleep_for(5ms);
        }
    });
    // Meanwhile this thread reads too, as the frame does.
    const auto t0 = Clock::now();
    const auto until = t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(run_s));
    uint64_t frame_reads = 0;
    while (Clock::now() < until) {
        if (t.snapshot_shared()->tick >= start) ++frame_reads;
        std::this_thread::sleep_for(10ms);
    }
    done = true;
    producer.join();
    // The tick first, then the clock: a late clock reading only loosens the upper bound.
    const uint64_t ticks = t.snapshot().tick - start;
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    t.stop();
    EXPECT_FALSE(went_back);
    EXPECT_GT(reads, 0u);
    EXPECT_GT(frame_reads, 0u);
    // Never ahead of the wall clock; behind it only by what a slow (sanitised) step costs.
    EXPECT_LE(static_cast<double>(ticks), wall * 30.0 + 2.0);
    EXPECT_GE(static_cast<double>(ticks), run_s * 30.0 * 0.5);
}

}  // namespace
}  // namespace vesk::sim_thread
