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

}  // namespace vesk
