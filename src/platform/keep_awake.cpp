/*
 * Switches SDL's screen saver off, then reads the state back, because the switch itself returns
 * nothing; that state picks the log line and the result.
 */
#include "platform/keep_awake.h"

#include <SDL2/SDL.h>

#include "core/log.h"

namespace vesk::platform {

bool keep_awake() {
    SDL_DisableScreenSaver();
    const bool ok = SDL_IsScreenSaverEnabled() == SDL_FALSE;
    auto& lg = log::target("vesk");
    if (ok) lg.info("Сон/гашение экрана ПК запрещены на время игры");
    else lg.warn("SetThreadExecutionState не применился — система может уснуть");
    return ok;
}

}  // namespace vesk::platform
