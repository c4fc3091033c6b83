// Keeping the cap current: built in place first, rebuilt on a worker when the camera has
// moved far enough, late results installed, a silent worker replaced.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>

#include "core/log.h"
#include "globe/cap_keeper.h"

namespace vesk::globe {
namespace {

const TerrainRef CAP_KEEPER_FLAT = std::make_shared<const Terrain>(Terrain::flat_terrain());
constexpr float WIDE = 16.0f / 9.0f;

Camera orbit(double distance) {
    Camera cam;
    cam.focus = glm::normalize(cam.focus);
    cam.distance = cam.target_distance = distance;
    return cam;
}

// Updates until the keeper has no worker pending (a bounded wait for the worker thread).
bool settle(CapKeeper& keeper, const Camera& cam) {
    for (int i = 0; i < 2000 && keeper.worker_pending(); ++i) {
        keeper.update(CAP_KEEPER_FLAT, cam, WIDE);
        if (keeper.worker_pending()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return !keeper.worker_pending();
}

TEST(CapKeeper, FirstUpdateBuildsInPlace) {
    std::atomic<int> other_thread_builds{0};
    const auto main_id = std::this_thread::get_id();
    CapKeeper keeper([&](const Terrain& t, const CapRequest& r) {
        if (std::this_thread::get_id() != main_id) ++other_thread_builds;
        return standard_cap_builder()(t, r);
    });
    EXPECT_FALSE(keeper.cap());
    const GlobeCap* cap = keeper.update(CAP_KEEPER_FLAT, orbit(1000), WIDE);
    ASSERT_NE(cap, nullptr);
    EXPECT_TRUE(keeper.cap());
    EXPECT_FALSE(keeper.worker_pending());
    EXPECT_EQ(other_thread_builds, 0);
    EXPECT_EQ(keeper.altitude_m(), 1000.0);
    EXPECT_EQ(keeper.origin(), R * orbit(1000).focus);
}

TEST(CapKeeper, RebuildsWhenTheAltitudeChangesByThirtyPercent) {
    for (auto [to, rebuild] : {std::pair{1299.0, false}, std::pair{1302.0, true}}) {
        CapKeeper keeper;
        keeper.update(CAP_KEEPER_FLAT, orbit(1000), WIDE);
        keeper.update(CAP_KEEPER_FLAT, orbit(to), WIDE);
        EXPECT_EQ(keeper.worker_pending(), rebuild) << to;
        ASSERT_TRUE(settle(keeper, orbit(to)));
        EXPECT_EQ(keeper.altitude_m(), rebuild ? to : 1000.0);
    }
}

TEST(CapKeeper, RebuildsWhenTheGroundUnderTheFocusMovesFortyMetres) {
    CapKeeper keeper;
    Camera cam = orbit(1000);
    keeper.update(CAP_KEEPER_FLAT, cam, WIDE);
    cam.ground = 40.0;
    keeper.update(CAP_KEEPER_FLAT, cam, WIDE);
    EXPECT_FALSE(keeper.worker_pending());
    cam.ground = 40.5;
    keeper.update(CAP_KEEPER_FLAT, cam, WIDE);
    EXPECT_TRUE(keeper.worker_pending());
    ASSERT_TRUE(settle(keeper, cam));
    EXPECT_EQ(keeper.ground_m(), 40.5);
}

TEST(CapKeeper, PoseAltitudeIsAtLeastAThousandMetres) {
    Camera cam = orbit(600);
    cam.ground = 25.0;
    PoseMode pose;
    pose.eye = cam.focus * (R + 25.0 + 200.0);
    pose.target = pose.eye + DVec3{0, 1, 0};
    pose.pose_fov = 0.9f;
    cam.mode = pose;
    ViewPose v = view_pose(cam);
    EXPECT_EQ(v.altitude_m, 1000.0);
    EXPECT_EQ(v.fov_y, 0.9f);
    EXPECT_EQ(v.eye, pose.eye);
    pose.eye = cam.focus * (R + 25.0 + 5000.0);
    cam.mode = pose;
    EXPECT_NEAR(view_pose(cam).altitude_m, 5000.0, 1e-6);
}

TEST(CapKeeper, LateResultIsInstalledAndANewWorkerStartsWhenStillStale) {
    std::atomic<bool> release{false};
    std::atomic<int> builds{0};
    CapKeeper keeper([&](const Terrain& t, const CapRequest& r) {
        if (builds++ > 0)
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return standard_cap_builder()(t, r);
    });
    keeper.update(CAP_KEEPER_FLAT, orbit(1000), WIDE);
    keeper.update(CAP_KEEPER_FLAT, orbit(2000), WIDE);  // stale: a slow worker starts
    ASSERT_TRUE(keeper.worker_pending());
    keeper.update(CAP_KEEPER_FLAT, orbit(4000), WIDE);  // still waiting: the old cap stays
    EXPECT_TRUE(keeper.worker_pending());
    EXPECT_EQ(keeper.altitude_m(), 1000.0);
    release = true;
    // The 2,000 m result arrives while the camera is at 4,000 m: installed, and since it is
    // stale for 4,000 m a new worker starts in the same update.
    const GlobeCap* installed = nullptr;
    for (int i = 0; i < 2000 && !installed; ++i) {
        installed = keeper.update(CAP_KEEPER_FLAT, orbit(4000), WIDE);
        if (!installed) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(keeper.altitude_m(), 2000.0);
    EXPECT_TRUE(keeper.worker_pending());
    ASSERT_TRUE(settle(keeper, orbit(4000)));
    EXPECT_EQ(keeper.altitude_m(), 4000.0);
}

TEST(CapKeeper, WorkerEndingWithoutACapIsReplaced) {
    std::atomic<int> builds{0};
    CapKeeper keeper([&](const Terrain& t, const CapRequest& r) {
        if (builds++ == 1) throw std::runtime_error("worker lost");
        return standard_cap_builder()(t, r);
    });
    keeper.update(CAP_KEEPER_FLAT, orbit(1000), WIDE);
    keeper.update(CAP_KEEPER_FLAT, orbit(2000), WIDE);  // the failing worker
    ASSERT_TRUE(keeper.worker_pending());
    // Polling finds the sender gone, drops the receiver and starts a fresh worker.
    for (int i = 0; i < 2000 && builds < 3; ++i) {
        keeper.update(CAP_KEEPER_FLAT, orbit(2000), WIDE);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_GE(builds.load(), 3);
    ASSERT_TRUE(settle(keeper, orbit(2000)));
    EXPECT_EQ(keeper.altitude_m(), 2000.0);
}

// The system has no thread to give while `failing` holds.
struct FailingStart {
    bool failing = true;
    int attempts = 0;
    ThreadStart starter() {
        return [this](std::move_only_function<void()> body) {
            ++attempts;
            if (failing) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            return start_thread(std::move(body));
        };
    }
};

TEST(CapWorker, AThreadThatCannotStartIsAnErrorAndNothingIsBuilt) {
    FailingStart start;
    int builds = 0;
    auto worker = start_cap_worker(CAP_KEEPER_FLAT, CapRequest{}, [&](const Terrain& t, const CapRequest& r) {
        ++builds;
        return standard_cap_builder()(t, r);
    }, start.starter());
    ASSERT_FALSE(worker);
    EXPECT_NE(worker.error().to_string().find("поток сборки шапки не запущен"), std::string::npos)
        << worker.error().to_string();
    EXPECT_EQ(builds, 0);
}

TEST(CapKeeper, AWorkerThatCannotStartLeavesTheCapAndIsReportedOnce) {
    FailingStart start;
    CapKeeper keeper(standard_cap_builder(), start.starter());
    log::Capture capture;
    keeper.update(CAP_KEEPER_FLAT, orbit(1000), WIDE);  // the first cap is built in place
    for (int i = 0; i < 3; ++i) EXPECT_EQ(keeper.update(CAP_KEEPER_FLAT, orbit(2000), WIDE), nullptr);
    EXPECT_EQ(start.attempts, 3);  // each stale update tries again
    EXPECT_FALSE(keeper.worker_pending());
    ASSERT_TRUE(keeper.cap());
    EXPECT_EQ(keeper.altitude_m(), 1000.0);
    EXPECT_EQ(keeper.origin(), R * orbit(1000).focus);
    int warnings = 0;
    for (const auto& line : capture.lines())
        if (line.starts_with("WARNING vesk::globe: поток сборки шапки не запущен: ") &&
            line.ends_with(" — остаётся прежняя шапка"))
            ++warnings;
    EXPECT_EQ(warnings, 1);
    // Threads are back: the next stale update starts the worker and its cap is installed.
    start.failing = false;
    keeper.update(CAP_KEEPER_FLAT, orbit(2000), WIDE);
    EXPECT_TRUE(keeper.worker_pending());
    ASSERT_TRUE(settle(keeper, orbit(2000)));
    EXPECT_EQ(keeper.altitude_m(), 2000.0);
}

}  // namespace
}  // namespace vesk::globe
