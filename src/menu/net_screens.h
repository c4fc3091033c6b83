#pragma once
// The network lobby (connect to the match server, create a game and wait, or join a listed
// one) and the match-end overlay (one line and a button back to the main menu).

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "menu/ui_canvas.h"

namespace vesk::menu {

struct LobbyView {
    bool connected = false;
    bool waiting = false;
    std::string_view status{};
    const std::vector<std::pair<uint64_t, std::string>>* games = nullptr;  // none: an empty list
    bool world_loaded = false;
};

// Empties the canvas and draws the lobby page.
void draw_net_lobby(UiCanvas& c, uint32_t width, uint32_t height, float t, const LobbyView& in);
// Appends the dimmed overlay with the text and GameQuitYes after whatever was drawn.
void draw_match_end(UiCanvas& c, uint32_t width, uint32_t height, std::string_view text, bool positive);

}  // namespace vesk::menu
