/*
 * Folds the state of a running Simulation into one 64-bit number, so that two worlds can be
 * compared without walking both. state_hash feeds members one after another to a single Hasher,
 * whose add overloads split structs and containers into parts until plain numbers reach bytes. All
 * the calls share one running value, so the result depends on the order of the calls as much as on
 * the values. Contents of hash maps are copied out and sorted first, while a few members enter
 * just as a count or a presence flag.
 */
#include "simulation/state_hash.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "simulation/simulation.h"

namespace vesk {
namespace {

// FNV-1a over bytes; values are fed field by field so padding never enters.
struct Hasher {
    // FNV-1a's 64-bit offset basis; every later byte is mixed into this same value.
    uint64_t h = 0xcbf29ce484222325ULL;

    // XOR comes before the multiply, which is what makes this FNV-1a, and the unsigned product
    // wraps modulo 2^64 by design. The bytes are read as unsigned char because a signed 0x80 would
    // widen to a negative number and flip the upper bits of h too. Nothing marks where a call
    // ends: "ab" in one call gives the same h as "a" then "b".
    void bytes(const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; i++) {
            h ^= p[i];
            h *= 0x100000001b3ULL;
        }
    }
    // Feeds the value's memory as it stands, so its width counts: 1 as uint8_t is one byte, 1 as
    // int32_t is four. Changing a field's type therefore changes the hash, and 0.0 and -0.0 differ
    // here although they compare equal.
    template <class T>
        requires std::is_arithmetic_v<T>
    void add(T v) {
        bytes(&v, sizeof v);
    }
    template <class T>
        requires std::is_enum_v<T>
    void add(T v) {
        add(static_cast<std::underlying_type_t<T>>(v));
    }
    void add(const DVec3& v) {
        add(v.x);
        add(v.y);
        add(v.z);
    }
    void add(const glm::dvec2& v) {
        add(v.x);
        add(v.y);
    }
    // The length goes first to keep neighbours apart: without it "ab", "c" and "a", "bc" would
    // feed the same bytes.
    void add(std::string_view s) {
        add(s.size());
        bytes(s.data(), s.size());
    }
    void add(const std::string& s) { add(std::string_view(s)); }
    void add(const Circle& c) {
        add(c.centre);
        add(c.radius);
    }
    void add(const BuildingFrame& f) {
        add(f.up);
        add(f.forward);
        add(f.radius_m);
    }
    void add(const Port& p) {
        add(p.centre);
        add(p.axis);
        add(p.length);
        add(p.lateral);
        add(p.inset);
        add(p.side);
    }
    void add(const Resources& r) {
        add(r.metal);
        add(r.regolith);
        add(r.energy);
        add(r.water);
    }
    // The flag separates an empty optional from one holding zero: an empty optional<float> feeds
    // the byte 0, one holding 0.0f feeds 1 and then four zero bytes.
    template <class T>
    void add(const std::optional<T>& o) {
        add(static_cast<uint8_t>(o.has_value()));
        if (o) add(*o);
    }
    // The count keeps nested lists apart: {1}, {2, 3} and {1, 2}, {3} hold the same numbers in the
    // same order but differ in their counts. Element order matters as well.
    template <class T>
    void add(const std::vector<T>& v) {
        add(v.size());
        for (const T& x : v) add(x);
    }
    // No count is needed, since N is fixed by the type.
    template <class T, size_t N>
    void add(const std::array<T, N>& a) {
        for (const T& x : a) add(x);
    }
    template <class A, class B>
    void add(const std::pair<A, B>& p) {
        add(p.first);
        add(p.second);
    }
    // Fields enter by being listed here, so a new one has no effect on the hash until it is added.
    // order_progress and powered are included although restored_building sets them to 0 and 1, so
    // a building fresh from a save can hash differently from the one that was saved.
    void add(const Building& b) {
        add(b.rally);
        add(b.state.tag);
        add(b.state.progress);
        add(b.normal);
        add(b.heading);
        add(b.health);
        add(b.store);
        add(b.store2);
        add(b.feed_a);
        add(b.feed_b);
        add(b.carriers);
        add(b.colony_id);
        add(b.queue);
        add(b.order_progress);
        add(b.powered);
        add(b.enabled);
        add(b.kind);
        add(b.faction);
    }
    void add(const Deposit& d) {
        add(d.normal);
        add(d.radius_m);
        add(d.kind);
        add(d.max);
        add(d.amount);
        add(d.cell);
    }
    // roll, nose, rcs and legs count too, though restored_hopper derives them afresh instead of
    // reading them from the save. Passengers are hashed in list order, so the same riders listed
    // differently give another hash.
    void add(const Hopper& h) {
        add(h.passengers);
        add(h.normal);
        add(h.alt_m);
        add(h.flight_origin);
        add(h.flight_target);
        add(h.flight_elapsed_s);
        add(h.flight_duration_s);
        add(h.heading);
        add(h.pitch);
        add(h.velocity);
        add(h.roll);
        add(h.nose);
        add(h.wreck_time_s);
        add(h.fuel_kg);
        add(h.refuel_kg_s);
        add(h.throttle);
        add(h.rcs);
        add(h.legs);
        add(h.autoland);
        add(h.faction);
        add(h.state);
    }
    void add(const FactionState& f) {
        add(f.factory_gates);
        add(f.factory_rallies);
        add(f.factory_spread);
        add(f.build_sites);
        add(f.build_site_ready);
        add(f.extractor_deposits);
        add(f.extractor_buildings);
        add(f.colony_centres);
        add(f.colony_frames);
        add(f.colony_kinds);
        add(f.workshops);
        add(f.workshop_frames);
        add(f.workshop_enabled);
        add(f.workshop_cycle);
        add(f.workshop_wanted);
        add(f.workshop_regolith);
        add(f.workshop_metal);
        add(f.factory_frames);
        add(f.colony_ids);
        add(f.workshop_colonies);
        add(f.factory_colonies);
        add(f.extractor_colonies);
        add(f.fuel_plants);
        add(f.fuel_plant_frames);
        add(f.landing_pads);
        add(f.landing_pad_frames);
        add(f.isru_plants);
        add(f.isru_frames);
        add(f.resources);
        add(f.order_gate);
        add(f.order_rally);
        add(f.e_produce);
        add(f.e_consume);
        add(f.regolith_produce);
        add(f.metal_produce);
        add(f.tessarin_rate);
        add(f.factory_progress);
        add(f.spawn_count);
        add(f.factory_queue);
        add(f.warehouse_capacity);
        add(f.factory_metal);
        add(f.order_spread);
        add(f.order_gate_set);
        add(f.regolith_supply);
    }
    void add(const AiLookCamera& c) {
        add(c.settled_since_tick);
        add(c.focus);
        add(c.target);
        add(c.altitude_m);
        add(c.target_altitude_m);
    }
    void add(const MatchVerdict& v) {
        add(v.tick);
        add(v.alive0);
        add(v.alive1);
    }
    void add(const PlacementRefusal& r) {
        add(r.tick);
        add(r.text);
    }
    void add(const SavedAiColony& c) {
        add(c.points);
        add(c.data);
        add(c.marker);
    }
    // Goes through to_saved(), the snapshot that save_state stores, then adds fields read from the
    // commander directly. A change to what to_saved() returns in these parts thus shows in both
    // the save and the hash. Queued commands enter by their number alone.
    void add(const AiCommander& c) {
        const SavedAiCommander s = c.to_saved();
        add(s.head);
        add(s.colonies);
        add(s.rng_state);
        add(s.home_points);
        add(s.temper);
        add(s.colony_cursor);
        add(s.flag);
        add(c.verbose);
        add(c.branch);
        add(c.next_think_tick);
        add(c.next_survey_tick);
        add(c.next_war_check_tick);
        add(c.next_strike_tick);
        add(c.last_ordered_unit);
        add(c.scout_unit);
        add(c.queued_commands.size());
        add(c.strike_group);
    }
    void add(const ClusterGrid& g) {
        add(g.centre);
        add(g.axis_a);
        add(g.axis_b);
        add(g.half_size);
        add(g.cell);
        add(g.dim);
        add(g.cells.size());
        for (const auto& cell : g.cells) add(cell);
    }
};

}  // namespace

