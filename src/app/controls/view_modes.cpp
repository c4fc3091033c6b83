/*
 * Switches between the strategic view, first person and the hopper cockpit, one at a time. An
 * entry checks the snapshot, saves the camera, clears held input, queues its command and captures
 * the cursor. An exit only starts the leaving phase and frees the cursor; the frame functions in
 * view_control.cpp fly the camera back and then clear s.view_mode or s.cockpit. Until that flight
 * ends, both entries do nothing.
 */
#include "app/controls/view_modes.h"

#include <algorithm>

#include <SDL2/SDL.h>

#include "app/app_state.h"
#include "app/state/match_link.h"
#include "core/log.h"

namespace vesk::app {
namespace {

constexpr float REFUSAL_S = 3.0f;

// Without this, keys held and look motion gathered in the old mode would steer the new one.
void reset_inputs(AppState& s) {
    s.look_delta = glm::vec2(0.0f);
    s.held_keys = HeldKeys{};
    s.touch.reset();
}

// Entering a mode ends camera follow and build mode.
void leave_strategic_duties(AppState& s) {
    s.follow_mode = false;
    if (s.build_mode) s.end_build_mode();
}

void refuse(AppState& s, std::string_view text) {
    s.status_message = std::string(text);
    s.status_timer = REFUSAL_S;
}

// False while leaving, so a second exit press cannot restart the flight back or release the avatar
// twice.
bool view_modes_in_first_person(const AppState& s) {
    return s.view_mode == ViewMode::EnterFirstPerson || s.view_mode == ViewMode::FirstPerson;
}

}  // namespace

void set_cursor_capture(AppState&, bool on) {
    // A refused lock falls back to confinement; a refused confinement leaves a free cursor.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    // SDL returns nonzero when relative mode fails. The test of `on` keeps a failed release from
    // grabbing the window.
    if (SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE) != 0 && on)
        if (SDL_Window* w = SDL_GetMouseFocus()) SDL_SetWindowGrab(w, SDL_TRUE);
    // Nothing records which kind of capture succeeded, so the grab is undone in either case.
    if (!on)
        if (SDL_Window* w = SDL_GetMouseFocus()) SDL_SetWindowGrab(w, SDL_FALSE);
    SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
}

void enter_first_person(AppState& s) {
    // Refused while a network match runs; the local match switch alone (the command ports'
    // fog of war) refuses nothing.
    if (s.view_mode != ViewMode::Strategic || s.cockpit || match_feed_open(s)) return;
    const std::shared_ptr<const WorldSnapshot> snap = s.sim_snapshot();
    if (!snap) return;
    std::optional<uint32_t> unit;
    // Takes the lowest living index: with units 3 and 7 selected and 3 dead, it is 7. With none,
    // the function returns before it has changed anything.
    for (size_t i = 0; i < snap->selected.size() && i < snap->state.size(); ++i)
        if (snap->selected[i] && snap->state[i] != UNIT_DEAD) {
            unit = static_cast<uint32_t>(i);
            break;
        }
    if (!unit) return;
    leave_strategic_duties(s);
    s.fp = FirstPersonView{};
    s.fp.pose = save_view(s.camera, FP_RETURN_MIN_M);
    s.avatar = *unit;
    s.view_mode = ViewMode::EnterFirstPerson;
    reset_inputs(s);
    // avatar_controls sends only on a change, so a player who touches nothing might otherwise send
    // no command on entry.
    s.bus.push(cmd::AvatarCtl{s.avatar, 0, 0, 0.0f, 0.0f}, CommandOrigin::pc());
    set_cursor_capture(s, true);
    log::target("vesk").info("FP: вход в юнита {}", s.avatar);
}

void exit_first_person(AppState& s) {
    if (!view_modes_in_first_person(s)) return;
    save_return_view(s.fp.pose, s.camera);
    s.view_mode = ViewMode::LeaveFirstPerson;
    // Both flights share this counter. Left at 1 from the entry, it would end the flight back in
    // its first frame.
    s.fp.progress = 0.0f;
    s.bus.push(cmd::AvatarRelease{s.avatar}, CommandOrigin::pc());
    reset_inputs(s);
    set_cursor_capture(s, false);
    log::target("vesk").info("FP: выход из юнита {}", s.avatar);
}

