// The save outcomes the frame drains: one record per save, in order, with who asked and why a
// save failed; the thread's own refusal is one of them.

#include <gtest/gtest.h>

#include <algorithm>

#include "sim_thread/sim_thread.h"

namespace vesk::sim_thread {
namespace {

Simulation small_world() { return Simulation::create(0, 7, glm::vec3(0.0f, 0.0f, 1.0f)); }

TEST(SaveResultQueue, WrittenAndFailedSavesAreRecordedWithTheirAsker) {
    SpawnOptions options;
    options.writer = [](const SaveJob& job) -> Result<void> {
        if (job.slot == 4) return failf("диск полон");
        return {};
    };
    SimThread t = SimThread::spawn(small_world(), WorldOrigin{}, options);
    t.request_save(1, "А", DVec3(0, 1, 0), 10.0);
    t.request_save(4, "Б", DVec3(0, 1, 0), 10.0, SaveAsker::Autosave);
    // Stopping joins the worker and the save threads, so both outcomes are queued before they are
    // taken.
    t.stop();
    std::vector<SaveResult> got = t.take_save_results();
    ASSERT_EQ(got.size(), 2u);
    // Sorting by slot keeps the checks independent of which save finishes first.
    std::sort(got.begin(), got.end(), [](const SaveResult& a, const SaveResult& b) { return a.slot < b.slot; });
    EXPECT_EQ(got[0].slot, 1u);
    // The first request names no asker, so it is recorded as Menu.
    EXPECT_EQ(got[0].asker, SaveAsker::Menu);
    EXPECT_FALSE(got[0].error);
    EXPECT_EQ(got[1].slot, 4u);
    EXPECT_EQ(got[1].asker, SaveAsker::Autosave);
    ASSERT_TRUE(got[1].error);
    EXPECT_NE(got[1].error->find("диск полон"), std::string::npos);
    // Taking the results empties the queue, so each outcome is handed over once.
    EXPECT_TRUE(t.take_save_results().empty());
}

TEST(SaveResultQueue, TheRefusalWithoutAWorldCopyIsAFailure) {
    SpawnOptions options;
    // With no copier there is no world copy to write. The request still has to leave a record
    // carrying the refusal as its error, or the asker would never learn that the save failed.
    options.copier = nullptr;
    SimThread t = SimThread::spawn(small_world(), WorldOrigin{}, options);
    t.request_save(3, "В", DVec3(0, 1, 0), 10.0);
    t.stop();
    const std::vector<SaveResult> got = t.take_save_results();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].error, std::optional<std::string>("копия мира недоступна"));
}

}  // namespace
}  // namespace vesk::sim_thread
