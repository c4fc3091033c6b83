/*
 * Runs a scripted benchmark of panning and zooming on made-up frame times and rates, and checks
 * the commands and the final result line it produces. Each call of autoplay_frame reads and
 * updates two objects, the bench and the pointer, so one pair has to serve a whole run and the
 * times have to rise. A frame returns its commands as a list of variants, which the tests sort by
 * type with a small helper. The separate march order is checked on its own at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "app/state/autoplay.h"

namespace vesk::app {
namespace {

// Picks the commands of one type out of a mixed list and keeps their order. std::get_if returns
// null for other types, so these are skipped and a type that doesn't occur gives an empty vector.
template <class T>
std::vector<T> all_of(const std::vector<Command>& cmds) {
    std::vector<T> out;
    for (const Command& c : cmds)
        if (const T* t = std::get_if<T>(&c)) out.push_back(*t);
    return out;
}

// A frame-rate window whose last frame ran at `fps`.
FpsWindow at_rate(float fps) {
    FpsWindow w;
    w.fps_now = fps;
    return w;
}

// The benchmark over frames at the given times, all at the same rate.
struct BenchRun {
    AutoplayBench b;
    AutoplayPointer pointer;
    std::vector<AutoplayFrame> frames;
    // The frames are computed one after another on the same bench and pointer, so each entry
    // depends on the times before it. After construction, the two members show the state left by
    // the last frame.
    explicit BenchRun(const std::vector<float>& times, float fps = 30.0f) {
        for (float t : times) frames.push_back(autoplay_frame(b, pointer, t, at_rate(fps)));
    }
};

TEST(Autoplay, FirstFrameSetsUpAndStartsAGesture) {
    BenchRun r({0.0f, 0.05f});
    EXPECT_TRUE(r.frames[0].setup);
    EXPECT_FALSE(r.frames[1].setup);
    EXPECT_TRUE(r.frames[0].centre_cursor);
    EXPECT_EQ(all_of<cmd::CameraPanBegin>(r.frames[0].commands).size(), 1u);
    EXPECT_EQ(all_of<cmd::CameraPanBegin>(r.frames[0].commands)[0].ndc, glm::vec2(0.0f));
    EXPECT_TRUE(all_of<cmd::CameraPanBegin>(r.frames[1].commands).empty());
    EXPECT_TRUE(r.pointer.down);
}

TEST(Autoplay, NewGestureAfterEach1point2Seconds) {
    std::vector<float> times;
    // With steps of 0.01 s, a gesture begun at 0 is replaced at 1.21, the next at 2.42 and the
    // third at 3.63. The fourth would last until 4.84, past the end of the list, which gives four
    // starts but three ends.
    for (int i = 0; i <= 400; ++i) times.push_back(0.01f * static_cast<float>(i));  // 0 .. 4 s
    BenchRun r(times);
    std::vector<float> begins, ends;
    for (size_t i = 0; i < times.size(); ++i) {
        if (!all_of<cmd::CameraPanBegin>(r.frames[i].commands).empty()) begins.push_back(times[i]);
        if (!all_of<cmd::CameraPanEnd>(r.frames[i].commands).empty()) ends.push_back(times[i]);
    }
    // Each gesture ends in the first frame more than 1.2 s after its start, which starts the next.
    ASSERT_EQ(begins.size(), 4u);
    EXPECT_EQ(begins[0], 0.0f);
    EXPECT_NEAR(begins[1], 1.21f, 1e-4);
    EXPECT_NEAR(begins[2], 2.42f, 1e-4);
    EXPECT_NEAR(begins[3], 3.63f, 1e-4);
    // Each end falls in the same frame as the following start, so the list of ends is the list of
    // starts without its first entry.
    EXPECT_EQ(ends, std::vector<float>(begins.begin() + 1, begins.end()));
}

TEST(Autoplay, DragFollowsTheLissajousPathAndCountsItsTravel) {
    BenchRun r({0.0f, 0.1f, 0.2f});
    float travel = 0.0f;
    glm::vec2 prev(0.0f);
    for (size_t i = 0; i < 3; ++i) {
        const float t = 0.1f * static_cast<float>(i);
        const glm::vec2 p(0.5f * std::sin(3.1f * t), 0.38f * std::sin(4.3f * t));
        const auto drags = all_of<cmd::CameraPanDrag>(r.frames[i].commands);
        ASSERT_EQ(drags.size(), 1u);
        // Exact equality holds because the expected point comes from the same float formula at the
        // same time.
        EXPECT_EQ(drags[0].ndc, p);
        // Travel adds up the straight steps between successive points. The first point is the
        // origin, so the first frame adds nothing.
        travel += glm::length(p - prev);
        prev = p;
    }
    EXPECT_NEAR(r.pointer.travel, travel, 1e-6);
}

TEST(Autoplay, ZoomStartsInwardAndReversesInTheFirstFrameAfterEach0point8Seconds) {
    // The two factors are reciprocals, so an inward step followed by an outward one restores the
    // distance.
    const double in = std::exp(-0.14 * 0.22);
    const double out = std::exp(0.14 * 0.22);
    const struct {
        float t;
        // The interval counts from the frame that last reversed, not from multiples of 0.8. The
        // flip at 0.85 puts the next one after 1.65, so 1.6 still zooms out and 1.7 zooms in; from
        // there 2.45 is too early and 2.55 reverses again.
        double factor;
    } frames[] = {{0.0f, in}, {0.5f, in}, {0.8f, in}, {0.85f, out}, {1.6f, out}, {1.7f, in}, {2.45f, in}, {2.55f, out}};
    AutoplayBench b;
    AutoplayPointer p;
    for (const auto& f : frames) {
        const auto zoom = all_of<cmd::CameraZoom>(autoplay_frame(b, p, f.t, at_rate(30.0f)).commands);
        ASSERT_EQ(zoom.size(), 1u) << f.t;
        EXPECT_DOUBLE_EQ(zoom[0].factor, f.factor) << f.t;
    }
    EXPECT_NEAR(in, 0.970, 0.0005);
    EXPECT_NEAR(out, 1.031, 0.0005);
}

TEST(Autoplay, MeasuresFramesAfter3SecondsAndEndsAfter33) {
    AutoplayBench b;
    AutoplayPointer p;
    const struct {
        float t;
        float fps;
    } frames[] = {{1.0f, 99.0f}, {3.0f, 99.0f}, {3.01f, 20.0f}, {10.0f, 0.5f}, {20.0f, 40.0f}, {32.9f, 30.0f}};
    for (const auto& f : frames) EXPECT_FALSE(autoplay_frame(b, p, f.t, at_rate(f.fps)).result) << f.t;
    const AutoplayFrame last = autoplay_frame(b, p, 33.01f, at_rate(10.0f));
    ASSERT_TRUE(last.result);
    EXPECT_EQ(*last.result, "AUTOPLAY_RESULT min=10 max=40 avg=25.0 frames=4 (бой 1000x1000 + панорама + зум, 30 c)");
    EXPECT_TRUE(last.commands.empty());
}

TEST(Autoplay, NoFrameAbove1FpsRecordsNothing) {
    AutoplayBench b;
    AutoplayPointer p;
    for (float t : {0.0f, 4.0f, 20.0f}) autoplay_frame(b, p, t, at_rate(1.0f));
    const AutoplayFrame last = autoplay_frame(b, p, 34.0f, at_rate(0.9f));
    ASSERT_TRUE(last.result);
    // The minimum starts at the largest float so that the first sample replaces it. A rate of
    // exactly 1 is not enough to count as a sample, so it is still there at the end, and the
    // average is reported as 0.
    EXPECT_EQ(b.min, std::numeric_limits<float>::max());
    EXPECT_EQ(b.frames, 0u);
    EXPECT_NE(last.result->find(" max=0 avg=0.0 frames=0 "), std::string::npos) << *last.result;
}

TEST(Autoplay, ARunWithoutASampleReportsTheLargestFloatAsItsLowestRate) {
    AutoplayBench b;
    AutoplayPointer p;
    for (float t : {0.5f, 2.0f, 3.5f}) autoplay_frame(b, p, t, at_rate(0.5f));
    const AutoplayFrame last = autoplay_frame(b, p, 33.5f, at_rate(0.0f));
    ASSERT_TRUE(last.result);
    EXPECT_EQ(*last.result,
              "AUTOPLAY_RESULT min=3.4028235e+38 max=0 avg=0.0 frames=0 (бой 1000x1000 + панорама + зум, 30 c)");
}

TEST(Autoplay, MarchSelectsEveryUnitAndMovesEastOfTheFocus) {
    const DVec3 focus = glm::normalize(DVec3(0.3, 0.5, 0.8));
    const auto cmds = autoplay_march(4, focus, 1.0);
    ASSERT_EQ(cmds.size(), 2u);
    const auto sel = all_of<cmd::Select>(cmds);
    ASSERT_EQ(sel.size(), 1u);
    EXPECT_EQ(sel[0].ids, (std::vector<uint32_t>{0, 1, 2, 3}));
    EXPECT_FALSE(sel[0].additive);
    const auto mv = all_of<cmd::Move>(cmds);
    ASSERT_EQ(mv.size(), 1u);
    // The arc between focus and target equals the third argument, one degree, converted to
    // radians.
    EXPECT_NEAR(std::acos(glm::dot(mv[0].target, focus)), 1.0 * 3.141592653589793 / 180.0, 1e-12);
    // East: longitude = atan2(x, z) grows.
    EXPECT_GT(std::atan2(mv[0].target.x, mv[0].target.z), std::atan2(focus.x, focus.z));
    // A step along the great circle towards east loses a little latitude. Here, at about 30
    // degrees, one degree of travel costs roughly 0.0001 radians, well inside the tolerance.
    EXPECT_NEAR(std::asin(mv[0].target.y), std::asin(focus.y), 1e-3);
}

}  // namespace
}  // namespace vesk::app
