/*
 * Carries gate and port openings from one building list to the next and moves them towards open or
 * closed. rebuild_frame_buildings takes over the snapshot's flags and lane masks, and
 * animate_buildings reads them beside the `Building` at the same index, so the two lists must keep
 * the same order. Openings stay between 0 and 1. A factory's main gate is the exception to the
 * flags: a rise in its side's tessarin count drives it.
 */
#include "app/state/building_anim.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/lookups/frame_lists.h"

namespace vesk::app {
namespace {

// The clamp lets any dt be passed: at 3.8 per second a full opening takes about 0.26 s, and
// closing at 2.2 about 0.45 s.
float opened(float x, float dt) { return std::min(x + GATE_OPEN_RATE * dt, 1.0f); }
float closed(float x, float dt) { return std::max(x - GATE_CLOSE_RATE * dt, 0.0f); }
float toward(float x, bool open, float dt) { return open ? opened(x, dt) : closed(x, dt); }

bool operational(const Building& b) { return b.state.tag == BuildingState::Tag::Operational; }

}  // namespace

void rebuild_frame_buildings(std::span<const SnapshotBuilding> entries, std::vector<Building>& buildings,
                             std::vector<BuildingAnim>& anims) {
    // Moved out first, because the assign below overwrites the list while the old values are still
    // needed.
    std::vector<BuildingAnim> old_anims = std::move(anims);
    buildings = frame_buildings(entries);
    anims.assign(entries.size(), BuildingAnim{});
    for (size_t i = 0; i < entries.size(); ++i) {
        const SnapshotBuilding& e = entries[i];
        BuildingAnim& a = anims[i];
        // Records are matched by index alone, with kind and faction as the check. The copy brings
        // the old flags and masks too, so the lines below must follow it.
        if (i < old_anims.size() && old_anims[i].kind == e.kind && old_anims[i].faction == e.faction) a = old_anims[i];
        a.kind = e.kind;
        a.faction = e.faction;
        a.port_load_active = e.port_load_active;
        a.port_unload_active = e.port_unload_active;
        a.load_port_mask = e.load_lanes;
        a.unload_port_mask = e.unload_lanes;
    }
}

void animate_buildings(std::span<const Building> buildings, std::span<BuildingAnim> anims, float dt,
                       const std::array<uint32_t, 2>& tessarin_built, std::array<uint32_t, 2>& tessarin_seen) {
    const size_t n = std::min(buildings.size(), anims.size());
    for (size_t i = 0; i < n; ++i) {
        const Building& b = buildings[i];
        BuildingAnim& a = anims[i];
        // A building that loses power or is not operational gets both flags false, so its gates
        // swing shut at the closing rate instead of jumping.
        const bool working = b.powered != 0 && operational(b);
        const bool load = working && a.port_load_active != 0;
        const bool unload = working && a.port_unload_active != 0;
        // Lane ports move only on warehouses; elsewhere they are zeroed at once.
        if (b.kind != BuildingKind::Warehouse) {
            a.load_port_open.fill(0.0f);
            a.unload_port_open.fill(0.0f);
        }
        // The kind decides which flag drives which gate; in this first group the first gate
        // follows loading and the second unloading.
        switch (b.kind) {
            case BuildingKind::MainBase:
            case BuildingKind::LandingPad:
            case BuildingKind::FuelPlant:
            case BuildingKind::Compressor:
            case BuildingKind::Electrolyzer:
            case BuildingKind::Sabatier:
                a.gate_open = toward(a.gate_open, load, dt);
                a.gate2_open = toward(a.gate2_open, unload, dt);
                break;
            case BuildingKind::Reactor:
                a.gate_open = 0.0f;
                a.gate2_open = 0.0f;
                break;
            case BuildingKind::Extractor:
                a.gate_open = toward(a.gate_open, load, dt);
                a.gate2_open = 0.0f;
                break;
            case BuildingKind::Fabricator:
                // The roles are swapped here: the first gate follows unloading, the second
                // loading.
                a.gate_open = toward(a.gate_open, unload, dt);
                a.gate2_open = toward(a.gate2_open, load, dt);
                break;
            case BuildingKind::TessFactory:
                // The first gate is left alone here, since the pulse loop below sets it.
                a.gate2_open = toward(a.gate2_open, unload, dt);
                break;
            case BuildingKind::Warehouse:
                a.gate_open = 0.0f;
                a.gate2_open = 0.0f;
                for (size_t p = 0; p < 4; ++p) {
                    // Bit p of the mask drives port p: a mask of 5 opens ports 0 and 2 while 1 and
                    // 3 close.
                    a.load_port_open[p] = toward(a.load_port_open[p], working && (a.load_port_mask >> p & 1u), dt);
                    a.unload_port_open[p] =
                        toward(a.unload_port_open[p], working && (a.unload_port_mask >> p & 1u), dt);
                }
                break;
        }
    }

    // The factory gate opens and closes once over 1.1 s each time its side built a tessarin.
    for (size_t side = 0; side < 2; ++side) {
        if (tessarin_built[side] <= tessarin_seen[side]) continue;
        for (size_t i = 0; i < n; ++i)
            if (buildings[i].kind == BuildingKind::TessFactory && operational(buildings[i]) &&
                (buildings[i].faction != 0 ? 1u : 0u) == side)
                anims[i].gate_pulse = FACTORY_PULSE_SECS;
    }
    for (size_t i = 0; i < n; ++i) {
        if (buildings[i].kind != BuildingKind::TessFactory) continue;
        BuildingAnim& a = anims[i];
        if (a.gate_pulse > 0.0f) {
            a.gate_pulse = std::max(a.gate_pulse - dt, 0.0f);
            // Half a sine wave over the pulse: with 0.55 s of 1.1 left the gate is fully open, and
            // at either end it is shut.
            a.gate_open = static_cast<float>(std::sin(std::numbers::pi * (1.0 - a.gate_pulse / FACTORY_PULSE_SECS)));
        } else {
            a.gate_open = 0.0f;
        }
    }
    // Stored even when a count fell, so that the next rise is measured from the lower value.
    tessarin_seen = tessarin_built;
}

}  // namespace vesk::app
