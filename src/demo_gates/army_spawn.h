#pragma once
// What the gates that raise an army with the HUD's "+1000" control share: the view of the own
// army, the timed clicks and the march order.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "demo_gates/gate_port.h"

namespace vesk::demo_gates {

inline constexpr float SPAWN_FIRST_CLICK_S = 1.5f;
inline constexpr float SPAWN_NEXT_CLICK_S = 3.0f;

// What the frame shows such a gate: no bus question answers these.
struct ArmyView {
    std::optional<DVec3> enemy_base;  // recorded by world start; none with VESK_NOENEMY
    std::vector<uint32_t> own_alive;  // the player's living units
    std::optional<DVec3> own_centre;  // their mean direction; none without any
    uint64_t live_units = 0;          // living units of both sides
    std::optional<uint64_t> tick;     // the world's tick the view was read at; none before the first
};

// The clicks made so far.
struct SpawnClicks {
    uint32_t clicks = 0;
    bool hud_opened = false;  // HudToggle pressed once to show the control
};

enum class SpawnClick : uint8_t { NotDue, NotDrawn, Clicked };

// One "+1000" click once `elapsed` (the time since the previous click, or since the step began
// for the first) is due: prints "{gate}: клик «+1000» #{} (юнитов было {})". While the control
// is not drawn nothing is clicked; the collapsed HUD is opened once.
SpawnClick spawn_click(SpawnClicks& s, GatePort& port, float elapsed, uint64_t live_units, std::string_view gate);

// Selects exactly these units and sends them to the target.
void march_order(GatePort& port, const std::vector<uint32_t>& units, const DVec3& target);

// The normalised mean of the directions; none for none or a mean of zero length.
std::optional<DVec3> mean_direction(std::span<const DVec3> directions);

}  // namespace vesk::demo_gates
