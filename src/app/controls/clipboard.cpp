/*
 * Turns the SDL clipboard into an owned string, treating failure and empty text alike, and frees
 * SDL's buffer after copying.
 */
#include "app/controls/clipboard.h"

#include <SDL2/SDL.h>

namespace vesk::app {

std::optional<std::string> clipboard_text() {
    if (!SDL_HasClipboardText()) return std::nullopt;
    char* text = SDL_GetClipboardText();
    if (!text) return std::nullopt;
    std::string out(text);
    SDL_free(text);
    if (out.empty()) return std::nullopt;
    return out;
}

}  // namespace vesk::app
