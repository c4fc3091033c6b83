/*
 * Writes a world snapshot as one JSON object by formatting pieces into a string. Counts and the
 * own side's resources go first, then the buildings and hoppers of that side, each kind through
 * its own helper. Each hopper also looks up a landing pad near it, which scans the building list
 * again.
 */
#include "bus/state_json.h"

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "core/numeric.h"

namespace vesk::bus {

namespace {

std::string vec12(const DVec3& v) { return fmt::format("[{:.12f},{:.12f},{:.12f}]", v.x, v.y, v.z); }

void put_building(std::string& out, size_t idx, const SnapshotBuilding& b) {
    // Doubled braces print as single ones. The kind goes in unescaped, so its name must hold no
    // quote or backslash.
    out += fmt::format(
        R"({{"idx":{},"kind":"{}","normal":{},"operational":{},"powered":{},"enabled":{},"store":{:.2f},"store2":{:.2f},"feed_a":{:.2f},"feed_b":{:.2f}}})",
        idx, debug_name(b.kind), vec12(b.normal), b.state.is_operational(), b.powered != 0, b.enabled != 0, b.store,
        b.store2, b.feed_a, b.feed_b);
}

void put_hopper(std::string& out, const WorldSnapshot& s, const SnapshotHopper& h) {
    // The pad is an index into the snapshot's full building list, the same numbering as "idx" in
    // own_buildings, so a reader can match the two.
    const std::optional<size_t> pad = pad_within_100m(s, h.faction, h.normal);
    out += fmt::format(
        R"({{"faction":{},"state":{},"normal":{},"heading":{},"alt_m":{:.2f},"fuel_kg":{:.2f},"refuel_kg_s":{:.2f},"passengers":{},"eta_s":{:.2f},"pitch":{:.5f},"throttle":{:.5f},"speed_mps":{:.2f},"vspeed_mps":{:.2f},"pad_idx":{}}})",
        h.faction, static_cast<unsigned>(h.state), vec12(h.normal), vec12(h.heading), h.alt_m, h.fuel_kg,
        h.refuel_kg_s, h.passengers, h.eta_s, h.pitch, h.throttle, h.speed, h.climb,
        pad ? std::to_string(*pad) : std::string("null"));
}

}  // namespace

std::optional<size_t> pad_within_100m(const WorldSnapshot& snapshot, uint8_t faction, const DVec3& point) {
    for (size_t i = 0; i < snapshot.buildings.size(); ++i) {
        const SnapshotBuilding& b = snapshot.buildings[i];
        // Positions are unit directions, so the chord is scaled by R to metres. The first match
        // wins, even if a later pad is nearer.
        if (b.kind == BuildingKind::LandingPad && (b.faction != 0) == (faction != 0) && glm::length(b.normal - point) * R < 100.0)
            return i;
    }
    return std::nullopt;
}

std::string state_json(const WorldSnapshot& s, size_t frame_building_count, uint8_t own_side) {
    // With own_side 1, alive_own is alive[1] and alive_other is alive[0], while alive_player stays
    // alive[0].
    const size_t own = own_side != 0 ? 1 : 0;
    const size_t other = 1 - own;
    uint64_t selected = 0;
    // Adding the flags counts the units as long as a flag is 0 or 1.
    for (uint8_t flag : s.selected) selected += flag;
    const SnapshotSide& side = s.sides[own];

    std::string out = fmt::format(
        R"({{"tick":{},"units":{},"alive_player":{},"alive_enemy":{},"alive_own":{},"alive_other":{},"selected":{},"buildings":{},"energy":{},"metal":{},"regolith":{},"water":{:.2f},"power_balance":{},"tessarin_built":{},"own_buildings":[)",
        s.tick, s.faction.size(), s.alive[0], s.alive[1], s.alive[own], s.alive[other], selected,
        frame_building_count, shortest(side.resources.energy), shortest(side.resources.metal),
        shortest(side.resources.regolith), side.resources.water, shortest(side.power_balance), side.tessarin_built);
    bool first = true;
    for (size_t i = 0; i < s.buildings.size(); ++i) {
        if ((s.buildings[i].faction != 0 ? 1u : 0u) != own) continue;
        if (!first) out += ',';
        first = false;
        put_building(out, i, s.buildings[i]);
    }
    out += R"(],"hoppers":[)";
    first = true;
    for (const SnapshotHopper& h : s.hoppers) {
        if ((h.faction != 0 ? 1u : 0u) != own) continue;
        if (!first) out += ',';
        first = false;
        put_hopper(out, s, h);
    }
    out += "]}";
    return out;
}

}  // namespace vesk::bus
