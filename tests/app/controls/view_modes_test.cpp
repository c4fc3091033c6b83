// Entering and leaving first person and the cockpit, the mode buttons, the throttle value,
// and the frame's flights and controls of both modes.

#include <gtest/gtest.h>

#include <memory>

#include <glm/geometric.hpp>

#include "app/app_state.h"
#include "app/frame/control_frame.h"
#include "app/controls/view_control.h"
#include "app/controls/view_modes.h"
#include "core/log.h"

#include "app/ground_points.h"
#include "app/network_match.h"
#include "app/state/startup_switches.h"
#include "core/env.h"
#include "simulation/simulation.h"

namespace vesk {
namespace {

using test::east_of;
using test::SITE;

// A local game on flat terrain with the simulation, the camera focus and the ground height all at
// SITE. By default it has no units, so tests that hand a snapshot to a frame function take their
// units and hoppers from that snapshot alone.
AppState with_world(uint64_t units = 0) {
    AppState s;
    s.gpu.config.width = 1280;
    s.gpu.config.height = 800;
    s.terrain = std::make_shared<const Terrain>(Terrain::flat_terrain());
    s.sim = Simulation::create(units, 7, glm::vec3(SITE));
    s.camera.focus = SITE;
    s.camera.ground = s.terrain->height_at(SITE);
    s.no_interp = true;
    return s;
}

// Copies the commands of one type in the order they were pushed. The records stay on the bus, so a
// test that wants only the next call's commands must call bus.take() first.
template <class T>
std::vector<T> pushed(const AppState& s) {
    std::vector<T> out;
    for (const BusRecord& r : s.bus.records)
        if (const auto* c = std::get_if<T>(&r.command)) out.push_back(*c);
    return out;
}

// Selects through the bus and executes it at once, so the selection is in force before the call
// under test reads it.
void select(AppState& s, std::vector<uint32_t> ids) {
    s.bus.push(cmd::Select{std::move(ids), false}, CommandOrigin::pc());
    s.bus_exec();
}

TEST(FirstPersonEntry, FirstLiveSelectedUnitBecomesTheAvatar) {
    AppState s = with_world(3);
    select(s, {0, 1, 2});
    // Marked dead after the selection, so unit 0 is still the first selected id and the entry has
    // to pass over it to reach unit 1.
    s.sim->units.state[0] = UNIT_DEAD;
    s.follow_mode = true;
    s.held_keys.w = true;
    // Has to exist before the entry, or the log line checked below would not be caught.
    log::Capture cap;
    app::enter_first_person(s);
    EXPECT_EQ(s.avatar, 1u);
    EXPECT_EQ(s.view_mode, ViewMode::EnterFirstPerson);
    EXPECT_FALSE(s.follow_mode);
    EXPECT_FALSE(s.held_keys.w) << "held keys read released after entry";
    EXPECT_TRUE(cap.contains("FP: вход в юнита 1"));
    // The entry also sends one control command for the new avatar, so the simulation hears which
    // unit is being driven.
    const auto ctl = pushed<cmd::AvatarCtl>(s);
    ASSERT_EQ(ctl.size(), 1u);
    EXPECT_EQ(ctl[0].id, 1u);

    // A rider (state 3 in the snapshot) is skipped the same way.
    AppState r = with_world(3);
    select(r, {0, 1});
    r.sim->units.state[0] = UNIT_DEAD;
    app::enter_first_person(r);
    EXPECT_EQ(r.avatar, 1u);

    s.held_keys.s = true;
    app::exit_first_person(s);
    EXPECT_EQ(s.view_mode, ViewMode::LeaveFirstPerson);
    EXPECT_FALSE(s.held_keys.s) << "and after exit";
    // Exactly one release per exit, the counterpart of the control command sent on entry.
    EXPECT_EQ(pushed<cmd::AvatarRelease>(s).size(), 1u);
}

TEST(FirstPersonEntry, ReturnDistanceIsClampedPerMode) {
    struct Case {
        double distance, min_m, want;
    };
    // The distance is held between min_m and 600: 10,000 becomes 600, 20 becomes 40 or 60
    // depending on the mode's minimum, and 300 lies inside and is kept. First person uses a
    // minimum of 40 and the cockpit 60.
    for (const Case c : {Case{10'000.0, 40.0, 600.0}, Case{20.0, 40.0, 40.0}, Case{20.0, 60.0, 60.0}, Case{300.0, 60.0, 300.0}}) {
        Camera cam;
        cam.distance = c.distance;
        EXPECT_EQ(app::save_view(cam, c.min_m).return_distance, c.want) << c.distance;
    }
}

TEST(FirstPersonEntry, RefusedInANetworkMatchAndToggleDoesNothingWhileFlyingBack) {
    AppState s = with_world(1);
    select(s, {0});
    // A live unit is selected, so the match is the only reason left for the refusal.
    test::join_network_match(s, 0);
    app::view_mode_press(s, UiButtonKind::FirstPersonToggle, CommandOrigin::pc());
    EXPECT_EQ(s.view_mode, ViewMode::Strategic);
    // Both marks of the match are removed, so that in the second half only the flight back can
    // make the toggle do nothing.
    s.net->match.reset();
    s.match_flag = false;
    s.view_mode = ViewMode::LeaveFirstPerson;
    s.bus.take();
    app::view_mode_press(s, UiButtonKind::FirstPersonToggle, CommandOrigin::pc());
    EXPECT_EQ(s.view_mode, ViewMode::LeaveFirstPerson);
    EXPECT_TRUE(s.bus.records.empty());
}

// Puts one hopper on a pad near SITE with a state and fuel chosen by the test. Both are set before
// push_back, which stores a copy; later changes to the local variable would not reach the
// simulation.
AppState with_hopper(HopperState state, float fuel_kg, uint64_t units = 0) {
    AppState s = with_world(units);
    Hopper h = Hopper::on_pad(east_of(SITE, 40.0), DVec3(0.0, 1.0, 0.0), 0);
    h.state = state;
    h.fuel_kg = fuel_kg;
    s.sim->hoppers.push_back(h);
    return s;
}

TEST(CockpitEntry, RefusalsShowOnlyTheirMessage) {
    struct Case {
        HopperState state;
        float fuel;
        std::string_view message;
    };
    // Each row has one reason to be refused: the states other than Parked come with plenty of
    // fuel, and the parked hopper has only 0.5 kg, which counts as empty although it is not zero.
    const Case cases[] = {
        {HopperState::Parked, 0.5f, "БАК ПУСТ - КАБИНА НЕДОСТУПНА"},
        {HopperState::AutoFlight, 500.0f, "ХОППЕР В ПОЛЕТЕ"},
        {HopperState::Crashed, 500.0f, "ХОППЕР РАЗБИТ - КАБИНА НЕДОСТУПНА"},
        {HopperState::OffPad, 500.0f, "ДИКАЯ ПОСАДКА — ВЗЛЁТ ТОЛЬКО С ПАДА (БУКСИРОВКА)"},
    };
    for (const Case& c : cases) {
        AppState s = with_hopper(c.state, c.fuel);
        app::view_mode_press(s, UiButtonKind::PadCockpit, CommandOrigin::pc());
        EXPECT_FALSE(s.cockpit) << c.message;
        EXPECT_EQ(s.status_message, c.message);
        EXPECT_FLOAT_EQ(s.status_timer, 3.0f);
        // A refusal only writes the message and its three seconds; no command may reach the
        // simulation.
        EXPECT_TRUE(s.bus.records.empty()) << c.message;
    }
    // Parked and fuelled, this hopper would be let in, so the refusal can come only from the
    // match.
    AppState net = with_hopper(HopperState::Parked, 500.0f);
    test::join_network_match(net, 0);
    app::enter_cockpit(net, CommandOrigin::pc());
    EXPECT_FALSE(net.cockpit);
}

// The local match switch (the command ports' fog of war) is no network match: first person and
// the cockpit open as in any local game.
TEST(ViewModes, TheLocalMatchSwitchAloneRefusesNeither) {
    // Must be in place before from_env reads the environment, and it lasts to the end of the test.
    env::Override local_match("VESK_MATCH", "1");
    AppState s = with_hopper(HopperState::Parked, 500.0f, 1);
    s.match_flag = StartupSwitches::from_env().match_flag;
    ASSERT_TRUE(s.match_flag);
    select(s, {0});
    app::view_mode_press(s, UiButtonKind::FirstPersonToggle, CommandOrigin::pc());
    EXPECT_EQ(s.view_mode, ViewMode::EnterFirstPerson);

    s.bus.take();
    app::exit_first_person(s);
    s.view_mode = ViewMode::Strategic;  // the flight back is over
    app::view_mode_press(s, UiButtonKind::PadCockpit, CommandOrigin::pc());
    EXPECT_TRUE(s.cockpit);
}

TEST(CockpitEntry, EntryAutoTrimByTouchAndTheThrottleValue) {
    AppState s = with_hopper(HopperState::Parked, 500.0f);
    s.held_keys.w = true;
    app::view_mode_press(s, UiButtonKind::PadCockpit, CommandOrigin::mobile());
    ASSERT_TRUE(s.cockpit);
    // The session starts with the system origin although a touch opened it; only the entry command
    // itself carries the mobile origin.
    EXPECT_EQ(*s.cockpit, CommandOrigin::system());
    EXPECT_FALSE(s.held_keys.w);
    ASSERT_EQ(pushed<cmd::HopperCockpit>(s).size(), 1u);
    EXPECT_EQ(s.bus.records.back().origin, CommandOrigin::mobile());
    // Entry stores the same distance that save_view gives with the cockpit's minimum of 60, and
    // this is what the camera gets back after leaving.
    EXPECT_EQ(app::save_view(s.camera, 60.0).return_distance, s.cockpit_session.pose.return_distance);

    app::view_mode_press(s, UiButtonKind::HopperAutoTrim, CommandOrigin::mobile());
    EXPECT_TRUE(s.cockpit_session.auto_trim);
    // The origin of the trim press is kept in the session, because the auto-level sends its
    // commands in later frames, when the press is long over.
    EXPECT_EQ(*s.cockpit, CommandOrigin::mobile());

    s.bus.take();
    // The slider value travels through the bus here: 1.7 is cut to 1.0 inside a cockpit, while the
    // same command outside one leaves the stored throttle at 0.
    s.bus.push(cmd::UiValue{UiButtonKind::HopperThrottle, 1.7f}, CommandOrigin::mobile());
    s.bus_exec();
    EXPECT_FLOAT_EQ(s.cockpit_session.throttle, 1.0f);
    AppState outside = with_world();
    outside.bus.push(cmd::UiValue{UiButtonKind::HopperThrottle, 1.7f}, CommandOrigin::pc());
    outside.bus_exec();
    EXPECT_FLOAT_EQ(outside.cockpit_session.throttle, 0.0f);
}

TEST(CockpitEntry, ThrottleValuePushesAClampedHopperCtlOnlyInACockpit) {
    AppState s = with_world();
    // Called directly, without executing the bus, so the HopperCtl it pushes stays there to be
    // read. The first call has no cockpit and must push nothing.
    app::throttle_value(s, 1.7f, CommandOrigin::pc());
    EXPECT_TRUE(s.bus.records.empty());
    s.cockpit = CommandOrigin::system();
    app::throttle_value(s, 1.7f, CommandOrigin::pc());
    const auto ctl = pushed<cmd::HopperCtl>(s);
    ASSERT_EQ(ctl.size(), 1u);
    EXPECT_FLOAT_EQ(ctl[0].throttle, 1.0f);
}

// ---- The frame's control of the modes.

WorldSnapshot avatar_snapshot(uint8_t life = 0) {
    WorldSnapshot snap;
    snap.normal = {SITE};
    snap.heading = {tangent_basis(SITE).north};
    snap.state = {life};
    snap.faction = {0};
    snap.selected = {1};
    snap.avatar_pitch = {0.0f};
    return snap;
}

// Starts after the fly-in, with avatar 0 matching the only unit of avatar_snapshot. The simulation
// itself holds no units.
AppState in_first_person() {
    AppState s = with_world();
    s.view_mode = ViewMode::FirstPerson;
    s.avatar = 0;
    return s;
}

TEST(FirstPersonFrame, KeysSticksAndMouseLook) {
    AppState s = in_first_person();
    const WorldSnapshot snap = avatar_snapshot();
    // W and S together cancel: 1 - 1 = 0. That differs from the last forward value of 1 set below,
    // and a changed value is what makes the frame send a command.
    s.held_keys.w = s.held_keys.s = true;
    s.fp.last_fwd = 1;  // so a command goes out
    app::first_person_frame(s, snap, 0.016f);
    auto ctl = pushed<cmd::AvatarCtl>(s);
    ASSERT_EQ(ctl.size(), 1u);
    EXPECT_EQ(ctl[0].fwd, 0);

    s.bus.take();
    s.touch.axis_forward = -1;
    s.held_keys.s = false;  // W alone would be +1: the stick overrides it
    app::first_person_frame(s, snap, 0.016f);
    ctl = pushed<cmd::AvatarCtl>(s);
    ASSERT_EQ(ctl.size(), 1u);
    EXPECT_EQ(ctl[0].fwd, -1);

    s.bus.take();
    // A mouse movement of 400 to the right gives a full turn of -1; right is negative.
    s.look_delta = {400.0f, 0.0f};
    app::first_person_frame(s, snap, 0.016f);
    ctl = pushed<cmd::AvatarCtl>(s);
    ASSERT_EQ(ctl.size(), 1u);
    EXPECT_FLOAT_EQ(ctl[0].turn, -1.0f);
    s.bus.take();
    // Nothing is reset by hand before this frame. It stays silent because the frame before used up
    // the mouse movement, and because the stick's -1 has already been sent and is not repeated.
    app::first_person_frame(s, snap, 0.016f);
    EXPECT_TRUE(s.bus.records.empty()) << "a still frame sends nothing";
}

TEST(FirstPersonFrame, FlyInTakesOnePointTwoSecondsAndFlyBackOne) {
    AppState s = with_world();
    s.view_mode = ViewMode::EnterFirstPerson;
    // The test sets the view mode directly instead of calling enter_first_person, so it has to
    // save the view itself; the flight and the distance restored at the end depend on it.
    s.fp.pose = app::save_view(s.camera, 40.0);
    const WorldSnapshot snap = avatar_snapshot();
    app::first_person_frame(s, snap, 1.19f);
    EXPECT_EQ(s.view_mode, ViewMode::EnterFirstPerson);
    // The time adds up over frames: 1.19 + 0.02 = 1.21 s passes the limit of 1.2. The flight back
    // is checked the same way, with 0.99 + 0.02 = 1.01 s against 1.
    app::first_person_frame(s, snap, 0.02f);
    EXPECT_EQ(s.view_mode, ViewMode::FirstPerson);

    app::exit_first_person(s);
    app::first_person_frame(s, snap, 0.99f);
    EXPECT_EQ(s.view_mode, ViewMode::LeaveFirstPerson);
    EXPECT_TRUE(s.camera.is_pose());
    app::first_person_frame(s, snap, 0.02f);
    EXPECT_EQ(s.view_mode, ViewMode::Strategic);
    EXPECT_FALSE(s.camera.is_pose());
    // Once the flight back is over the camera leaves its pose mode and takes the distance saved at
    // entry.
    EXPECT_EQ(s.camera.distance, s.fp.pose.return_distance);
}

TEST(FirstPersonFrame, AvatarDeadDuringTheFlyInExitsThenFliesBackFromTheCurrentPose) {
    AppState s = with_world();
    s.view_mode = ViewMode::EnterFirstPerson;
    s.fp.pose = app::save_view(s.camera, 40.0);
    app::first_person_frame(s, avatar_snapshot(), 0.3f);
    // The camera 0.3 s into the flight of 1.2 s, so it is neither at the strategic view nor at the
    // avatar. A flight back starting from either end would show as a jump.
    const PoseMode mid = std::get<PoseMode>(s.camera.mode);
    app::first_person_frame(s, avatar_snapshot(UNIT_DEAD), 0.016f);
    EXPECT_EQ(s.view_mode, ViewMode::LeaveFirstPerson);
    EXPECT_EQ(pushed<cmd::AvatarRelease>(s).size(), 1u);
    EXPECT_EQ(s.fp.pose.eye, mid.eye) << "the fly-back starts where the camera is";
    // With a time step of 0 the flight back stays at its first point, so the eye must still be
    // where the fly-in was broken off.
    app::first_person_frame(s, avatar_snapshot(UNIT_DEAD), 0.0f);
    EXPECT_LT(glm::length(std::get<PoseMode>(s.camera.mode).eye - mid.eye), 1e-6);
}

// A hopper in manual flight over SITE, 50 m up and heading north. Pitch and throttle are
// parameters because the frame works out its commands from the values the snapshot shows.
SnapshotHopper manual_hopper(float pitch = 0.0f, float throttle = 0.0f) {
    SnapshotHopper h;
    h.normal = SITE;
    h.heading = tangent_basis(SITE).north;
    h.state = HopperState::ManualFlight;
    h.pitch = pitch;
    h.throttle = throttle;
    h.alt_m = 50.0;
    return h;
}

// Seated from the start, without the entry or its flight. No hopper is added to the simulation;
// each test supplies one in its snapshot.
AppState seated() {
    AppState s = with_world();
    s.cockpit = CommandOrigin::system();
    s.cockpit_session.phase = CockpitPhase::Inside;
    return s;
}

TEST(CockpitFrame, ShiftRaisesTheThrottleAndWWithSHoldsIt) {
    AppState s = seated();
    WorldSnapshot snap;
    snap.hoppers = {manual_hopper(0.0f, 0.5f)};
    s.held_keys.shift = true;
    // Shift adds 0.6 a second to the throttle shown in the snapshot: 0.5 + 0.6 * 0.5 = 0.8.
    // Starting from 0.9 the sum would be 1.2 and is cut to 1.0.
    app::cockpit_frame(s, snap, 0.5f);
    auto ctl = pushed<cmd::HopperCtl>(s);
    ASSERT_EQ(ctl.size(), 1u);
    EXPECT_FLOAT_EQ(ctl[0].throttle, 0.8f);
    snap.hoppers[0].throttle = 0.9f;
    s.bus.take();
    app::cockpit_frame(s, snap, 0.5f);
    EXPECT_FLOAT_EQ(pushed<cmd::HopperCtl>(s).at(0).throttle, 1.0f);
    s.bus.take();
    s.held_keys.shift = false;
    s.held_keys.w = s.held_keys.s = true;
    app::cockpit_frame(s, snap, 0.5f);
    // W and S cancel and shift is released, so there is no change to send and the throttle stays
    // where it is.
    EXPECT_TRUE(s.bus.records.empty());
}

TEST(CockpitFrame, TouchStickAddsToTheKeys) {
    AppState s = seated();
    WorldSnapshot snap;
    snap.hoppers = {manual_hopper()};
    // Here keys and stick are summed, unlike in first person, where the stick overrides. D and the
    // stick to the left give 0, while R and the stick forward give 2, so the pitch changes at
    // double rate: 0.72 * 0.1 * 2 = 0.144.
    s.held_keys.d = true;
    s.touch.axis_strafe = -1;
    s.held_keys.r = true;
    s.touch.axis_forward = 1;
    app::cockpit_frame(s, snap, 0.1f);
    const auto ctl = pushed<cmd::HopperCtl>(s);
    ASSERT_EQ(ctl.size(), 1u);
    EXPECT_FLOAT_EQ(ctl[0].turn, 0.0f);
    EXPECT_FLOAT_EQ(ctl[0].pitch, 0.72f * 0.1f * 2.0f);
    // The seat itself has the system origin, so the mobile one must come from the touch stick
    // taking part.
    EXPECT_EQ(s.bus.records.back().origin, CommandOrigin::mobile());
}

TEST(CockpitFrame, AutoLevelStepsDownThenCancelsTheRestAndSwitchesOff) {
    AppState s = seated();
    s.cockpit = CommandOrigin::mobile();
    s.cockpit_session.auto_trim = true;
    WorldSnapshot snap;
    // 0.1 rad in steps of 0.01925 leaves 0.00375, which the last command cancels.
    float a = 0.1f;
    const float dt = 0.035f;
    int frames = 0;
    // Runs until the auto-level switches itself off. The limit of 100 only keeps a failure from
    // looping for ever; the expected way is five steps of 0.01925, together 0.09625, and a sixth
    // command for the rest.
    while (s.cockpit_session.auto_trim && frames < 100) {
        // The snapshot already shows the last correction, so this is the case without delay.
        // Taking the bus each round leaves exactly one command to check.
        snap.hoppers = {manual_hopper(a)};
        s.bus.take();
        app::cockpit_frame(s, snap, dt);
        const auto ctl = pushed<cmd::HopperCtl>(s);
        ASSERT_EQ(ctl.size(), 1u);
        EXPECT_EQ(s.bus.records.back().origin, CommandOrigin::mobile()) << "the auto-level's own origin";
        if (std::abs(a) > 0.008f) {
            EXPECT_FLOAT_EQ(ctl[0].pitch, -std::min(0.55f * dt, a));
        } else {
            // Within 0.008 rad the command cancels the whole remaining pitch instead of taking
            // another timed step, so only rounding is left at the end.
            EXPECT_FLOAT_EQ(ctl[0].pitch, -a);
        }
        a += ctl[0].pitch;
        ++frames;
    }
    EXPECT_FALSE(s.cockpit_session.auto_trim);
    EXPECT_LE(std::abs(a), 1e-7f);
}

// The world shows a command some frames after it was sent; the auto-level must neither give a
// correction twice nor switch off before the ship is level.
TEST(CockpitFrame, AutoLevelWaitsForItsLastCorrectionToShow) {
    for (const int lag : {1, 2, 3, 5}) {
        AppState s = seated();
        s.cockpit_session.auto_trim = true;
        WorldSnapshot snap;
        // Steps of 0.55 * 0.1 = 0.055 rad need about 29 frames, or 2.9 s, from here. The bound of
        // 8 s below leaves room for waiting on late corrections.
        double world = 1.55;  // the ship's pitch in the world
        std::vector<std::pair<int, float>> in_flight;  // frame it shows, correction
        const float dt = 0.1f;
        int frame = 0;
        // Goes on after the switch-off until the last correction has arrived, since the final
        // pitch can be judged only when nothing is on its way.
        for (; frame < 200 && (s.cockpit_session.auto_trim || !in_flight.empty()); ++frame) {
            for (auto it = in_flight.begin(); it != in_flight.end();) {
                if (it->first > frame) { ++it; continue; }
                world += it->second;
                // erase returns the next element, so the iterator moves on by itself only in the
                // branch that keeps its entry.
                it = in_flight.erase(it);
            }
            snap.hoppers = {manual_hopper(static_cast<float>(world))};
            s.bus.take();
            // After the switch-off the remaining frames only let pending corrections arrive; the
            // cockpit is not asked for new ones.
            if (!s.cockpit_session.auto_trim) continue;
            app::cockpit_frame(s, snap, dt);
            // With a lag of 1 the correction shows in the next frame's snapshot, with 5 only after
            // four more frames with the old pitch.
            for (const auto& c : pushed<cmd::HopperCtl>(s)) in_flight.emplace_back(frame + lag, c.pitch);
            // A correction given twice because the first had not shown yet would carry the ship
            // below level, and this catches it in the frame where it happens.
            EXPECT_GT(world, -0.008) << "lag " << lag << ": past level at frame " << frame;
        }
        EXPECT_FALSE(s.cockpit_session.auto_trim) << "lag " << lag;
        EXPECT_LE(std::abs(world), 0.008) << "lag " << lag << ": the ship is left level";
        EXPECT_LE(static_cast<float>(frame) * dt, 8.0f) << "lag " << lag << ": about 0.55 rad/s, waits included";
    }
}

TEST(CockpitFrame, DownViewAndFreeLookClamp) {
    AppState s = seated();
    WorldSnapshot snap;
    snap.hoppers = {manual_hopper()};
    s.cockpit_session.view = CockpitView::Down;
    app::cockpit_frame(s, snap, 0.0f);
    auto pose = std::get<PoseMode>(s.camera.mode);
    DVec3 d = normalize(pose.target - pose.eye);
    // The dot product with the local up direction is the sine of the look angle, so the Down view
    // looks 1.4 rad below the horizon.
    EXPECT_NEAR(std::asin(glm::dot(d, SITE)), -1.4, 1e-6);
    // Adding this would give -1.4 - 0.3 = -1.7 rad, past straight down at about -1.571. The clamp
    // stops at -1.52, so the view cannot tip over.
    s.cockpit_session.look_pitch = -0.3f;
    app::cockpit_frame(s, snap, 0.0f);
    pose = std::get<PoseMode>(s.camera.mode);
    d = normalize(pose.target - pose.eye);
    EXPECT_NEAR(std::asin(glm::dot(d, SITE)), -1.52, 1e-6);
}

TEST(CockpitFrame, RightViewLooksOutOfTheRightSide) {
    AppState s = seated();
    WorldSnapshot snap;
    snap.hoppers = {manual_hopper()};  // heading north
    s.cockpit_session.view = CockpitView::Right;
    app::cockpit_frame(s, snap, 0.0f);
    const auto pose = std::get<PoseMode>(s.camera.mode);
    const DVec3 d = normalize(pose.target - pose.eye);
    // Above 0.99 means within about 8 degrees of east. A view with its sides swapped would give a
    // value near -1.
    EXPECT_GT(glm::dot(d, tangent_basis(SITE).east), 0.99) << "facing north, the right is east";
}

TEST(CockpitFrame, SeatedCockpitLeavesWhenTheHopperLeavesManualFlight) {
    AppState s = seated();
    WorldSnapshot snap;
    snap.hoppers = {manual_hopper()};
    // The hopper changes state by itself while the player is seated. The frame has to notice it in
    // the snapshot, start leaving and push a single exit command.
    snap.hoppers[0].state = HopperState::AutoFlight;
    app::cockpit_frame(s, snap, 0.016f);
    EXPECT_EQ(s.cockpit_session.phase, CockpitPhase::Leaving);
    ASSERT_EQ(pushed<cmd::HopperCockpitExit>(s).size(), 1u);
    EXPECT_EQ(s.bus.records.back().origin, CommandOrigin::system());
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

TEST(StatusMessage, AgesExactlyOnceAFrameInEveryView) {
    struct Case {
        ViewMode mode;
        bool cockpit;
    };
    // Both ageing functions run in each view, as their split of the work must give one step in
    // total: 2.0 - 0.25 = 1.75. If both aged the timer it would be 1.5, if neither did it would
    // stay at 2.0.
    for (const Case c : {Case{ViewMode::Strategic, true}, Case{ViewMode::FirstPerson, false},
                         Case{ViewMode::Strategic, false}, Case{ViewMode::LeaveFirstPerson, false}}) {
        AppState s;
        s.view_mode = c.mode;
        if (c.cockpit) s.cockpit = CommandOrigin::system();
        s.status_timer = 2.0f;
        app::age_status_in_hud(s, 0.25f);
        app::age_status_in_notices(s, 0.25f);
        EXPECT_FLOAT_EQ(s.status_timer, 1.75f) << static_cast<int>(c.mode) << c.cockpit;
    }
}

}  // namespace
}  // namespace vesk
