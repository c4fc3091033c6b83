#include "connector/port_state.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>
#include <vector>

#include <glm/geometric.hpp>

#include "aoi/aoi.h"
#include "bus/bus_query.h"

namespace vesk::connector {
namespace {

constexpr uint8_t PORT_STATE_DEAD = 3;

bool port_state_same_side(uint8_t faction, uint8_t side) { return (faction != 0) == (side != 0); }

// Match fog: an object of the other side is seen when its level-15 cell is among
// aoi::cells_in_radius (700 m) around the centre of a cell holding an own unit or building.
// Only the own cells that can reach an asked cell get their disc: own cell centres are indexed
// by their level-12 cell (every one at least 780 m wide, so a 700 m step never crosses a whole
// one), an asked cell looks at the own centres of the 3 x 3 coarse cells around it, nearest
// first, and a centre farther than the radius cannot hold it in its disc.
class FogIndex {
public:
    FogIndex(const ConnectorState& s, const WorldSnapshot& snap, uint8_t side) {
        for (const auto& u : s.units)
            if (port_state_same_side(u.faction, side)) own_.push_back(aoi::cell_of_direction(u.normal, FOG_LEVEL));
        for (const auto& b : snap.buildings)
            if (port_state_same_side(b.faction, side)) own_.push_back(aoi::cell_of_direction(b.normal, FOG_LEVEL));
        std::sort(own_.begin(), own_.end());
        own_.erase(std::unique(own_.begin(), own_.end()), own_.end());
        for (size_t i = 0; i < own_.size(); ++i) {
            const DVec3 centre = aoi::cell_centre(own_[i]);
            centres_.push_back({aoi::cell_of_direction(centre, COARSE_LEVEL), centre, i});
        }
        std::sort(centres_.begin(), centres_.end(), by_coarse);
        discs_.resize(own_.size());
    }

    bool sees(const DVec3& n) {
        const auto cell = aoi::cell_of_direction(n, FOG_LEVEL);
        if (const auto it = known_.find(cell); it != known_.end()) return it->second;
        const bool seen = std::binary_search(own_.begin(), own_.end(), cell) || in_an_own_disc(cell);
        known_.emplace(cell, seen);
        return seen;
    }

private:
    struct OwnCentre {
        aoi::AoiCellId coarse;
        DVec3 centre;
        size_t own;  // index into own_
    };
    static bool by_coarse(const OwnCentre& a, const OwnCentre& b) { return a.coarse < b.coarse; }
    static constexpr uint8_t COARSE_LEVEL = 12;
    // Below this cosine a centre lies surely beyond the radius.
    static inline const double COS_BEYOND = std::cos(FOG_RADIUS_M / R) - 1e-12;

    bool in_an_own_disc(aoi::AoiCellId cell) {
        const DVec3 centre = aoi::cell_centre(cell);
        const auto coarse = aoi::cell_of_direction(centre, COARSE_LEVEL);
        auto around = aoi::neighbours(coarse);
        around.push_back(coarse);
        std::vector<std::pair<double, size_t>> near;  // (-cosine, own cell), nearest first
        for (const auto c : around) {
            const auto [lo, hi] = std::equal_range(centres_.begin(), centres_.end(), OwnCentre{c, {}, 0}, by_coarse);
            for (auto it = lo; it != hi; ++it)
                if (const double x = glm::dot(centre, it->centre); x >= COS_BEYOND) near.push_back({-x, it->own});
        }
        std::sort(near.begin(), near.end());
        for (const auto& [minus_cos, own] : near) {
            const auto& cells = disc(own);
            if (std::binary_search(cells.begin(), cells.end(), cell)) return true;
        }
        return false;
    }

    const std::vector<aoi::AoiCellId>& disc(size_t own) {
        auto& d = discs_[own];
        if (d.empty()) {
            d = aoi::cells_in_radius(aoi::cell_centre(own_[own]), FOG_RADIUS_M, FOG_LEVEL);
            std::sort(d.begin(), d.end());
        }
        return d;
    }

