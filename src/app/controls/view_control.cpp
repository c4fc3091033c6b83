/*
 * Moves the camera and turns input into commands while the player is in a unit's view or the
 * hopper's cockpit. Each frame function first settles the mode (flight back or forced exit), then
 * works out the live eye pose, blends toward it while entering, and runs its controls last. The
 * pose and progress in s.fp or s.cockpit_session drive the flights both in and out, so the entry
 * and exit functions must set them first. Commands go onto s.bus, and the snapshot shows their
 * effect only in a later frame.
 */
#include "app/controls/view_control.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "app/controls/view_modes.h"
#include "menu/shapes.h"
#include "settings/settings.h"
#include "structures/walkable.h"

namespace vesk::app {
namespace {

constexpr double EYE_ABOVE_HOPPER_M = 7.0;
constexpr double COCKPIT_LOOK_M = 200.0;
constexpr float LOOK_LIMIT = 1.35f;
// Below π/2 (about 1.571), so the look direction cannot become parallel to the up vector. The Down
// view's -1.4 plus a free look of -1.35 would give -2.75; the clamp makes it -1.52.
constexpr float PITCH_LIMIT = 1.52f;
constexpr float BOB_RATE = 20.9439526f;  // rad/s
constexpr double BOB_HEIGHT_M = 0.03;
// How long the auto-level waits for its last correction to show, and the most frame time one
// correction covers.
constexpr uint32_t TRIM_WAIT_FRAMES = 4;
constexpr float TRIM_WAIT_S = 1.0f;
constexpr float TRIM_STEP_MAX_S = 0.25f;

struct Pose {
    DVec3 eye;
    DVec3 target;
    DVec3 up;
    float fov;
};

Pose pose_of(const SavedView& v) { return {v.eye, v.target, v.up, v.fov}; }

// The unit tangent at n toward the world axis (toward x near the poles).
DVec3 tangent_toward_axis(const DVec3& n) {
    // The y axis leaves a tangent about 0.39 long at n.y = 0.92, but it shrinks to nothing at the
    // pole and could not be normalised there.
    const DVec3 axis = std::abs(n.y) > 0.92 ? DVec3(1.0, 0.0, 0.0) : DVec3(0.0, 1.0, 0.0);
    return normalize(axis - glm::dot(axis, n) * n);
}

void set_pose(Camera& c, const Pose& p) { c.mode = PoseMode{p.eye, p.target, p.up, p.fov}; }

Pose blend(const Pose& from, const Pose& to, float s) {
    const double t = static_cast<double>(s);
    Pose out;
    out.eye = from.eye + (to.eye - from.eye) * t;
    out.target = from.target + (to.target - from.target) * t;
    // Opposite up vectors cancel to zero halfway through the flight; with no direction left, the
    // end pose's up is used.
    out.up = try_normalize(from.up + (to.up - from.up) * t).value_or(to.up);
    out.fov = from.fov + (to.fov - from.fov) * s;
    return out;
}

// Up to 18 000 m the angle is at most 0.4537856 rad, from 50 000 m on it is f0, and at 34 000 m it
// lies halfway between.
float orbit_fov(float f0, double distance) {
    const float m = std::min(f0, 0.4537856f);
    const auto x = static_cast<float>(std::clamp((distance - 18'000.0) / 32'000.0, 0.0, 1.0));
    return m + (f0 - m) * smooth_step(x);
}

// One frame of the flight back to the orbit view; true when it has ended (the orbit camera is
// restored).
bool fly_back(AppState& s, const SavedView& saved, float& progress, float dt) {
    const float q = std::min(progress + dt / FLY_BACK_S, 1.0f);
    const float k = smooth_step(std::clamp(q, 0.0f, 1.0f));
    const DVec3 f = saved.focus;
    const double d = saved.return_distance;
    const double g = s.terrain ? s.terrain->height_at(f) : 0.0;
    // The flight ends straight above the focus, looking down. Up must therefore be a tangent: the
    // radial direction would be parallel to the view.
    const Pose target{f * (R + g + d), f * (R + g), tangent_toward_axis(f), orbit_fov(s.camera.fov, d)};
    set_pose(s.camera, blend(pose_of(saved), target, k));
    if (q >= 1.0f) {
        s.camera.mode = OrbitMode{};
        s.camera.up.reset();
        s.camera.focus = f;
        s.camera.distance = d;
        s.camera.target_distance = d;
        s.camera.ground = g;
        return true;
    }
    progress = q;
    s.look_delta = glm::vec2(0.0f);
    return false;
}

int8_t axis(bool plus, bool minus) { return static_cast<int8_t>(static_cast<int>(plus) - static_cast<int>(minus)); }

float sign_of(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

int8_t button_value(uint8_t code) { return code == 1 ? 1 : (code == 255 ? -1 : 0); }

void avatar_controls(AppState& s) {
    const HeldKeys& k = s.held_keys;
    const int8_t fwd = s.touch.axis_forward != 0 ? s.touch.axis_forward : axis(k.w, k.s);
    const int8_t strafe = s.touch.axis_strafe != 0 ? s.touch.axis_strafe : axis(k.d, k.a);
    const glm::vec2 look = s.touch.look_accum + s.look_delta * MOUSE_LOOK_GAIN;
    s.touch.look_accum = glm::vec2(0.0f);
    s.look_delta = glm::vec2(0.0f);
    FirstPersonView& fp = s.fp;
    // A held key is sent once, and its release is a change too: fwd going from 1 to 0 sends one
    // command with 0. Look motion is a delta, so each frame that has some sends it.
    if (fwd != fp.last_fwd || strafe != fp.last_strafe || std::abs(look.x) > 1e-6f || std::abs(look.y) > 1e-7f) {
        s.bus.push(cmd::AvatarCtl{s.avatar, fwd, strafe, look.x, look.y}, CommandOrigin::pc());
        fp.last_fwd = fwd;
        fp.last_strafe = strafe;
    }
}

// The auto-level's pitch command for this frame. The ship's pitch reaches the frame a few
// frames after a command (the next frame sends it, the world applies it at a later tick), so a
// correction worked out from a reading that does not show the last one yet would be given twice
// and leave the ship past level. The next correction waits for the reading to move, and covers
// the frame time waited, so the ship still turns at 0.55 rad/s; after long enough without any
// movement (a command the world dropped) it goes on from what it sees.
float auto_level_pitch(CockpitSession& c, float dt) {
    AutoLevelWait& w = c.trim_wait;
    const float a = c.hopper_pitch;
    w.dt += dt;
    ++w.frames;
    const bool unseen = w.sent_from && *w.sent_from == a;
    // Both limits must pass before it stops waiting: at 60 fps the full second decides, at 2 fps
    // the four frames do.
    if (unseen && (w.frames < TRIM_WAIT_FRAMES || w.dt < TRIM_WAIT_S)) return 0.0f;
    float pitch = 0.0f;
    if (std::abs(a) > 0.008f) {
        // From a pitch of 0.2 with 0.02 s frames, the first call gives -0.011. If the next frame
        // still reads 0.2 it gives 0, and when the third reads 0.189, the 0.04 s waited give
        // -0.022.
        pitch = -sign_of(a) * std::min(0.55f * std::min(w.dt, TRIM_STEP_MAX_S), std::abs(a));
    } else {
        // Within 0.008 rad the whole remainder is cancelled at once and the auto-level switches
        // itself off.
        pitch = -a;
        c.auto_trim = false;
    }
    // A correction too small to send leaves the wait running, so the next one covers its time.
    if (std::abs(pitch) > 1e-4f) w = {a, 0, 0.0f};
    else w.sent_from.reset();
    return pitch;
}

void cockpit_controls(AppState& s, float dt) {
    CockpitSession& c = s.cockpit_session;
    const HeldKeys& k = s.held_keys;
    const float yaw = std::clamp(c.look_yaw + s.look_delta.x * MOUSE_LOOK_GAIN + s.touch.look_accum.x, -LOOK_LIMIT, LOOK_LIMIT);
    const float pitch_look =
        std::clamp(c.look_pitch + s.look_delta.y * MOUSE_LOOK_GAIN + s.touch.look_accum.y, -LOOK_LIMIT, LOOK_LIMIT);
    s.look_delta = glm::vec2(0.0f);
    s.touch.look_accum = glm::vec2(0.0f);
    if (std::abs(yaw - c.look_yaw) > 1e-6f || std::abs(pitch_look - c.look_pitch) > 1e-6f) {
        c.look_yaw = yaw;
        c.look_pitch = pitch_look;
    }

    std::vector<glm::vec2> touches;
    for (const TouchPoint& t : s.touch.track.held_touches) touches.push_back(t.pos);
    const auto [rcs_code, roll_code] = menu::cockpit_touch_buttons(s.gpu.config.width, s.gpu.config.height, touches);
    const int8_t rcs_btn = button_value(rcs_code);
    const int8_t roll_btn = button_value(roll_code);

    const float side = static_cast<float>(s.touch.axis_strafe + axis(k.d, k.a));
    const float ahead = static_cast<float>(s.touch.axis_forward + axis(k.r, k.f));
    // turn, pitch and roll are angles for this frame alone (rate times dt), while throttle and rcs
    // are levels to hold. At 0.6 per second the throttle takes about 1.7 s from zero to full.
    const float turn = -0.85f * dt * side;
    float pitch = 0.72f * dt * ahead;
    const float roll = 1.1f * dt * sign_of(static_cast<float>(axis(k.e, k.q) + roll_btn));
    const bool up = k.w || k.shift;
    const float throttle = std::clamp(c.throttle + 0.6f * dt * static_cast<float>(axis(up, k.s)), 0.0f, 1.0f);
    const float rcs = sign_of(static_cast<float>(axis(k.space, k.ctrl) + rcs_btn));

    // Read before auto_level_pitch, which clears auto_trim with its last correction; that one must
    // still count as levelling when the origin is chosen.
    const bool levelling = c.auto_trim;
    if (std::abs(pitch) > 1e-7f) {
        c.auto_trim = false;
    } else if (c.auto_trim) {
        pitch = auto_level_pitch(c, dt);
    }

    // rcs is compared with the last value sent, so letting go of its key sends one command with 0.
    const bool changed = std::abs(throttle - c.throttle) > 1e-4f || std::abs(turn) > 1e-4f || std::abs(pitch) > 1e-4f ||
                         std::abs(roll) > 1e-4f || std::abs(rcs - c.rcs) > 1e-4f;
    if (!changed) return;
    c.throttle = throttle;
    c.rcs = rcs;
    const bool touched = s.touch.axis_forward != 0 || s.touch.axis_strafe != 0 || rcs_btn != 0 || roll_btn != 0;
    CommandOrigin origin = CommandOrigin::pc();
    // Touch input marks the command as mobile. Otherwise, with levelling on, no turn and the
    // throttle keys idle or cancelling out (up == k.s), it carries the origin in s.cockpit, which
    // the auto-level press stores.
    if (touched) origin = CommandOrigin::mobile();
    else if (levelling && std::abs(turn) <= 1e-6f && up == k.s && s.cockpit) origin = *s.cockpit;
    s.bus.push(cmd::HopperCtl{0, turn, pitch, roll, throttle, rcs}, origin);
}

}  // namespace

// Expects x in 0..1, so callers clamp first. 0.25 gives about 0.156 and 0.5 gives 0.5; the slope
// is zero at both ends, so a flight starts and stops gently.
float smooth_step(float x) { return x * x * (3.0f - 2.0f * x); }

std::pair<float, float> cockpit_view_offset(CockpitView v) {
    constexpr float PI = std::numbers::pi_v<float>;
    switch (v) {
        case CockpitView::Nose: return {0.0f, 0.0f};
        case CockpitView::Right: return {PI / 2.0f, 0.0f};
        case CockpitView::Rear: return {PI, 0.0f};
        case CockpitView::Left: return {-PI / 2.0f, 0.0f};
        case CockpitView::Down: return {0.0f, -1.4f};
    }
    return {0.0f, 0.0f};
}

void first_person_frame(AppState& s, const WorldSnapshot& snap, float dt) {
    if (s.view_mode == ViewMode::Strategic) return;
    FirstPersonView& fp = s.fp;
    if (s.view_mode == ViewMode::LeaveFirstPerson) {
        if (fly_back(s, fp.pose, fp.progress, dt)) s.view_mode = ViewMode::Strategic;
        return;
    }
    const size_t i = s.avatar;
    if (i >= snap.state.size() || snap.state[i] == UNIT_DEAD) {
        exit_first_person(s);
        s.look_delta = glm::vec2(0.0f);
        return;
    }
    const auto& positions = s.interpolation.positions;
    const auto& headings = s.interpolation.headings;
    // Both buffers must reach index i, or the unit is drawn from the snapshot's own position and
    // heading.
    const bool smooth = !s.no_interp && i < positions.size() && i < headings.size();
    const DVec3 p = smooth ? positions[i] : snap.normal[i];
    const DVec3 h = smooth ? headings[i] : snap.heading[i];
    const float look_pitch = i < snap.avatar_pitch.size() ? snap.avatar_pitch[i] : 0.0f;

    double g = s.terrain ? s.terrain->height_at(p) : 0.0;
    if (s.terrain) {
        const auto decks = structures::walkable_surfaces_near(s.frame_buildings, s.camera.focus, s.camera.distance,
                                                              *s.terrain, settings::tilt_buildings(s.settings));
        if (const auto deck = structures::surface_height_at(decks, p)) g = std::max(*deck, g);
    }
    const float bob_target = snap.state[i] == 1 ? 1.0f : 0.0f;
    // A 0.02 s frame closes 16 % of the gap, and the min keeps a frame longer than 0.125 s from
    // overshooting. The phase always runs on; the amount alone decides how much bob shows.
    fp.bob_amount += (bob_target - fp.bob_amount) * std::min(8.0f * dt, 1.0f);
    fp.bob_phase += BOB_RATE * dt;
    const double bob = static_cast<double>(fp.bob_amount) * std::sin(static_cast<double>(fp.bob_phase)) * BOB_HEIGHT_M;
    const EyePose e = avatar_eye_pose(p, h, g, bob, look_pitch);
    const Pose eye_pose{e.eye, e.target, e.up, e.fov_y};

    s.camera.focus = p;
    if (s.view_mode == ViewMode::FirstPerson) {
        set_pose(s.camera, eye_pose);
    } else {
        const float q = std::min(fp.progress + dt / FLY_IN_S, 1.0f);
        set_pose(s.camera, blend(pose_of(fp.pose), eye_pose, smooth_step(std::clamp(q, 0.0f, 1.0f))));
        fp.progress = q;
        if (q >= 1.0f) s.view_mode = ViewMode::FirstPerson;
    }
    avatar_controls(s);
}

void cockpit_frame(AppState& s, const WorldSnapshot& snap, float dt) {
    if (!s.cockpit) return;
    CockpitSession& c = s.cockpit_session;
    const auto it = std::find_if(snap.hoppers.begin(), snap.hoppers.end(),
                                 [](const SnapshotHopper& h) { return h.faction == 0; });
    const SnapshotHopper* hopper = it != snap.hoppers.end() ? &*it : nullptr;
    // Manual flight is required only once Inside: while Entering, the snapshot may not show the
    // effect of the HopperCockpit command yet.
    if (c.phase == CockpitPhase::Inside && (!hopper || hopper->state != HopperState::ManualFlight)) {
        exit_cockpit(s, CommandOrigin::system());
        s.look_delta = glm::vec2(0.0f);
        return;
    }
    if (c.phase == CockpitPhase::Leaving) {
        if (fly_back(s, c.pose, c.progress, dt)) s.cockpit.reset();
        return;
    }

    // Stays empty without a hopper: the camera then holds still while the entry's progress runs
    // on, and once the phase is Inside the check above ends the session.
    std::optional<Pose> seat;
    if (hopper) {
        const DVec3 n = hopper->normal;
        const double g = s.terrain ? s.terrain->height_at(n) : 0.0;
        // Removing the part along n keeps the view level whatever the craft's pitch. A heading
        // straight up or down leaves a length of zero, or one so small that 1/len overflows, and a
        // tangent stands in.
        const DVec3 flat = hopper->heading - glm::dot(hopper->heading, n) * n;
        const double len = glm::length(flat);
        const DVec3 u = (len > 0.0 && std::isfinite(1.0 / len)) ? flat / len : tangent_toward_axis(n);
        const auto [yaw_off, pitch_off] = cockpit_view_offset(c.view);
        const double psi = static_cast<double>(c.look_yaw + yaw_off);
        const double theta = static_cast<double>(std::clamp(c.look_pitch + pitch_off, -PITCH_LIMIT, PITCH_LIMIT));
        // A positive yaw turns to the craft's right: u × n points right of u seen from above.
        const DVec3 right = glm::cross(u, n);
        const DVec3 horizontal = std::cos(psi) * u + std::sin(psi) * right;
        const DVec3 d = normalize(std::cos(theta) * horizontal + std::sin(theta) * n);
        const DVec3 eye = n * (R + g + hopper->alt_m + EYE_ABOVE_HOPPER_M);
        seat = Pose{eye, eye + COCKPIT_LOOK_M * d, n, COCKPIT_FOV};
        // Must be set before cockpit_controls runs: the auto-level compares this pitch with the
        // one it last acted on, and the throttle keys add to the reported throttle.
        c.hopper_pitch = hopper->pitch;
        c.throttle = hopper->throttle;
        s.camera.focus = n;
    }
    if (c.phase == CockpitPhase::Entering) {
        const float q = std::min(c.progress + dt / FLY_IN_S, 1.0f);
        if (seat) set_pose(s.camera, blend(pose_of(c.pose), *seat, smooth_step(std::clamp(q, 0.0f, 1.0f))));
        c.progress = q;
        if (q >= 1.0f) c.phase = CockpitPhase::Inside;
    } else if (seat) {
        set_pose(s.camera, *seat);
    }
    cockpit_controls(s, dt);
}

}  // namespace vesk::app
