/*
 * Checks how world state becomes sound: units, laser beams, buildings and the hopper's throttle go
 * through the cue functions, which set loop targets and start one-shots on an AudioSystem.
 * Loudness comes from the listener's altitude and the ground distance to its focus. The cue
 * functions compare each frame with what the last one left in the system's timers or in a separate
 * state object, so the order of calls within a test matters. Timers don't run down between calls
 * here, so the tests clear them by hand.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "audio/audio_system.h"
#include "audio/cues.h"
#include "core/env.h"

using namespace vesk;
using namespace vesk::audio;

namespace {

const DVec3 FOCUS{0.0, 1.0, 0.0};

// A unit direction the given ground distance from the focus.
DVec3 at_distance(double metres, double bearing = 0.0) {
    // Dividing by the sphere radius R turns a ground distance into an angle away from FOCUS, which
    // lies on the y axis; the bearing then turns the point around that axis. The result has unit
    // length for any input.
    const double a = metres / R;
    return DVec3{std::sin(a) * std::cos(bearing), std::cos(a), std::sin(a) * std::sin(bearing)};
}

Listener listener_at(double altitude) { return Listener{.focus = FOCUS, .altitude_m = altitude}; }

// Gives each test a fresh system on the dummy device. The overrides are declared before audio_, so
// they are still alive when the system is destroyed.
class Cues : public ::testing::Test {
protected:
    void SetUp() override {
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        // Created here rather than in a member initialiser because the driver hint has to be set
        // first.
        audio_ = std::make_unique<AudioSystem>(AudioSystem::create(40, 10, 60, 60));
        ASSERT_FALSE(audio_->silent());
    }
    AudioSystem& a() { return *audio_; }
    // Valid only while the system has output, which SetUp asserts: the five loops are then already
    // counted, and the unsigned subtraction can't wrap.
    std::uint64_t played() const { return audio_->output->voices_added() - 5; }  // minus the loops

    env::Override no_noaudio_{"VESK_NOAUDIO", std::nullopt};
    env::Override no_debug_{"VESK_AUDIO_DBG", std::nullopt};
    std::unique_ptr<AudioSystem> audio_;
};

// The units stand at equal distance, so they share one gain, and 0.3 radians of bearing between
// neighbours keeps them apart.
std::vector<UnitCueInput> walkers(int n, double metres) {
    std::vector<UnitCueInput> units;
    for (int i = 0; i < n; ++i) units.push_back({at_distance(metres, i * 0.3), true, false});
    return units;
}

TEST(CueFactors, AltitudeAndDistance) {
    struct Case { double x; float expected; };
    // Nothing is heard at or below ground level. Beyond 70 m the factor is 70 / altitude, so 140 m
    // gives 0.5, and at 600 m it drops from about 0.117 straight to zero.
    for (const Case c : {Case{-5.0, 0.0f}, {0.0, 0.0f}, {35.0, 1.0f}, {70.0, 1.0f}, {140.0, 0.5f},
                         {599.0, static_cast<float>(70.0 / 599.0)}, {600.0, 0.0f}, {5000.0, 0.0f}}) {
        EXPECT_FLOAT_EQ(altitude_factor(c.x), c.expected) << c.x;
    }
    const double inf = std::numeric_limits<double>::infinity();
    // Full up to 150 m, then a straight line down to zero at 700 m: 425 m is halfway, (700 - 425)
    // / 550 = 0.5. An infinite distance must give zero, not NaN.
    for (const Case c : {Case{0.0, 1.0f}, {150.0, 1.0f}, {425.0, 0.5f}, {700.0, 0.0f},
                         {1000.0, 0.0f}, {inf, 0.0f}}) {
        EXPECT_FLOAT_EQ(distance_factor(c.x), c.expected) << c.x;
    }
    // The two factors multiply: 0.5 for altitude times 0.5 for distance.
    EXPECT_FLOAT_EQ(cue_gain(listener_at(140.0), 425.0), 0.25f);
}

TEST_F(Cues, FrameStartPointsWindAtItsVolume) {
    a().wind_volume = 0.8f;
    cue_frame_start(a(), 0.5f);
    EXPECT_FLOAT_EQ(a().wind_target, 0.8f);
    // The slew runs before the new target is set, so the first call leaves the wind at zero and
    // this one moves it by 1.2 * 0.5 = 0.6. The other order would have reached 0.8 by now.
    cue_frame_start(a(), 0.5f);
    EXPECT_FLOAT_EQ(a().wind_current, 0.6f);
}

TEST_F(Cues, HopperEngineFollowsThrottleOnlyWhenPiloted) {
    cue_hopper_engine(a(), 1.0f);
    EXPECT_FLOAT_EQ(a().engine_target, 0.6f * (0.035f + 0.62f));
    // The curve bends below a straight line: half throttle gives about 0.39 of the 0.62 range, for
    // a target near 0.167. The 0.035 is the level left at zero throttle.
    cue_hopper_engine(a(), 0.5f);
    EXPECT_FLOAT_EQ(a().engine_target, 0.6f * (0.035f + 0.62f * std::pow(0.5f, 1.35f)));
    cue_hopper_engine(a(), 3.0f);  // throttle clamped
    EXPECT_FLOAT_EQ(a().engine_target, 0.6f * (0.035f + 0.62f));
    // No pilot means a target of zero, not the idle level that zero throttle would give.
    cue_hopper_engine(a(), std::nullopt);
    EXPECT_EQ(a().engine_target, 0.0f);
}

TEST_F(Cues, SingleWalkerStepsFasterWhenClose) {
    const auto near = walkers(1, 100.0);
    cue_units(a(), near, listener_at(50.0));
    EXPECT_EQ(played(), 1u);
    EXPECT_EQ(a().walkers_near, 1u);
    EXPECT_FLOAT_EQ(a().step_timer, 0.15f);
    // The motor level is 0.1 plus 0.9 * log2(n) / 10; for one walker the logarithm is zero and
    // just the base remains.
    EXPECT_FLOAT_EQ(a().motors_target, 0.6f * 0.1f);
    EXPECT_FALSE(a().crowd_on);
    cue_units(a(), near, listener_at(50.0));  // timer still running
    EXPECT_EQ(played(), 1u);

    // cue_units starts this timer but doesn't run it down, so the test expires it itself.
    a().step_timer = 0.0f;
    cue_units(a(), walkers(1, 425.0), listener_at(50.0));  // gain 0.5
    EXPECT_EQ(played(), 2u);
    EXPECT_FLOAT_EQ(a().step_timer, 0.3f);
    EXPECT_NEAR(a().motors_target, 0.6f * 0.5f * 0.1f, 1e-6f);
}

TEST_F(Cues, EightWalkersSwitchToTheCrowdLoopSevenBringStepsBack) {
    cue_units(a(), walkers(8, 100.0), listener_at(50.0));
    EXPECT_TRUE(a().crowd_on);
    EXPECT_EQ(a().walkers_near, 8u);
    EXPECT_FLOAT_EQ(a().crowd_target, 0.6f * 0.3f);  // log2(8)/10
    // With eight walkers this is 0.6 * (0.1 + 0.27) = 0.222. The crowd loop replaces single
    // footsteps, so no voice is added.
    EXPECT_FLOAT_EQ(a().motors_target, 0.6f * (0.1f + 0.9f * 0.3f));
    EXPECT_EQ(played(), 0u);

    // The switch has no hysteresis: one walker fewer turns the crowd off in the same call, and the
    // step timer is ready, so a footstep sounds straight away.
    cue_units(a(), walkers(7, 100.0), listener_at(50.0));
    EXPECT_FALSE(a().crowd_on);
    EXPECT_EQ(a().crowd_target, 0.0f);
    EXPECT_EQ(played(), 1u);
}

TEST_F(Cues, WalkersBeyondReachCountForNothing) {
    auto units = walkers(3, 800.0);
    a().step_timer = 0.2f;
    // Stale values from an earlier frame. With nobody in range cue_units must overwrite them, or
    // the loops would go on sounding; clearing the step timer lets the next walker be heard at
    // once.
    a().motors_target = a().crowd_target = 0.5f;
    cue_units(a(), units, listener_at(50.0));
    EXPECT_EQ(a().walkers_near, 0u);
    EXPECT_EQ(a().motors_target, 0.0f);
    EXPECT_EQ(a().crowd_target, 0.0f);
    EXPECT_EQ(a().step_timer, 0.0f);
    EXPECT_EQ(played(), 0u);
}

TEST_F(Cues, NoUnitSoundAtOrAbove600MetresOrOnTheGround) {
    std::vector<UnitCueInput> units = walkers(9, 50.0);
    // A builder close by, so that construction ticks are covered by the silence as well as
    // footsteps.
    units.push_back({at_distance(20.0), false, true});
    for (double altitude : {600.0, 2000.0, 0.0, -3.0}) {
        SCOPED_TRACE(altitude);
        a().motors_target = a().crowd_target = 0.5f;
        // Each altitude starts from a leftover crowd state and running timers, since leaving the
        // audible range has to reset them as well as stop new sounds.
        a().crowd_on = true;
        a().step_timer = a().build_cooldown = 0.4f;
        cue_units(a(), units, listener_at(altitude));
        EXPECT_EQ(a().motors_target, 0.0f);
        EXPECT_EQ(a().crowd_target, 0.0f);
        EXPECT_FALSE(a().crowd_on);
        EXPECT_EQ(a().step_timer, 0.0f);
        EXPECT_EQ(a().build_cooldown, 0.0f);
        EXPECT_EQ(played(), 0u);
    }
}

TEST_F(Cues, ConstructionTicksEveryHalfSecond) {
    const std::vector<UnitCueInput> builder = {{at_distance(100.0), false, true}};
    cue_units(a(), builder, listener_at(50.0));
    EXPECT_EQ(played(), 1u);
    EXPECT_FLOAT_EQ(a().build_cooldown, 0.5f);
    cue_units(a(), builder, listener_at(50.0));
    EXPECT_EQ(played(), 1u);

    const std::vector<UnitCueInput> far_builder = {{at_distance(900.0), false, true}};
    cue_units(a(), far_builder, listener_at(50.0));
    EXPECT_EQ(a().build_cooldown, 0.0f);  // out of earshot: ready for the next builder
    // The reset takes away a positive cooldown but leaves one already below zero as it is.
    a().build_cooldown = -0.2f;
    cue_units(a(), far_builder, listener_at(50.0));
    EXPECT_FLOAT_EQ(a().build_cooldown, -0.2f);
    EXPECT_EQ(played(), 1u);
}

TEST_F(Cues, LaserShotWhenBeamsMultiplyAtMostEvery125Ms) {
    LaserCueState state;
    const Beam near{at_distance(50.0), at_distance(80.0)};
    std::vector<Beam> beams = {near};
    cue_lasers(a(), state, beams, listener_at(50.0));
    EXPECT_EQ(played(), 1u);
    EXPECT_FLOAT_EQ(a().laser_cooldown, 0.125f);
    // The state keeps the beam count of the last call, and a shot needs the count to grow past it.
    EXPECT_EQ(state.beam_count, 1u);

    a().laser_cooldown = 0.0f;
    cue_lasers(a(), state, beams, listener_at(50.0));  // no new beam
    EXPECT_EQ(played(), 1u);

    beams.push_back(near);
    a().laser_cooldown = 0.05f;
    cue_lasers(a(), state, beams, listener_at(50.0));  // new beam inside the cooldown
    EXPECT_EQ(played(), 1u);
    // The count is stored even when the cooldown blocks the shot, so that beam's sound is dropped,
    // not played late.
    EXPECT_EQ(state.beam_count, 2u);

    // Ends that cancel out are heard at the focus.
    a().laser_cooldown = 0.0f;
    beams = {Beam{DVec3{1.0, 0.0, 0.0}, DVec3{-1.0, 0.0, 0.0}}, near, near};
    cue_lasers(a(), state, beams, listener_at(50.0));
    EXPECT_EQ(played(), 2u);

    a().laser_cooldown = 0.0f;
    beams.push_back(Beam{at_distance(5000.0), at_distance(5000.0)});
    // Leaves just the distant beam. With the stored count back at zero it still counts as new, so
    // distance is the one reason for silence.
    beams.erase(beams.begin(), beams.begin() + 3);
    state.beam_count = 0;
    cue_lasers(a(), state, beams, listener_at(50.0));  // out of earshot
    EXPECT_EQ(played(), 2u);
}

TEST_F(Cues, WorkshopEventsFireOnRisingFlags) {
    env::Override debug("VESK_AUDIO_DBG", "1");
    // The system was built in SetUp with debug off, so the flag is set directly; the log lines
    // tell which cue fired, which the voice count can't.
    a().debug = true;
    BuildingCueState state;
    // Halfway down the distance slope, which is why the log lines below show a gain of 0.50.
    const DVec3 here = at_distance(425.0);
    std::vector<BuildingCueInput> buildings = {
        {.workshop_kind = true, .unit_factory = false, .position = here, .side = 0,
         .flags = {true, false, true, false}},
        {.workshop_kind = false, .unit_factory = false, .position = at_distance(10.0), .side = 0,
         .flags = {true, true, true, true}},
    };
    auto frame = [&](std::array<std::uint32_t, 2> built = {0, 0}) {
        ::testing::internal::CaptureStderr();
        cue_buildings(a(), state, buildings, built, listener_at(50.0));
        return ::testing::internal::GetCapturedStderr();
    };
    auto next_frame = [&] {
        // With the cooldowns cleared, a sound that stays away in the next frame is down to the
        // flags.
        a().gate_cooldown = a().metal_cooldown = a().regolith_cooldown = 0.0f;
    };

    // Newly seen: every set flag rises; the other kind is not a workshop.
    std::string err = frame();
    EXPECT_NE(err.find("звук открытия ворот, gain=0.50"), std::string::npos) << err;
    EXPECT_NE(err.find("звук загрузки металла, gain=0.50"), std::string::npos) << err;
    EXPECT_EQ(err.find("выгрузки реголита"), std::string::npos) << err;
    EXPECT_EQ(played(), 2u);
    EXPECT_FALSE(state.entries[1].tracked);

    next_frame();
    frame();  // flags held: nothing rises
    EXPECT_EQ(played(), 2u);

    next_frame();
    // The first flag falls silently, the third is held and the fourth rises, so one sound is
    // added: the regolith one.
    buildings[0].flags = {false, false, true, true};
    err = frame();
    EXPECT_NE(err.find("выгрузки реголита"), std::string::npos) << err;
    EXPECT_EQ(played(), 3u);

    next_frame();
    // An entry belongs to a building by position and side as well as index. When either changes it
    // starts afresh, and the two flags still set count as rising again, adding two sounds here and
    // two more after the side change.
    buildings[0].position = at_distance(300.0);  // another building at this index
    frame();
    EXPECT_EQ(played(), 5u);

    next_frame();
    buildings[0].side = 1;
    frame();
    EXPECT_EQ(played(), 7u);
}

TEST_F(Cues, UnitFactoryOpensItsGateForEachNewUnit) {
    BuildingCueState state;
    // The flags stay false throughout, so a gate sound can come only from the built counter of the
    // factory's own side, here index 1.
    std::vector<BuildingCueInput> buildings = {
        {.workshop_kind = true, .unit_factory = true, .position = at_distance(100.0), .side = 1,
         .flags = {false, false, false, false}},
    };
    cue_buildings(a(), state, buildings, {0, 0}, listener_at(50.0));
    EXPECT_EQ(played(), 0u);
    a().gate_cooldown = 0.0f;
    cue_buildings(a(), state, buildings, {3, 0}, listener_at(50.0));  // the other side built
    EXPECT_EQ(played(), 0u);
    // The count for side 1 goes from 0 to 1 and opens the gate; repeating the same count below
    // stays silent even with the cooldown cleared.
    cue_buildings(a(), state, buildings, {3, 1}, listener_at(50.0));
    EXPECT_EQ(played(), 1u);
    a().gate_cooldown = 0.0f;
    cue_buildings(a(), state, buildings, {3, 1}, listener_at(50.0));
    EXPECT_EQ(played(), 1u);
}

}  // namespace