    std::vector<aoi::AoiCellId> own_;
    std::vector<OwnCentre> centres_;
    std::vector<std::vector<aoi::AoiCellId>> discs_;  // per own cell, sorted, made when first needed
    std::unordered_map<aoi::AoiCellId, bool> known_;  // lookups only, never iterated
};

bool hopper_in_camera_cone(const SnapshotHopper& h, const PortView& v) {
    const double d = v.camera_distance;
    const double limit = std::max(R / (std::max(d, 1.0) + R), std::cos(std::clamp(2.5 * d + 2500.0, 3000.0, 60000.0) / R));
    return glm::dot(h.normal, v.camera_focus) >= limit;
}

// The first operational landing pad of the side within 100 m.
std::optional<uint64_t> pad_of(const WorldSnapshot& snap, const SnapshotHopper& h) {
    for (size_t i = 0; i < snap.buildings.size(); ++i) {
        const auto& b = snap.buildings[i];
        if (b.kind == BuildingKind::LandingPad && b.faction == h.faction && b.state.is_operational() &&
            glm::length(b.normal - h.normal) * R < 100.0)
            return i;
    }
    return std::nullopt;
}

}  // namespace

ConnectorState build_port_state(const WorldSnapshot& snap, const PortView& v) {
    ConnectorState s;
    const size_t own = v.side != 0 ? 1 : 0;
    const auto& side = snap.sides[own];
    s.tick = snap.tick;
    s.my_faction = v.side;
    s.resources[0] = side.resources.energy;
    s.resources[1] = side.resources.metal;
    s.resources[2] = side.resources.regolith;
    s.factory_metal = side.factory_metal;
    s.spawn_queue = side.spawn_queue;

    const auto status_of = [&](size_t i) { return i < snap.ustatus.size() ? snap.ustatus[i] : uint8_t{0}; };
    // Outside match mode the other side's units are those the player's camera shows, as the bus
    // answers VisibleUnits; the side's own are always listed, wherever the camera looks (the
    // camera follows side 0, and a module playing side 1 must see its units to play them).
    std::vector<bool> in_camera;
    if (!v.match_flag) {
        in_camera.assign(snap.normal.size(), false);
        for (const auto& unit : bus_query::visible_units(&snap, v.camera_focus, v.camera_distance, std::nullopt).units)
            in_camera[std::get<0>(unit)] = true;
    }
    // Every live unit in unit order; in match mode the fog below keeps what the side may see.
    s.units.reserve(snap.normal.size());
    for (size_t i = 0; i < snap.normal.size(); ++i) {
        if (i < snap.state.size() && snap.state[i] == PORT_STATE_DEAD) continue;
        const uint8_t faction = i < snap.faction.size() ? snap.faction[i] : uint8_t{0};
        if (!v.match_flag && !port_state_same_side(faction, v.side) && !in_camera[i]) continue;
        s.units.push_back({snap.normal[i], static_cast<uint32_t>(i), faction, status_of(i)});
    }
    for (const auto& b : snap.buildings)
        s.buildings.push_back({b.kind, b.normal, static_cast<uint8_t>(b.state.is_operational() ? 1 : 0), b.faction});
    for (const auto& h : snap.hoppers)
        s.hoppers.push_back({pad_of(snap, h), h.normal, h.alt_m, h.fuel_kg, h.refuel_kg_s, h.passengers, h.eta_s,
                             h.faction, static_cast<uint8_t>(h.state)});

    if (v.match_flag) {
        FogIndex fog(s, snap, v.side);
        const auto visible = [&](uint8_t faction, const DVec3& n) { return port_state_same_side(faction, v.side) || fog.sees(n); };
        std::erase_if(s.units, [&](const PortUnit& u) { return !visible(u.faction, u.normal); });
        std::erase_if(s.buildings, [&](const PortBuilding& b) { return !visible(b.faction, b.normal); });
        std::erase_if(s.hoppers, [&](const PortHopper& h) { return !visible(h.faction, h.normal); });
    } else {
        std::vector<PortHopper> kept;
        for (size_t i = 0; i < snap.hoppers.size(); ++i)
            if (port_state_same_side(snap.hoppers[i].faction, v.side) || hopper_in_camera_cone(snap.hoppers[i], v))
                kept.push_back(s.hoppers[i]);
        s.hoppers = std::move(kept);
    }

    DVec3 sum{0.0};
    bool any_own = false;
    for (const auto& u : s.units)
        if (port_state_same_side(u.faction, v.side)) {
            sum += u.normal;
            any_own = true;
        }
    if (any_own) {
        const DVec3 c = try_normalize(sum).value_or(DVec3{0.0, 0.0, 1.0});
        std::vector<std::pair<double, size_t>> near;
        for (size_t i = 0; i < snap.deposits.size(); ++i) {
            const auto& d = snap.deposits[i];
            if (d.amount > 1.0f) {
                const DVec3 delta = d.normal - c;
                near.emplace_back(glm::dot(delta, delta), i);
            }
        }
        const size_t keep = std::min(near.size(), MAX_PORT_DEPOSITS);
        std::partial_sort(near.begin(), near.begin() + static_cast<ptrdiff_t>(keep), near.end());
        for (size_t k = 0; k < keep; ++k) {
            const auto& d = snap.deposits[near[k].second];
            s.deposits.push_back({d.kind, near[k].second, d.normal, d.amount});
        }
    }

    const auto& snap_refusal = snap.placement_refusals[own];
    if (snap_refusal && (!v.last_refusal || snap_refusal->tick >= v.last_refusal->first))
        s.deny = std::pair{snap_refusal->tick, snap_refusal->text};
    else if (v.last_refusal)
        s.deny = v.last_refusal;
    return s;
}

}  // namespace vesk::connector
