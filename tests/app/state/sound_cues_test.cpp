// The frame's sound cues fed from snapshots: a silent audio system (no output) takes every
// call, and its gains and cooldowns show what the frame asked for.
#include "app/state/sound_cues.h"
#include "audio/audio_system.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/app_state.h"
#include "core/env.h"

namespace vesk::app {
namespace {

// The point the camera looks at, and where the test units and buildings stand unless a test moves
// them.
const DVec3 FOCUS{0.0, 0.0, 1.0};

// A silent audio system: no output device, every call taken.
audio::AudioSystem silent_audio() {
    // The override has to be in force while create runs, since that is when the output device
    // would be opened.
    env::Override no_device("VESK_NOAUDIO", "1");
    audio::AudioSystem a = audio::AudioSystem::create(0, 0, 100, 100);
    EXPECT_TRUE(a.silent());
    return a;
}

// Camera 35 m over the focus: height factor 1, so a source at the focus has gain 1.
struct Cues {
    audio::AudioSystem audio = silent_audio();
    SoundCueState state;
    CueView view{FOCUS, 35.0, false};

    Cues() {
        // Full volumes, so the gains checked below do not depend on the default settings.
        audio.fx_volume = 1.0f;
        audio.steps_volume = 1.0f;
    }
    // One frame: a second of cooldowns runs out first, as the frame's audio update does.
    void frame(const WorldSnapshot& snap) {
        // The order matters: the cooldowns run down before the cues play. The other way round, a
        // second would be taken off a cooldown just set, and gate_played would miss the sound.
        audio::cue_frame_start(audio, 1.0f);
        play_sound_cues(audio, state, snap, view);
    }
    // With no output the cooldown is the trace a sound leaves. frame() runs a second off it first,
    // so a positive value means that this frame played the gate.
    bool gate_played() const { return audio.gate_cooldown > 0.0f; }
};

SnapshotBuilding sound_cues_building(BuildingKind kind, uint8_t faction = 0) {
    SnapshotBuilding b;
    b.kind = kind;
    b.faction = faction;
    b.normal = FOCUS;
    return b;
}

// n live units at the focus with the walk amount and construction flag given.
WorldSnapshot units(size_t n, float walk, uint8_t site) {
    WorldSnapshot snap;
    // Four parallel arrays of one length. State 1 stands for a live unit; the dead ones further
    // down use 3.
    snap.normal.assign(n, FOCUS);
    snap.state.assign(n, 1);
    snap.anim_speed.assign(n, walk);
    snap.unit_site_flags.assign(n, site);
    return snap;
}

TEST(SoundCues, AWarehouseLoadingPortPlaysTheGateOnceUntilClearedAndSetAgain) {
    Cues c;
    WorldSnapshot snap;
    snap.buildings = {sound_cues_building(BuildingKind::Warehouse)};
    // The gate answers to a change from clear to set, not to the level: a port that stays at 1 is
    // silent in the next frame, and it must return to 0 before it can sound again.
    const std::vector<std::pair<uint8_t, bool>> frames = {{0, false}, {1, true}, {1, false}, {0, false}, {1, true}};
    for (size_t i = 0; i < frames.size(); ++i) {
        snap.buildings[0].port_load_active = frames[i].first;
        c.frame(snap);
        EXPECT_EQ(c.gate_played(), frames[i].second) << "frame " << i;
    }
}

TEST(SoundCues, FirstSeenBusyBuildingsAndGrowingFactoriesOpenTheGate) {
    {
        Cues c;
        WorldSnapshot snap;
        snap.buildings = {sound_cues_building(BuildingKind::Warehouse)};
        // The port is already busy when the building is first seen. With no earlier frame to
        // compare with, that counts as a change and plays.
        snap.buildings[0].port_unload_active = 1;
        c.frame(snap);
        EXPECT_TRUE(c.gate_played());
    }
    {
        Cues c;
        WorldSnapshot snap;
        snap.buildings = {sound_cues_building(BuildingKind::TessFactory, 1)};
        // Unlike a busy port, a factory seen for the first time is silent here; its count of 0
        // becomes the reference for later frames.
        c.frame(snap);
        EXPECT_FALSE(c.gate_played());
        // The built count is kept per side and looked up by the building's faction, here 1. Going
        // from 0 to 1 plays the gate once, and an unchanged count in the following frame does not.
        snap.sides[1].tessarin_built = 1;
        c.frame(snap);
        EXPECT_TRUE(c.gate_played());
        c.frame(snap);
        EXPECT_FALSE(c.gate_played());
        snap.sides[0].tessarin_built = 1;  // the other side's count: not this factory's
        c.frame(snap);
        EXPECT_FALSE(c.gate_played());
    }
    {
        Cues c;  // kinds without ports stay silent
        WorldSnapshot snap;
        snap.buildings = {sound_cues_building(BuildingKind::Sabatier)};
        snap.buildings[0].port_load_active = 1;
        c.frame(snap);
        EXPECT_FALSE(c.gate_played());
    }
}

TEST(SoundCues, WalkersAboveHalfAWalkAndBuildersNearTheFocus) {
    struct Case {
        size_t n;
        float walk;
        uint8_t site;
        uint32_t walkers;
        bool crowd;
        bool build_tick;
    };
    // The rows bracket the limits: a walk amount of exactly 0.5 is no walker while 0.6 is, and the
    // crowd sound starts at 8 walkers, not at 7. The last row has a builder standing still, who
    // sets off the build tick without the motors.
    for (const Case& k : {Case{1, 0.6f, 0, 1, false, false}, Case{1, 0.5f, 0, 0, false, false},
                          Case{7, 0.6f, 0, 7, false, false}, Case{8, 0.6f, 0, 8, true, false},
                          Case{1, 0.0f, 1, 0, false, true}}) {
        Cues c;
        c.frame(units(k.n, k.walk, k.site));
        EXPECT_EQ(c.audio.walkers_near, k.walkers) << k.n << " " << k.walk;
        EXPECT_EQ(c.audio.crowd_on, k.crowd) << k.n;
        EXPECT_EQ(c.audio.build_cooldown > 0.0f, k.build_tick) << k.n;
        EXPECT_EQ(c.audio.motors_target > 0.0f, k.walkers > 0) << k.n;
    }
    Cues c;  // dead units are not heard
    // These units walk at full speed and build, so they would set off both cues if their state
    // were not checked.
    WorldSnapshot dead = units(3, 1.0f, 1);
    dead.state.assign(3, 3);
    c.frame(dead);
    EXPECT_EQ(c.audio.walkers_near, 0u);
    EXPECT_LE(c.audio.build_cooldown, 0.0f);
}

// Ground distance d east of the focus along the equator.
DVec3 east_of_focus(double d) { return {std::sin(d / R), 0.0, std::cos(d / R)}; }

TEST(SoundCues, OnlyUnitsWithin700MetresAreHeard) {
    struct Case {
        double d;
        uint32_t walkers;
        bool build_tick;
    };
    // 690 and 710 m bracket the 700 m limit, which is the same for walkers and builders.
    for (const Case& k : {Case{100.0, 1, true}, Case{690.0, 1, true}, Case{710.0, 0, false}, Case{760.0, 0, false},
                          Case{5000.0, 0, false}}) {
        Cues c;
        WorldSnapshot snap = units(2, 0.0f, 0);
        snap.normal = {east_of_focus(k.d), east_of_focus(k.d)};
        // Unit 0 only walks and unit 1 only builds, so each cue has its own source and neither can
        // hide a failure of the other.
        snap.anim_speed[0] = 0.9f;
        snap.unit_site_flags[1] = 1;
        c.frame(snap);
        EXPECT_EQ(c.audio.walkers_near, k.walkers) << k.d;
        EXPECT_EQ(c.audio.motors_target > 0.0f, k.walkers > 0) << k.d;
        EXPECT_EQ(c.audio.build_cooldown > 0.0f, k.build_tick) << k.d;
    }
}

TEST(SoundCues, TheEngineFollowsThePilotedHopperOnlyWithTheCockpitOpen) {
    WorldSnapshot snap;
    SnapshotHopper other;
    other.faction = 1;
    other.state = HopperState::ManualFlight;
    other.throttle = 0.5f;
    SnapshotHopper own;
    own.state = HopperState::ManualFlight;
    own.throttle = 1.0f;
    // The other side's hopper comes first and is flown by hand too, so taking the first manual
    // flight in the list would pick the wrong throttle.
    snap.hoppers = {other, own};
    Cues c;
    c.frame(snap);
    EXPECT_EQ(c.audio.engine_target, 0.0f);
    EXPECT_EQ(piloted_throttle(snap, false), std::nullopt);
    c.view.cockpit_open = true;
    c.frame(snap);
    // Full throttle gives 0.655, and zero throttle still leaves 0.035: a piloted engine idles
    // audibly. Silence needs a closed cockpit or, as in the last step, a hopper that has left
    // manual flight.
    EXPECT_FLOAT_EQ(c.audio.engine_target, 0.655f);
    snap.hoppers[1].throttle = 0.0f;
    c.frame(snap);
    EXPECT_FLOAT_EQ(c.audio.engine_target, 0.035f);
    snap.hoppers[1].state = HopperState::AutoFlight;
    c.frame(snap);
    EXPECT_EQ(c.audio.engine_target, 0.0f);
}

TEST(SoundCues, TheMemorySurvivesANewGameWhereFewerPairsPlayNothing) {
    AppState s;
    s.audio = silent_audio();
    WorldSnapshot snap = units(4, 0.0f, 0);
    // Three pairs against a remembered count of zero: the laser plays when the number of beams
    // grows.
    snap.fire_pairs = {{0, 1}, {2, 3}, {1, 0}};
    const CueView view{FOCUS, 35.0, false};
    play_sound_cues(*s.audio, s.sound_cue_state, snap, view);
    EXPECT_EQ(s.audio->laser_cooldown, 0.125f);
    s.return_to_main_menu();
    // Going back to the menu does not clear the count. A new game is therefore compared with the 3
    // beams of the old one.
    EXPECT_EQ(s.sound_cue_state.lasers.beam_count, 3u);
    // Runs the 0.125 s cooldown out, so the zero checked next shows that nothing new was played.
    audio::cue_frame_start(*s.audio, 1.0f);
    // One pair is fewer than the 3 remembered, so no sound follows, but the memory drops to 1.
    // That is why the 2 pairs in the next frame count as growth and play again.
    snap.fire_pairs = {{0, 1}};
    play_sound_cues(*s.audio, s.sound_cue_state, snap, view);
    EXPECT_EQ(s.audio->laser_cooldown, 0.0f);
    snap.fire_pairs = {{0, 1}, {2, 3}};
    play_sound_cues(*s.audio, s.sound_cue_state, snap, view);
    EXPECT_EQ(s.audio->laser_cooldown, 0.125f);
}

TEST(SoundCues, ASecondFrameOfTheSameSizeReusesItsArrays) {
    Cues c;
    WorldSnapshot snap = units(50, 0.8f, 1);
    snap.fire_pairs = {{0, 1}};
    snap.buildings.assign(10, sound_cues_building(BuildingKind::Warehouse));
    c.frame(snap);
    // The addresses are taken after the first frame, once the arrays have grown to size. If the
    // second frame rebuilt them instead of refilling them in place, new storage would show up as
    // different addresses.
    const auto* unit_data = c.state.unit_inputs.data();
    const auto* building_data = c.state.building_inputs.data();
    const auto* beam_data = c.state.beams.data();
    const auto* entry_data = c.state.buildings.entries.data();
    c.frame(snap);
    EXPECT_EQ(c.state.unit_inputs.data(), unit_data);
    EXPECT_EQ(c.state.building_inputs.data(), building_data);
    EXPECT_EQ(c.state.beams.data(), beam_data);
    EXPECT_EQ(c.state.buildings.entries.data(), entry_data);
}

}  // namespace
}  // namespace vesk::app
