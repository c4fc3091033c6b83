/*
 * Fills both boxes at construction, so forget_timed_messages can reach through saves_menu without
 * testing it.
 */
#include "app/state/interface.h"

#include "app/state/saves_menu_state.h"
#include "audio/audio_system.h"

namespace vesk {

InterfaceState::InterfaceState() {
    audio.emplace();
    saves_menu.emplace();
}
InterfaceState::InterfaceState(InterfaceState&&) noexcept = default;
InterfaceState& InterfaceState::operator=(InterfaceState&&) noexcept = default;
InterfaceState::~InterfaceState() = default;

void forget_timed_messages(InterfaceState& s) {
    // Each text is cleared with its own timer, so no old countdown is left for a later message.
    s.status_message.clear();
    s.status_timer = 0.0f;
    s.shot_text.clear();
    s.shot_left = 0.0f;
    s.saves_menu->notice_message.clear();
    s.saves_menu->notice_timer = 0.0f;
}

}  // namespace vesk
