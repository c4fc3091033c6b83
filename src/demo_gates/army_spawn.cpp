/*
 * Paces the spawn clicks against elapsed time and answers an undrawn control with a single press
 * that expands the HUD. Units and mean direction then feed the march order.
 */
#include "demo_gates/army_spawn.h"

#include <fmt/format.h>
#include <glm/geometric.hpp>

namespace vesk::demo_gates {

SpawnClick spawn_click(SpawnClicks& s, GatePort& port, float elapsed, uint64_t live_units, std::string_view gate) {
    if (elapsed < (s.clicks == 0 ? SPAWN_FIRST_CLICK_S : SPAWN_NEXT_CLICK_S)) return SpawnClick::NotDue;
    if (!port.click(UiButton{UiButtonKind::DebugSpawn})) {
        // The control is drawn only in the expanded HUD, and the HUD starts collapsed.
        if (!s.hud_opened) port.push(cmd::UiPress{UiButton{UiButtonKind::HudToggle}});
        // The press is a toggle, so a second one on the next undrawn frame would collapse the HUD
        // again.
        s.hud_opened = true;
        return SpawnClick::NotDrawn;
    }
    s.clicks += 1;
    port.print_err(fmt::format("{}: клик «+1000» #{} (юнитов было {})", gate, s.clicks, live_units));
    return SpawnClick::Clicked;
}

void march_order(GatePort& port, const std::vector<uint32_t>& units, const DVec3& target) {
    port.push(cmd::Select{units, false});
    port.push(cmd::Move{target});
}

std::optional<DVec3> mean_direction(std::span<const DVec3> directions) {
    DVec3 sum{0.0, 0.0, 0.0};
    for (const DVec3& d : directions) sum += d;
    // Opposite directions cancel out; normalising such a sum would divide by almost zero.
    if (directions.empty() || glm::length(sum) < 1e-12) return std::nullopt;
    return glm::normalize(sum);
}

}  // namespace vesk::demo_gates
