#pragma once
// The in-game interface staged for a world shot (VESK_UITEST) with fixed sample content: the
// hopper cockpit (with its help overlay on demand) or the HUD with a sample building panel, a
// warning toast and optionally the build catalogue or a collapsed HUD.

#include <cstdint>
#include <string_view>

#include "hud/game_hud.h"
#include "hud/selection_panel.h"
#include "menu/cockpit.h"

namespace vesk::app {

enum class UiScene : uint8_t { Hopper, Workshop, Bars, Factory };

// "hopper" in any ASCII case is the cockpit; "bars" and "factory" (exact) their panels; any
// other value the workshop panel, "build" with the build catalogue open.
struct UiTest {
    UiScene scene = UiScene::Workshop;
    bool catalogue = false;
};
UiTest ui_test(std::string_view value);

// The large-UI flag of the staged screens: a scale of at least 1.5.
inline bool large_ui(float ui_scale) { return ui_scale >= 1.5f; }

// The readouts' top edge under the expanded HUD: 0.01·min(W, H) + 4·m + 0.024·k with
// k = min(W, H) (each at least 1) and m = max(0.06·k·min(s, 1.2), 38·s).
float staged_readouts_top(uint32_t width, uint32_t height, float ui_scale);

// A hopper in flight 138 m up, 1.84 km from its pad, climbing, with the help of its sample.
menu::CockpitInputs sample_cockpit(bool large);
// The staged HUD's fixed sides and toggles: "ИГРОК" and "ПРОТИВНИК" with sample stores, no
// network match, follow unavailable, first person available, windows and bars shown, and the
// reticle at the window's centre (0.05·min(W, H)). Panel and pins are the caller's.
hud::HudInputs sample_hud_inputs(uint32_t width, uint32_t height);
// The selected building's panel of the scene (not for the cockpit).
hud::SelectionPanel sample_panel(UiScene scene);

}  // namespace vesk::app