void enter_cockpit(AppState& s, const CommandOrigin& origin) {
    if (s.cockpit || s.view_mode != ViewMode::Strategic || match_feed_open(s)) return;
    const std::shared_ptr<const WorldSnapshot> snap = s.sim_snapshot();
    if (!snap) return;
    const auto it = std::find_if(snap->hoppers.begin(), snap->hoppers.end(),
                                 [](const SnapshotHopper& h) { return h.faction == 0; });
    if (it == snap->hoppers.end()) return;
    if (it->state == HopperState::AutoFlight) return refuse(s, "ХОППЕР В ПОЛЕТЕ");
    // A tank at exactly the minimum is refused too.
    if (it->fuel_kg <= COCKPIT_MIN_FUEL_KG) return refuse(s, "БАК ПУСТ - КАБИНА НЕДОСТУПНА");
    // The simulation refuses a wreck and a hopper off its pad: no cockpit that cannot fly.
    if (it->state == HopperState::Crashed) return refuse(s, "ХОППЕР РАЗБИТ - КАБИНА НЕДОСТУПНА");
    if (it->state == HopperState::OffPad) return refuse(s, "ДИКАЯ ПОСАДКА — ВЗЛЁТ ТОЛЬКО С ПАДА (БУКСИРОВКА)");
    leave_strategic_duties(s);
    s.cockpit_session = CockpitSession{};
    s.cockpit_session.pose = save_view(s.camera, COCKPIT_RETURN_MIN_M);
    // Having a value is what marks the cockpit as occupied. The value itself is the origin for
    // levelling commands, replaced when the auto-level button is pressed.
    s.cockpit = CommandOrigin::system();
    reset_inputs(s);
    s.bus.push(cmd::HopperCockpit{0}, origin);
    set_cursor_capture(s, true);
    log::target("vesk").info("КАБИНА ХОППЕРА: вход");
}

void exit_cockpit(AppState& s, const CommandOrigin& origin) {
    // A second call while leaving would restart the flight and queue another exit command.
    if (!s.cockpit || s.cockpit_session.phase == CockpitPhase::Leaving) return;
    save_return_view(s.cockpit_session.pose, s.camera);
    s.cockpit_session.phase = CockpitPhase::Leaving;
    s.cockpit_session.progress = 0.0f;
    s.bus.push(cmd::HopperCockpitExit{0}, origin);
    reset_inputs(s);
    set_cursor_capture(s, false);
    log::target("vesk").info("КАБИНА ХОППЕРА: выход (автопосадка)");
}

void view_mode_press(AppState& s, UiButton id, const CommandOrigin& origin) {
    using K = UiButtonKind;
    // True during the entry flight as well as inside.
    const bool seated = s.cockpit && s.cockpit_session.phase != CockpitPhase::Leaving;
    switch (id.kind) {
        case K::FirstPersonToggle:
            // A press during the flight back matches neither branch and is ignored.
            if (s.view_mode == ViewMode::Strategic) enter_first_person(s);
            else if (view_modes_in_first_person(s)) exit_first_person(s);
            break;
        case K::FpFire:
            if (view_modes_in_first_person(s)) s.bus.push(cmd::AvatarFire{s.avatar}, origin);
            break;
        case K::FpExit:
            if (s.view_mode != ViewMode::Strategic) exit_first_person(s);
            if (s.cockpit) exit_cockpit(s, origin);
            break;
        case K::PadCockpit: enter_cockpit(s, origin); break;
        case K::HopperCamNose:
        case K::HopperCamRight:
        case K::HopperCamRear:
        case K::HopperCamLeft:
        case K::HopperCamDown:
            if (!s.cockpit) break;
            // Relies on the five HopperCam kinds being consecutive and in CockpitView's order:
            // HopperCamRear is 2 past HopperCamNose and so becomes view 2. The free look is zeroed
            // so the new view starts at its own direction.
            s.cockpit_session.view =
                static_cast<CockpitView>(static_cast<uint8_t>(id.kind) - static_cast<uint8_t>(K::HopperCamNose));
            s.cockpit_session.look_yaw = s.cockpit_session.look_pitch = 0.0f;
            break;
        case K::HopperAutoTrim:
            if (!seated) break;
            s.cockpit_session.auto_trim = !s.cockpit_session.auto_trim;
            // A leftover reading from an earlier levelling could hold back the first correction.
            s.cockpit_session.trim_wait = {};
            s.cockpit = origin;
            break;
        default: break;
    }
}

void throttle_value(AppState& s, float value, const CommandOrigin& origin) {
    if (!s.cockpit || s.cockpit_session.phase == CockpitPhase::Leaving) return;
    CockpitSession& c = s.cockpit_session;
    c.throttle = std::clamp(value, 0.0f, 1.0f);
    // The three angles are steps to turn by, so zero leaves the attitude alone; rcs is a held
    // level and must be repeated or it would be dropped.
    s.bus.push(cmd::HopperCtl{0, 0.0f, 0.0f, 0.0f, c.throttle, c.rcs}, origin);
}

}  // namespace vesk::app
