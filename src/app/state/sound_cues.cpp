#include "app/state/sound_cues.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "audio/audio_system.h"

namespace vesk::app {
namespace {

constexpr uint8_t SOUND_CUES_DEAD = 3;
constexpr float WALKING_ABOVE = 0.5f;
// Units farther than this from the focus are never heard (the cues' distance factor is 0 from
// 700 m); leaving them out spares the cues an arc cosine per unit and changes nothing heard.
// The margin keeps rounding near 700 m on the side of passing the unit on.
constexpr double HEARD_WITHIN_M = 750.0;

// The kinds whose gates and ports make sounds; the propellant plants, the reactor and the pad
// have none.
bool workshop_kind(BuildingKind k) {
    switch (k) {
        case BuildingKind::MainBase:
        case BuildingKind::Extractor:
        case BuildingKind::Fabricator:
        case BuildingKind::TessFactory:
        case BuildingKind::Warehouse: return true;
        default: return false;
    }
}

}  // namespace

std::optional<float> piloted_throttle(const WorldSnapshot& snap, bool cockpit_open) {
    if (!cockpit_open) return std::nullopt;
    for (const SnapshotHopper& h : snap.hoppers)
        if (h.faction == 0 && h.state == HopperState::ManualFlight) return h.throttle;
    return std::nullopt;
}

void play_sound_cues(audio::AudioSystem& audio, SoundCueState& state, const WorldSnapshot& snap, const CueView& view) {
    const audio::Listener listener{view.focus, view.distance};
    audio::cue_hopper_engine(audio, piloted_throttle(snap, view.cockpit_open));

    state.beams.clear();
    const size_t units = snap.normal.size();
    for (const auto& [shooter, target] : snap.fire_pairs)
        if (shooter < units && target < units) state.beams.push_back({snap.normal[shooter], snap.normal[target]});
    audio::cue_lasers(audio, state.lasers, state.beams, listener);

    state.building_inputs.clear();
    for (const SnapshotBuilding& b : snap.buildings)
        state.building_inputs.push_back({workshop_kind(b.kind), b.kind == BuildingKind::TessFactory, b.normal, b.faction,
                                         {b.port_load_active != 0, b.port_unload_active != 0,
                                          b.port_load_transfer_active != 0, b.port_unload_transfer_active != 0}});
    audio::cue_buildings(audio, state.buildings, state.building_inputs,
                         {snap.sides[0].tessarin_built, snap.sides[1].tessarin_built}, listener);

    state.unit_inputs.clear();
    const double near_cos = std::cos(HEARD_WITHIN_M / R);
    const size_t n = std::min({units, snap.state.size(), snap.anim_speed.size(), snap.unit_site_flags.size()});
    for (size_t i = 0; i < n; ++i) {
        if (snap.state[i] == SOUND_CUES_DEAD) continue;
        const bool walking = snap.anim_speed[i] > WALKING_ABOVE;
        const bool building = snap.unit_site_flags[i] != 0;
        if ((walking || building) && glm::dot(snap.normal[i], view.focus) >= near_cos)
            state.unit_inputs.push_back({snap.normal[i], walking, building});
    }
    audio::cue_units(audio, state.unit_inputs, listener);
}

}  // namespace vesk::app
