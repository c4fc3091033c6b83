// Simulation::snapshot: the world copied for its readers in one pass, with the values they
// would otherwise compute from several records (production fractions, port activity, ground
// heights, order lines, firing pairs, live counts, enemy-wave figures).

#include "simulation/snapshot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include <glm/geometric.hpp>

#include "core/numeric.h"
#include "simulation/logistics/port_activity.h"
#include "simulation/simulation.h"

namespace vesk {
namespace {

constexpr float SNAPSHOT_LOAD_PRESENT = 0.001f;
// Group lines are dashed when the ground distance tested reaches this value, with one dash per
// started DASH_M: 1,000 m gives 200.
constexpr double DASHED_FROM_M = 1000.0;
constexpr double DASH_M = 5.0;
constexpr uint32_t GROUP_UNDER_WAY = 1;
constexpr double FACTORY_EXIT_M = 23.0;
// Chords are straight distances between unit direction vectors, not metres. The feed match is the
// stricter one, so a workshop off by 1e-7 would supply production but leave the feed values alone.
constexpr double WORKSHOP_PRODUCTION_CHORD = 1e-6;
constexpr double WORKSHOP_FEED_CHORD = 1e-9;

// A unit the card may show: the snapshot counts riders as dead, so the card skips both.
bool card_candidate(const UnitColumns& units, size_t i) { return units.live(i) && units.aboard[i] == 0; }

FocusUnit focus_record(const UnitColumns& units, size_t i) {
    return FocusUnit{static_cast<uint32_t>(i),
                     units.state[i],
                     units.group[i],
                     units.gather_deposit[i],
                     units.workshop_shift[i],
                     units.build_site[i],
                     static_cast<float>(ground_distance_m(units.normal[i], units.move_target[i]))};
}

// The floor of 0.001 on cap avoids a division by zero; the clamp keeps an overfull store at 1.
float fill(float store, float cap) { return std::clamp(store / std::max(cap, 0.001f), 0.0f, 1.0f); }

// The first workshop of the side standing at p (within the given chord), if any.
std::optional<size_t> workshop_at(const FactionState& side, const DVec3& p, double chord) {
    for (size_t k = 0; k < side.workshops.size(); k++) {
        if (glm::length(side.workshops[k] - p) <= chord) return k;
    }
    return std::nullopt;
}

// Returns -1 when there is nothing to show, as distinct from 0 for production that stands at its
// start.
float production_of(const Building& b, const FactionState& side) {
    if (!b.state.is_operational() || b.powered == 0 || b.enabled == 0) return -1.0f;
    switch (b.kind) {
        case BuildingKind::Extractor:
        case BuildingKind::Compressor:
        case BuildingKind::Sabatier:
            return fill(b.store, spec(b.kind).store_cap);
        case BuildingKind::Fabricator: {
            const auto k = workshop_at(side, b.normal, WORKSHOP_PRODUCTION_CHORD);
            if (!k) return -1.0f;
            // The workshop columns share one index but may be shorter than workshops, hence the
            // bound checks: a missing entry reads as disabled or unstocked, and a missing cycle as
            // 0.
            const bool enabled = *k < side.workshop_enabled.size() && side.workshop_enabled[*k] == 1;
            const bool stocked = *k < side.workshop_regolith.size() && side.workshop_regolith[*k] > 0.0f;
            if (!enabled || !stocked) return -1.0f;
            return *k < side.workshop_cycle.size() ? side.workshop_cycle[*k] : 0.0f;
        }
        case BuildingKind::TessFactory: {
            const bool producing = side.tessarin_rate > 0.0f && side.factory_metal >= 20.0f &&
                                   (b.queue != 0 || side.factory_queue != 0);
            if (!producing) return -1.0f;
            // The side-level progress shows on the factory whose exit produces next.
            const DVec3 exit = side.order_gate_set != 0 || side.factory_gates.empty()
                                   ? side.order_gate
                                   : side.factory_gates[side.spawn_count % side.factory_gates.size()];
            // With no order gate set and three factory gates, a spawn_count of 7 picks gate 7 % 3
            // = 1, and only a factory within 23 m of it shows progress. The negated comparison
            // also rejects a NaN distance.
            if (!(ground_distance_m(b.normal, exit) <= FACTORY_EXIT_M)) return -1.0f;
            return std::clamp(side.factory_progress, 0.0f, 1.0f);
        }
        case BuildingKind::LandingPad:
            return fill(b.store, 3800.0f);
        case BuildingKind::FuelPlant:
            return fill(b.store, 15200.0f);
        case BuildingKind::Electrolyzer:
            // The fuller of the two stores decides: 150 and 450 give 450 / 600 = 0.75.
            return fill(std::max(b.store, b.store2), 600.0f);
        case BuildingKind::MainBase:
        case BuildingKind::Reactor:
        case BuildingKind::Warehouse:
            return -1.0f;
    }
    return -1.0f;
}

SnapshotBuilding snapshot_building(const Building& b, const FactionState& side, const PortActivity& ports) {
    SnapshotBuilding s;
    s.rally = b.rally;
    s.state = b.state;
    s.normal = b.normal;
    s.heading = b.heading;
    s.health = b.health;
    s.store = b.store;
    s.store2 = b.store2;
    s.feed_a = b.feed_a;
    s.feed_b = b.feed_b;
    s.carriers = b.carriers;
    s.production = production_of(b, side);
    s.queue = b.queue;
    s.powered = b.powered;
    s.enabled = b.enabled;
    s.kind = b.kind;
    s.faction = b.faction;
    // A fabricator's feeds are taken from the side's workshop columns, so regolith and metal from
    // there replace the two values copied above. Without a match the copies stay.
    if (b.kind == BuildingKind::Fabricator) {
        if (const auto k = workshop_at(side, b.normal, WORKSHOP_FEED_CHORD)) {
            s.feed_a = *k < side.workshop_regolith.size() ? side.workshop_regolith[*k] : 0.0f;
            s.feed_b = *k < side.workshop_metal.size() ? side.workshop_metal[*k] : 0.0f;
        }
    }
    s.port_load_active = ports.port_load_active;
    s.port_unload_active = ports.port_unload_active;
    s.port_load_transfer_active = ports.port_load_transfer_active;
    s.port_unload_transfer_active = ports.port_unload_transfer_active;
    s.load_lanes = ports.load_lanes;
    s.unload_lanes = ports.unload_lanes;
    return s;
}

SnapshotHopper snapshot_hopper(const Hopper& h) {
    SnapshotHopper s;
    s.normal = h.normal;
    s.alt_m = h.alt_m;
    s.heading = h.heading;
    s.flight_target = h.flight_target;
    s.nose = h.nose;
    s.wreck_time_s = h.wreck_time_s;
    s.fuel_kg = h.fuel_kg;
    s.refuel_kg_s = h.refuel_kg_s;
    s.passengers = sat_cast<uint32_t>(static_cast<double>(h.passengers.size()));
    // A flight past its planned duration gives 0: 40 s planned and 45 s elapsed do not become -5.
    s.eta_s = static_cast<float>(std::max(h.flight_duration_s - h.flight_elapsed_s, 0.0));
    s.pitch = static_cast<float>(h.pitch);
    s.throttle = h.throttle;
    s.speed = static_cast<float>(glm::length(h.velocity));
    s.climb = static_cast<float>(glm::dot(h.velocity, h.normal));
    s.roll = static_cast<float>(h.roll);
    s.rcs = h.rcs;
    s.legs = h.legs;
    s.faction = h.faction;
    s.state = h.state;
    return s;
}

// The load amount only decides between 0 and a mark; the kind picks which. Kinds 5 to 9 share mark
// 1 with kind 0, and those from 10 up share mark 3 with kinds 2 and 4.
uint8_t load_mark(float load, uint8_t kind) {
    if (load <= SNAPSHOT_LOAD_PRESENT) return 0;
    switch (kind) {
        case 0: return 1;
        case 1: return 2;
        case 2: return 3;
        case 3: return 2;
        case 4: return 3;
        default: return kind <= 9 ? 1 : 3;
    }
}

uint32_t dash_count(double length_m) {
    const double n = std::ceil(length_m / DASH_M);
    return std::max(sat_cast<uint32_t>(n), uint32_t{1});
}

double path_length_m(const std::vector<DVec3>& points) {
    double sum = 0.0;
    for (size_t k = 1; k < points.size(); k++) sum += ground_distance_m(points[k - 1], points[k]);
    return sum;
}

// Accumulator for one set of units: first is the lowest unit index, as the loops run upwards, and
// sum adds their directions so that its normalised value is the set's centre on the sphere.
struct Gathering {
    size_t first = 0;
    DVec3 sum{0.0, 0.0, 0.0};
};

// Whole seconds (rounded up, saturated) to walk length_m at speed rad/s.
uint32_t seconds_to_walk(double length_m, double speed) {
    return speed > 0.0 ? sat_cast<uint32_t>(std::ceil(length_m / (speed * R))) : 0;
}

// One pass collects the moving members of each nonzero group, a second draws at most one line per
// group. The ordered map makes the lines come out by ascending group id, whatever the unit order.
void add_group_lines(const Simulation& w, std::vector<OrderLine>& out) {
    const UnitColumns& u = w.units;
    std::map<uint32_t, Gathering> groups;
    for (size_t i = 0; i < u.size(); i++) {
        if (u.has_move[i] == 0 || !u.live(i) || u.group[i] == 0) continue;
        // try_emplace leaves an existing entry untouched, so first keeps the earliest member while
        // each later one only adds to the sum.
        auto [it, fresh] = groups.try_emplace(u.group[i], Gathering{i, DVec3(0.0)});
        it->second.sum += u.normal[i];
    }
    for (const auto& [id, g] : groups) {
        const DVec3 target = u.group_target[g.first];
        OrderLine line;
        line.anchor = target;
        line.faction = u.faction[g.first];
        const auto path = w.group_paths.find(id);
        const auto progress = w.group_progress.find(id);
        if (path != w.group_paths.end() && path->second.size() >= 2 && progress != w.group_progress.end()) {
            const std::vector<DVec3>& p = path->second;
            // Progress is an angle along the path, comparable with the arc summed below from
            // ground_angle.
            const double d = progress->second;
            line.points.push_back(simulation::point_along_path(p, d).first);
            double arc = 0.0;
            for (size_t k = 1; k < p.size(); k++) {
                arc += ground_angle(p[k - 1], p[k]);
                // Keeps only waypoints still ahead. With waypoints at arcs 0, 0.1 and 0.2 and
                // progress 0.1, the line runs from 0.1 to 0.2; the 1e-12 margin stops the waypoint
                // at 0.1 from being added twice.
                if (arc > d + 1e-12) line.points.push_back(p[k]);
            }
            if (line.points.size() < 2) line.points.push_back(target);
            // Whether to dash depends on the span from path start to target, the count on what
            // remains, so a long march stays dashed while the number of dashes falls.
            if (ground_distance_m(p.front(), target) >= DASHED_FROM_M) line.dashes = dash_count(path_length_m(line.points));
        } else {
            // Without a usable path the line starts at the members' mean position. Directions that
            // cancel out have no mean, and the group is left out.
            const auto centre = try_normalize(g.sum);
            if (!centre) continue;
            line.points = {*centre, target};
            const double dist = ground_distance_m(*centre, target);
            if (dist >= DASHED_FROM_M) line.dashes = dash_count(dist);
        }
        line.status = GROUP_UNDER_WAY;
        line.remaining_s = seconds_to_walk(path_length_m(line.points), w.walk_speed);
        out.push_back(std::move(line));
    }
}

void add_gather_lines(const Simulation& w, std::vector<OrderLine>& out) {
    const UnitColumns& u = w.units;
    std::map<int32_t, Gathering> gatherers;
    for (size_t i = 0; i < u.size(); i++) {
        if (!u.live(i) || u.gather_deposit[i] < 0 || u.gather_manual[i] == 0) continue;
        auto [it, fresh] = gatherers.try_emplace(u.gather_deposit[i], Gathering{i, DVec3(0.0)});
        it->second.sum += u.normal[i];
    }
    for (const auto& [d, g] : gatherers) {
        if (static_cast<size_t>(d) >= w.deposits.size()) continue;
        const auto c = try_normalize(g.sum);
        if (!c) continue;
        const Deposit& dep = w.deposits[static_cast<size_t>(d)];
        const DVec3 n = dep.normal;
        const double a = ground_angle(n, *c);
        const double b = dep.radius_m / R;
        // A group inside its deposit gets no line; outside, the line ends on the rim.
        if (!(a > b)) continue;
        // Goes the fraction b / a from the deposit towards the group and projects back onto the
        // sphere: a = 0.004 and b = 0.001 put the rim point a quarter of the way. At such small
        // angles chord and arc nearly agree.
        const DVec3 rim = normalize(n + (*c - n) * std::min(std::max(b / a, 0.0), 1.0));
        out.push_back(OrderLine{{*c, rim}, n, u.faction[g.first], std::nullopt});
    }
}

// Pairs come in attacker index order and collection stops at MAX_FIRE_PAIRS, so lower indices win
// when there are more.
void add_fire_pairs(const Simulation& w, std::vector<std::pair<uint32_t, uint32_t>>& out) {
    const UnitColumns& u = w.units;
    // 1.44 is 1.2 squared, which lets a pair hold to 20% beyond weapon range; comparing squares
    // avoids a root.
    const double reach_sq = 1.44 * w.weapon_range_sq;
    for (size_t i = 0; i < u.size() && out.size() < MAX_FIRE_PAIRS; i++) {
        if (u.state[i] != UNIT_FIGHTING) continue;
        const int32_t t = u.attack_unit[i] >= 0 ? u.attack_unit[i] : u.shot_target[i];
        if (t < 0 || static_cast<size_t>(t) >= u.size() || u.state[t] == UNIT_DEAD) continue;
        const DVec3 d = u.normal[i] - u.normal[t];
        if (glm::dot(d, d) <= reach_sq) out.emplace_back(static_cast<uint32_t>(i), static_cast<uint32_t>(t));
    }
}

}  // namespace

namespace simulation {

uint32_t enemy_wave_cap(uint64_t tick, uint8_t enemy_ai_on) {
    if (enemy_ai_on != 1) return 0;
    // Starts at 6 and grows by 4 every 3,600 ticks: tick 7,200 gives 14, and from 32,400 on the
    // limit of 40 holds. The inner minimum keeps the product small for huge ticks.
    return static_cast<uint32_t>(std::min<uint64_t>(6 + 4 * std::min<uint64_t>(tick / 3600, 10), 40));
}

float next_wave_seconds(uint64_t tick, uint8_t enemy_ai_on) {
    if (enemy_ai_on != 1) return -1.0f;
    const uint64_t m = tick % 7200;
    // Each 7,200-tick cycle counts down over its first 4,500 ticks and then holds 0: tick 0 gives
    // 150 seconds, tick 4,470 gives 1, tick 5,000 gives 0.
    return m < 4500 ? static_cast<float>(4500 - m) / 30.0f : 0.0f;
}

}  // namespace simulation

// Picks the lowest valid index, not the first in the span, so ids 9 and 4 yield 4 if both may be
// shown. This agrees with the choice snapshot() makes among selected units; out-of-range ids are
// dropped before any column is read.
std::optional<FocusUnit> Simulation::focus_unit_among(std::span<const uint32_t> ids) const {
    std::optional<size_t> first;
    for (const uint32_t id : ids)
        if (id < units.size() && card_candidate(units, id) && (!first || id < *first)) first = id;
    if (!first) return std::nullopt;
    return focus_record(units, *first);
}

// Some steps rely on earlier ones: enemy_alive reads alive, and the rider override needs the state
// column already copied. Load marks, fire pairs and the focus unit read the simulation's own
// columns, not the altered copy.
WorldSnapshot Simulation::snapshot() const {
    WorldSnapshot s;
    const size_t n = units.size();

    for (size_t i = 0; i < n; i++) {
        if (units.live(i)) s.alive[side_index(units.faction[i])]++;
    }

    const std::vector<PortActivity> activity = port_activity();
    s.buildings.reserve(buildings.size());
    for (size_t b = 0; b < buildings.size(); b++) {
        const Building& bld = buildings[b];
        // Port activity is matched by building index; a building beyond its end gets the default
        // record.
        s.buildings.push_back(snapshot_building(bld, factions[side_index(bld.faction)],
                                                b < activity.size() ? activity[b] : PortActivity{}));
    }

    s.normal = units.normal;
    s.heading = units.heading;
    s.faction = units.faction;
    s.state = units.state;
    s.health = units.health;
    s.selected = units.selected;
    s.anim_phase = units.anim_phase;
    s.anim_speed = units.anim_speed;
    s.targeted = units.targeted;
    // Only the copy is marked; units.state keeps the real state. The bound allows for an aboard
    // column shorter than the unit count.
    for (size_t i = 0; i < std::min(n, units.aboard.size()); i++) {
        if (units.aboard[i] != 0) s.state[i] = UNIT_DEAD;
    }

    s.ground_height.resize(n, 0.0);
    if (terrain) {
        for (size_t i = 0; i < n; i++) {
            if (units.live(i)) s.ground_height[i] = terrain->height_at(units.normal[i]);
        }
    }

    s.pre_obstacles = pre_obstacles;
    s.obstacles = obstacles;
    s.terrain = terrain;
    for (size_t f = 0; f < 2; f++) s.build_site_ready[f] = factions[f].build_site_ready;

    s.hoppers.reserve(hoppers.size());
    for (const Hopper& h : hoppers) s.hoppers.push_back(snapshot_hopper(h));

    s.war = war;
    s.ai_views = ai_views;
    s.placement_refusals = placement_refusals;

    s.unit_site_flags.resize(n, 0);
    s.port_busy.resize(n, 0);
    s.load_marks.resize(n, 0);
    for (size_t i = 0; i < n; i++) {
        const std::vector<uint8_t>& ready = factions[side_index(units.faction[i])].build_site_ready;
        const int32_t site = units.build_site[i];
        if (site >= 0 && static_cast<size_t>(site) < ready.size()) s.unit_site_flags[i] = ready[site];
        const int32_t p = units.endpoint[i];
        // valid_port has to come before the index into ports, as endpoint is a signed value.
        if (units.service[i] >= 16 && valid_port(p) && ports[static_cast<size_t>(p)].inset > 0.0) s.port_busy[i] = 1;
        s.load_marks[i] = load_mark(units.load[i], units.load_kind[i]);
    }

    add_group_lines(*this, s.order_lines);
    add_gather_lines(*this, s.order_lines);

    s.tick = tick;
    s.verdict = verdict;
    for (size_t f = 0; f < 2; f++) {
        const FactionState& fs = factions[f];
        SnapshotSide& side = s.sides[f];
        side.resources = fs.resources;
        side.power_balance = fs.e_produce - fs.e_consume;
        side.tessarin_built = fs.spawn_count;
        side.spawn_queue = fs.factory_queue;
        for (const Building& b : buildings) {
            if (side_index(b.faction) == f) side.spawn_queue += b.queue;  // wraps, as counted
        }
        side.factory_metal = fs.factory_metal;
    }
    s.deposits_version = deposits_version;
    s.deposits = deposits;
    for (size_t i = 0; i < n; i++) {
        if (units.gather_deposit[i] >= 0) s.gatherer_count++;
        if (units.workshop_shift[i] >= 0) s.carrier_count++;
    }
    s.abandoned_tasks = abandoned_tasks;
    s.avatar_pitch = units.avatar_pitch;
    s.ustatus = units.ustatus;

    add_fire_pairs(*this, s.fire_pairs);

    // Adds the flags themselves, so it counts units only while each flag is 0 or 1.
    for (size_t i = 0; i < n; i++) s.selected_count += units.selected[i];
    // Stops at the lowest selected unit that may be shown; if every selected unit is dead or a
    // rider, focus_unit is not assigned although selected_count is above zero.
    for (size_t i = 0; i < n; i++) {
        if (units.selected[i] == 0 || !card_candidate(units, i)) continue;
        s.focus_unit = focus_record(units, i);
        break;
    }

    s.enemy_cap = simulation::enemy_wave_cap(tick, enemy_ai_on);
    s.next_wave_s = simulation::next_wave_seconds(tick, enemy_ai_on);
    s.enemy_alive = static_cast<uint32_t>(std::min<uint64_t>(s.alive[1], std::numeric_limits<uint32_t>::max()));
    s.last_stats = last_stats;
    s.timings_ms = timings_ms;
    return s;
}

}  // namespace vesk