// The sequence of calls below is part of the result: moving, adding or dropping one changes the
// hash of an unchanged world, so compare hashes just between builds that share this sequence.
uint64_t state_hash(const Simulation& s) {
    Hasher h;
    h.add(s.tick);
    h.add(s.seed);
    h.add(s.rng_state);
    h.add(s.match_limit_ticks);
    h.add(s.verdict);
    h.add(s.match_mode);
    h.add(s.both_sides_had_units);
    h.add(s.war);
    h.add(s.second_side_active);

    h.add(s.units.size());
    s.units.for_each_column([&](const char* name, const auto& column) {
        // The column's name is hashed before its data, so renaming or reordering columns changes
        // the result. The explicit string_view is required, because a bare const char* converts
        // equally well to the std::string overload and the call would be ambiguous.
        h.add(std::string_view(name));
        h.add(column);
    });
    h.add(s.cluster_grids);
    h.add(s.group_paths.size());
    // Entries are fed in the container's own iteration order, without a sort, so equal worlds need
    // to iterate them alike to hash alike.
    for (const auto& [id, path] : s.group_paths) {
        h.add(id);
        h.add(path);
    }
    for (const auto& [id, progress] : s.group_progress) {
        h.add(id);
        h.add(progress);
    }
    // Just the number of fields enters, not what they hold.
    h.add(s.flow_fields.size());
    h.add(s.next_group_id);
    h.add(s.walk_speed);
    h.add(s.turn_rate);
    h.add(s.weapon_range_sq);
    h.add(s.arrive_tolerance_sq);
    h.add(s.unit_radius);
    h.add(s.shot_damage);
    h.add(s.shot_cooldown_s);
    h.add(s.no_flow);

    h.add(s.buildings);
    h.add(s.building_damage);
    h.add(s.hoppers);
    h.add(s.deposits);
    h.add(s.deposits_version);
    // Hash maps: their entries in key order.
    std::vector<std::pair<Cell, DepletedCell>> depleted(s.depleted_cells.begin(), s.depleted_cells.end());
    // Two maps with equal entries may iterate differently, depending on how they were filled. Keys
    // in a map are unique, so comparing cells alone leaves no ties and gives one order.
    std::sort(depleted.begin(), depleted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    h.add(depleted.size());
    for (const auto& [cell, entry] : depleted) {
        h.add(cell);
        h.add(entry.amount);
        h.add(entry.tick);
    }
    std::vector<std::pair<Cell, float>> scores(s.buildability_cache.begin(), s.buildability_cache.end());
    std::sort(scores.begin(), scores.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // The vector and pair overloads produce the count, then cell and score by turns. Cached scores
    // are part of the hash, so two otherwise equal worlds differ if one has cached more cells.
    h.add(scores);
    h.add(s.pre_obstacles);
    h.add(s.command_obstacles);
    h.add(s.post_obstacles);
    h.add(s.obstacles);
    h.add(s.deposit_obstacles);
    h.add(s.deposit_obstacles_fixed);
    h.add(s.rock_seed);
    h.add(s.ports);
    for (const PortRange& r : s.port_ranges.faction) {
        h.add(r.start);
        h.add(r.colony_end);
        h.add(r.workshop_end);
        h.add(r.extractor_end);
        h.add(r.factory_end);
        h.add(r.fuel_plant_end);
        h.add(r.pad_end);
    }
    h.add(s.port_ranges.total);
    h.add(s.port_counts);
    h.add(s.port_lane_busy);
    h.add(s.port_lane_points);
    h.add(s.isru_totals);
    h.add(s.next_colony_id);

    h.add(s.factions);
    h.add(s.home_sites);
    h.add(s.aggressive_stance);
    h.add(s.placement_refusals);
    h.add(s.ai_cameras);
    h.add(s.ai_look_commanded);
    // A view counts as present or absent; its contents leave the hash unchanged.
    for (const auto& v : s.ai_views) h.add(static_cast<uint8_t>(v.has_value()));
    h.add(s.ai_commanders);

    h.add(s.scripted_enemy);
    h.add(s.enemy_ai_on);
    h.add(s.enemy_trigger_done);
    h.add(s.wave_state);
    h.add(s.enemy_gate);
    h.add(s.enemy_rally);
    h.add(s.enemy_base);
    h.add(s.enemy_strike_point);
    h.add(s.enemy_next_spawn_tick);
    h.add(s.enemy_attack_phase);
    h.add(s.stats);
    h.add(s.last_stats);
    h.add(s.abandoned_tasks);
    return h.h;
}

}  // namespace vesk
