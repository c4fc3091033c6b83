// Footprints: the switches, who steps (walk amount, distance, first frame after a change of
// units), the ring's overwrite, the drawing range, the step rate and the debug line.

#include <gtest/gtest.h>

#include <cmath>

#include "core/env.h"
#include "tracks/track_ring.h"

namespace vesk::tracks {
namespace {

// A unit direction from the planet's centre; times R it becomes a place in metres.
const DVec3 TRACK_RING_FOCUS{0.0, 1.0, 0.0};

DVec3 track_ring_east_of_focus(double metres) {
    // An arc of this length spans metres / R radians, and (sin a, cos a) keeps the result at unit
    // length.
    const double a = metres / R;
    return {std::sin(a), std::cos(a), 0.0};
}

// The lists run in parallel, one entry per unit at the same index, so units are added only through
// `add`, which grows all of them together.
struct Walkers {
    WorldSnapshot snap;
    std::vector<DVec3> positions;
    std::vector<DVec3> facings;

    void add(const DVec3& where, float walk, uint8_t state = 0) {
        snap.normal.push_back(where);
        snap.state.push_back(state);
        snap.anim_phase.push_back(0.0f);
        snap.anim_speed.push_back(walk);
        positions.push_back(where);
        // Every walker stands in the plane z = 0, so +z lies along the ground wherever it is
        // placed.
        facings.push_back({0.0, 0.0, 1.0});
    }
};

// Prints left over `frames` frames at 60 fps, starting at 1 s.
size_t prints_after(const Walkers& w, int frames, TrackRing ring = {}) {
    const Terrain flat = Terrain::flat_terrain();
    // The ring came in by value, so the caller's copy keeps its old state.
    for (int f = 0; f < frames; ++f)
        ring.step(w.snap, w.positions, w.facings, flat, TRACK_RING_FOCUS, 1.0f, 1.0f + static_cast<float>(f) / 60.0f);
    return ring.prints.size();
}

TEST(TrackSwitches, NoTracksOnlyForOne) {
    const struct {
        std::optional<std::string> value;
        bool off;
    } cases[] = {{"1", true}, {"0", false}, {"yes", false}, {"", false}, {std::nullopt, false}};
    for (const auto& c : cases) {
        // The override ends with each pass, so one case does not leak into the next.
        env::Override o("VESK_NOTRACKS", c.value);
        EXPECT_EQ(tracks_disabled(), c.off) << c.value.value_or("(unset)");
    }
}

// The cases sit on both sides of each limit: a walk amount of 0.5 steps and 0.49 does not, 310 m
// is near enough and 330 m is not. State 3 leaves no prints even at full walk.
TEST(TrackRing, WhoSteps) {
    const struct {
        const char* what;
        double metres;
        float walk;
        uint8_t state;
        bool steps;
    } cases[] = {{"walking", 10.0, 0.5f, 0, true},
                 {"walk 0.49", 10.0, 0.49f, 0, false},
                 {"330 m away", 330.0, 1.0f, 0, false},
                 {"310 m away", 310.0, 1.0f, 0, true},
                 {"gone", 10.0, 1.0f, 3, false}};
    for (const auto& c : cases) {
        Walkers w;
        w.add(track_ring_east_of_focus(c.metres), c.walk, c.state);
        EXPECT_EQ(prints_after(w, 30) > 0, c.steps) << c.what;
    }
}

TEST(TrackRing, AboutThirteenPrintsASecondAt60Fps) {
    Walkers w;
    w.add(track_ring_east_of_focus(5.0), 1.0f);
    const size_t prints = prints_after(w, 600);  // 10 s
    // A pair every 0.15 s makes 66.7 pairs, or 133.3 prints, in 10 s; the tolerance is about one
    // pair.
    EXPECT_NEAR(static_cast<double>(prints), 133.3, 2.5);
    EXPECT_EQ(prints % 2, 0u);  // feet step in pairs
}

TEST(TrackRing, AnAddedUnitSuppressesStepsForOneFrame) {
    Walkers w;
    w.add(track_ring_east_of_focus(5.0), 1.0f);
    TrackRing ring;
    const Terrain flat = Terrain::flat_terrain();
    // Find a frame on which the unit steps.
    float t = 1.0f;
    ring.step(w.snap, w.positions, w.facings, flat, TRACK_RING_FOCUS, 1.0f, t);
    const size_t before = ring.prints.size();
    while (true) {
        const float next = t + 1.0f / 60.0f;
        // Each frame is tried on a copy, which is kept only if it left no print. The loop
        // therefore stops with `ring` just before the frame on which the unit would step, and it
        // ends only if the unit does step at some point.
        TrackRing probe = ring;
        probe.step(w.snap, w.positions, w.facings, flat, TRACK_RING_FOCUS, 1.0f, next);
        if (probe.prints.size() > before) break;
        ring = probe;
        t = next;
    }
    w.add(track_ring_east_of_focus(6.0), 1.0f);
    // The same moment that made the probe step, now with one more unit: neither the old walker nor
    // the new one may leave a print.
    ring.step(w.snap, w.positions, w.facings, flat, TRACK_RING_FOCUS, 1.0f, t + 1.0f / 60.0f);
    EXPECT_EQ(ring.prints.size(), before);
}

TEST(TrackRing, TheFullRingOverwritesItsFirstSlot) {
    TrackRing ring;
    // Birth time 1 marks the first filling and 2 the overwriting print. After RING_SIZE stores the
    // cursor is back at 0.
    for (size_t i = 0; i < RING_SIZE; ++i) ring.store({TRACK_RING_FOCUS, 0.0, glm::vec3(0.0f), 1.0f});
    EXPECT_EQ(ring.cursor, 0u);
    ring.store({TRACK_RING_FOCUS, 0.0, glm::vec3(0.0f), 2.0f});
    EXPECT_EQ(ring.prints.size(), RING_SIZE);
    EXPECT_EQ(ring.prints[0].born, 2.0f);
    EXPECT_EQ(ring.prints[1].born, 1.0f);
    EXPECT_EQ(ring.cursor, 1u);
}

TEST(TrackRing, DrawnWithin420MetresAndTheirLife) {
    TrackRing ring;
    ring.store({track_ring_east_of_focus(400.0), 0.0, {0.0f, 0.0f, 1.0f}, 0.0f});
    ring.store({track_ring_east_of_focus(430.0), 0.0, {0.0f, 0.0f, 1.0f}, 0.0f});
    ring.store({track_ring_east_of_focus(10.0), 0.0, {0.0f, 0.0f, 1.0f}, 100.0f});
    std::vector<TrackInstance> out;
    // At 5,000 s the three ages are 5,000, 5,000 and 4,900 s, so only the print at 430 m drops
    // out, by distance.
    ring.instances(out, TRACK_RING_FOCUS * R, TRACK_RING_FOCUS, 5'000.0f);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].pos.w, 0.0f);
    // Positions are relative to the camera point. The ground falls away from the level plane by
    // about d² / 2R at distance d, and the print lies 0.06 m above it.
    EXPECT_NEAR(out[0].pos.y, 0.06f - 400.0f * 400.0f / (2.0f * static_cast<float>(R)), 1e-3f);
    // The list is refilled, not appended to: two entries go in and one comes out. The ages are now
    // 6,050 and 5,950 s, on either side of the print's life.
    ring.instances(out, TRACK_RING_FOCUS * R, TRACK_RING_FOCUS, 6'050.0f);
    ASSERT_EQ(out.size(), 1u);  // the first is past its life
    EXPECT_EQ(out[0].pos.w, 100.0f);
}

TEST(TrackRing, FeetLieAroundTheUnitAlongItsHeading) {
    Walkers w;
    w.add(TRACK_RING_FOCUS, 1.0f);
    w.facings[0] = {0.0, 0.0, 1.0};
    TrackRing ring;
    ring.step(w.snap, w.positions, w.facings, Terrain::flat_terrain(), TRACK_RING_FOCUS, 2.0f, 1.0f);
    // 0.16 s is just over the 0.15 s between pairs, so exactly one pair is due.
    ring.step(w.snap, w.positions, w.facings, Terrain::flat_terrain(), TRACK_RING_FOCUS, 2.0f, 1.0f + 0.16f);
    ASSERT_EQ(ring.prints.size(), 2u);
    for (const TrackPrint& p : ring.prints) {
        EXPECT_EQ(p.axis, glm::vec3(0.0f, 0.0f, 1.0f));
        // `dir` is a unit direction, so times R its x and z are metres from the unit. At scale 2
        // the feet lie 0.34 * 2 = 0.68 m along the heading and 0.72 m across it; the signs differ
        // by foot, hence the absolute values.
        EXPECT_NEAR(std::abs(p.dir.z) * R, 0.34 * 2.0, 1e-3);
        EXPECT_NEAR(std::abs(p.dir.x) * R, 0.36 * 2.0, 1e-3);
    }
}

TEST(TrackDebug, LineOnEvenSecondsWithTheSwitchOne) {
    {
        env::Override on("VESK_TRACKSDBG", "1");
        // 4.7 s falls in second 4, which is even, and 5.2 s in second 5, which is odd.
        EXPECT_EQ(tracks_debug_line(5, 3, 4.7f), "TRACKSDBG: кольцо 5 / 49152, видимых 3\n");
        EXPECT_EQ(tracks_debug_line(5, 3, 5.2f), "");
    }
    env::Override yes("VESK_TRACKSDBG", "yes");
    // Second 4 would print, so the silence comes from the switch: "yes" does not count as on.
    EXPECT_EQ(tracks_debug_line(5, 3, 4.0f), "");
}

}  // namespace
}  // namespace vesk::tracks
