/*
 * Builds the view the ramp stand's gate works from, then advances that gate by one step. Each step
 * gathers a fresh view: units, warehouse gate masks and tick come from the simulation snapshot,
 * while ramps and the two height lookups come from the terrain and the frame's buildings. Either
 * source may be absent, and its part of the view then keeps its defaults.
 */
#include "app/gates/gate_stand_frame.h"

#include <glm/geometric.hpp>

#include "app/gates/app_gate_port.h"
#include "app/app_state.h"
#include "demo_gates/gate_stand.h"
#include "structures/walkable.h"
#include "world/gates.h"
#include "world/kind_scales.h"

namespace vesk::app {
namespace {

using demo_gates::Vec3;

Vec3 arr(const DVec3& v) { return {v.x, v.y, v.z}; }
DVec3 dvec(const Vec3& v) { return {v[0], v[1], v[2]}; }

// The warehouse within 1 m of the site and the gates its living own units stand in.
std::optional<demo_gates::GateMasks> gate_masks(const WorldSnapshot& snap, const Vec3& site) {
    // Only the first warehouse that matches the site is used, since the loop returns from inside
    // its body.
    for (const SnapshotBuilding& b : snap.buildings) {
        // Written as a negated "less than", so a distance that is not a number also skips the
        // building.
        if (b.kind != BuildingKind::Warehouse || !(ground_distance_m(b.normal, dvec(site)) < 1.0)) continue;
        const double scale = horizontal_kind_scale(b.kind);
        std::vector<DVec3> own;
        for (size_t i = 0; i < snap.normal.size(); ++i)
            if (snap.faction[i] == 0 && snap.state[i] != UNIT_DEAD) own.push_back(snap.normal[i]);
        // With load_lanes 0b0011 and unload_lanes 0b0001, open becomes 0b00010011. A living own
        // unit standing in gate 5 finds bit 5 clear there, so closed_under gains 0b00100000; one
        // standing in gate 0 adds nothing.
        demo_gates::GateMasks m;
        // Four loading gates, then four unloading ones.
        m.open = static_cast<uint8_t>(b.load_lanes | (b.unload_lanes << 4));
        m.occupied = gates::occupied_gates(b.kind, b.normal, b.heading, scale, own);
        for (const DVec3& p : own)
            if (const auto gate = gates::gate_at(b.kind, b.normal, b.heading, scale, p); gate && *gate < 8)
                if (!(m.open & (1u << *gate))) m.closed_under |= static_cast<uint8_t>(1u << *gate);
        return m;
    }
    return std::nullopt;
}

}  // namespace

demo_gates::StandView stand_view(const AppState& app) {
    demo_gates::StandView view;
    view.terrain = app.terrain != nullptr;
    view.first_person = app.view_mode != ViewMode::Strategic;
    const auto snap = app.sim_snapshot();
    if (snap) {
        view.units.reserve(snap->normal.size());
        for (size_t i = 0; i < snap->normal.size(); ++i)
            view.units.push_back({snap->faction[i], snap->state[i], arr(snap->normal[i])});
        view.gates = gate_masks(*snap, app.gates->gate_stand.site);
        view.tick = snap->tick;
    }
    if (app.terrain) {
        const TerrainRef terrain = app.terrain;
        const auto decks = structures::walkable_surfaces_near(app.frame_buildings, app.camera.focus, app.camera.distance, *terrain,
                                                   settings::tilt_buildings(app.settings));
        for (const auto& d : decks)
            view.ramps.push_back({arr(d.building_normal), arr(d.forward), arr(d.right), d.ramp_x, d.ramp_z, d.scale_h});
        // Both lookups capture by value, because the view is returned and outlives this function's
        // locals.
        view.ground_at = [terrain](const Vec3& p) { return terrain->height_at(dvec(p)); };
        view.deck_at = [decks](const Vec3& p) -> std::optional<double> { return structures::surface_height_at(decks, dvec(p)); };
    }
    return view;
}

void gate_stand_frame_step(AppState& app, float) {
    AppGatePort port{app};
    demo_gates::gate_stand_step(app.gates->gate_stand, port, stand_view(app));
}

}  // namespace vesk::app
