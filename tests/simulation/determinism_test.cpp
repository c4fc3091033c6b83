/*
 * Checks that the simulation is repeatable and stays numerically sound. Two worlds with the same
 * seed run the same timed commands for 3000 ticks, then their state hashes and the hashes of their
 * snapshots must agree. SnapshotHasher feeds snapshot fields into one running hash, so both the
 * values and the order in which they are added matter. A second test steps 2000 units and looks
 * for infinities and NaNs in the unit columns and the snapshot.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <type_traits>
#include <vector>

#include "simulation/simulation.h"
#include "simulation/snapshot.h"
#include "simulation/state_hash.h"

using namespace vesk;

namespace {

const glm::vec3 SITE{0.3f, 0.5f, 0.8f};
constexpr float DT = 1.0f / 30.0f;

// FNV-1a over every value of a snapshot, field by field.
struct SnapshotHasher {
    // The starting value and the multiplier below are the standard 64-bit FNV constants.
    uint64_t h = 0xcbf29ce484222325ULL;
    void bytes(const void* p, size_t n) {
        const auto* c = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; i++) h = (h ^ c[i]) * 0x100000001b3ULL;
    }
    // Limited to plain numbers and enums, whose bytes are all value. A struct hashed by its raw
    // bytes would bring in padding, which may differ between equal worlds, so each struct needs an
    // overload that names its fields.
    template <class T>
        requires std::is_arithmetic_v<T> || std::is_enum_v<T>
    void add(T v) { bytes(&v, sizeof v); }
    void add(const DVec3& v) { add(v.x), add(v.y), add(v.z); }
    template <class T>
    void add(const std::vector<T>& v) {
        // The length goes in first; otherwise the neighbouring lists {1}, {2, 3} and {1, 2}, {3}
        // would hash alike.
        add(v.size());
        for (const auto& x : v) add(x);
    }
    template <class T>
    void add(const std::optional<T>& o) {
        // The flag separates an empty optional from one that holds a value.
        add(o.has_value());
        if (o) add(*o);
    }
    template <class A, class B>
    void add(const std::pair<A, B>& p) { add(p.first), add(p.second); }
    template <class T, size_t N>
    void add(const std::array<T, N>& a) {
        for (const auto& x : a) add(x);
    }
    void add(const Circle& c) { add(c.centre), add(c.radius); }
    void add(const Resources& r) { add(r.metal), add(r.regolith), add(r.energy), add(r.water); }
    void add(const BuildingState& s) { add(s.tag), add(s.progress); }
    // The struct overloads list their fields by hand, so a field added to one of these types
    // escapes the comparison until it is added here too.
    void add(const SnapshotBuilding& b) {
        add(b.rally), add(b.state), add(b.normal), add(b.heading), add(b.health), add(b.store), add(b.store2);
        add(b.feed_a), add(b.feed_b), add(b.carriers), add(b.production), add(b.queue), add(b.powered);
        add(b.enabled), add(b.port_load_active), add(b.port_unload_active), add(b.port_load_transfer_active);
        add(b.port_unload_transfer_active), add(b.kind), add(b.faction), add(b.load_lanes), add(b.unload_lanes);
    }
    void add(const SnapshotHopper& o) {
        add(o.normal), add(o.alt_m), add(o.heading), add(o.flight_target), add(o.nose), add(o.wreck_time_s);
        add(o.fuel_kg), add(o.refuel_kg_s), add(o.passengers), add(o.eta_s), add(o.pitch), add(o.throttle);
        add(o.speed), add(o.climb), add(o.roll), add(o.rcs), add(o.legs), add(o.faction), add(o.state);
    }
    void add(const OrderLine& l) { add(l.points), add(l.anchor), add(l.faction), add(l.dashes); }
    void add(const Deposit& d) { add(d.normal), add(d.radius_m), add(d.kind), add(d.max), add(d.amount), add(d.cell); }
    void add(const FocusUnit& f) {
        add(f.index), add(f.state), add(f.group), add(f.gather_deposit), add(f.workshop_shift);
        add(f.build_site), add(f.distance_m);
    }
    void add(const SnapshotSide& s) {
        add(s.resources), add(s.power_balance), add(s.tessarin_built), add(s.spawn_queue), add(s.factory_metal);
    }
    void add(const MatchVerdict& v) { add(v.tick), add(v.alive0), add(v.alive1); }
};

// Every simulated value of a snapshot (timings measure the machine and are left out).
uint64_t snapshot_hash(const WorldSnapshot& s) {
    SnapshotHasher x;
    x.add(s.normal), x.add(s.heading), x.add(s.faction), x.add(s.state), x.add(s.health), x.add(s.selected);
    x.add(s.anim_phase), x.add(s.anim_speed), x.add(s.targeted), x.add(s.ground_height), x.add(s.pre_obstacles);
    x.add(s.build_site_ready), x.add(s.buildings), x.add(s.hoppers), x.add(s.war), x.add(s.unit_site_flags);
    x.add(s.load_marks), x.add(s.port_busy), x.add(s.order_lines), x.add(s.deposits), x.add(s.avatar_pitch);
    x.add(s.fire_pairs), x.add(s.ustatus), x.add(s.focus_unit), x.add(s.alive), x.add(s.selected_count);
    x.add(s.tick), x.add(s.verdict), x.add(s.sides), x.add(s.deposits_version), x.add(s.gatherer_count);
    x.add(s.carrier_count), x.add(s.abandoned_tasks), x.add(s.last_stats), x.add(s.enemy_alive), x.add(s.enemy_cap);
    x.add(s.next_wave_s);
    // An AI view is represented by its tick alone, and a side without a view by the largest value.
    for (const auto& v : s.ai_views) x.add(v.has_value() ? v->tick : UINT64_MAX);
    return x.h;
}

// Moves along the great circle that leaves p toward the east. The angle is m / R, and a negative
// distance goes west, as the -200 m spawn below does.
DVec3 east_of(const DVec3& p, double m) {
    const DVec3 e = tangent_basis(p).east;
    return normalize(p * std::cos(m / R) + e * std::sin(m / R));
}

// Builds the script from the world as it stands at the start. The side lists hold unit indices
// from that moment, so units spawned at tick 400 or 2200 are never selected. The list made from
// one world also fits another only if both began identical.
std::map<uint64_t, std::vector<Command>> command_list(const Simulation& w) {
    const DVec3 home = w.home_sites[0];
    std::vector<uint32_t> side0, side1;
    for (uint32_t i = 0; i < w.units.size(); i++) (w.units.faction[i] == 0 ? side0 : side1).push_back(i);
    std::map<uint64_t, std::vector<Command>> list;
    // Order within a tick matters: the move acts on the selection made just before it.
    list[0] = {cmd::Select{side0, false}, cmd::Move{east_of(home, 300.0)}};
    list[400] = {cmd::DebugSpawn{east_of(home, -200.0), 40, 0}};
    list[900] = {cmd::Select{side1, false}, cmd::Move{east_of(home, 100.0)}};
    list[1500] = {cmd::Select{side0, false}, cmd::Attack{side1.front()}};
    list[2200] = {cmd::ClearSelection{}, cmd::DebugSpawn{east_of(home, 500.0), 30, 1}};
    return list;
}

Simulation seeded_world(uint64_t per_side) {
    Simulation w = Simulation::create(per_side, 4242, SITE);
    w.seed = 4242;
    // Side 1 gets a commander whose seed is mixed with a constant, so it differs from the world's
    // seed and is still the same in every run.
    w.ai_commanders[1] = AiCommander::create(4242 ^ AI_SEED_SIDE1, w.home_sites[1], false);
    return w;
}

void run(Simulation& w, const std::map<uint64_t, std::vector<Command>>& list, uint64_t ticks) {
    for (uint64_t k = 0; k < ticks; k++) {
        // Commands are looked up by the world's own tick and applied before the step, so those for
        // tick 0 act on the untouched world. The last entry, at 2200, falls well within the 3000
        // ticks run.
        if (const auto it = list.find(w.tick); it != list.end()) w.apply(it->second);
        w.step(DT);
    }
}

}  // namespace

TEST(Determinism, SameSeedAndCommandsGiveIdenticalWorlds) {
    Simulation a = seeded_world(60);
    Simulation b = seeded_world(60);
    const auto list = command_list(a);
    run(a, list, 3000);
    run(b, list, 3000);
    EXPECT_EQ(a.tick, 3000u);
    EXPECT_EQ(state_hash(a), state_hash(b));
    // Pinned: a change that moves the world on purpose says why in its commit.
    EXPECT_EQ(state_hash(a), 15788647650385934765ull);
    EXPECT_EQ(snapshot_hash(a.snapshot()), snapshot_hash(b.snapshot()));
    // The hash sees a difference in any column.
    b.units.anim_speed.back() += 1.0f;
    EXPECT_NE(snapshot_hash(a.snapshot()), snapshot_hash(b.snapshot()));
}

TEST(Determinism, TwoThousandUnitsStepWithoutNonFiniteValues) {
    Simulation w = Simulation::create(1000, 99, SITE);
    ASSERT_EQ(w.units.size(), 2000u);
    std::vector<uint32_t> all(w.units.size());
    // Selects both sides, so all 2000 units get the same move order and head for one place.
    for (uint32_t i = 0; i < all.size(); i++) all[i] = i;
    const std::vector<Command> orders = {cmd::Select{all, false}, cmd::Move{east_of(w.home_sites[1], 400.0)}};
    w.apply(orders);
    // 120 steps of a thirtieth of a second make 4 simulated seconds.
    for (int k = 0; k < 120; k++) w.step(DT);
    size_t bad = 0;
    // The lambda is compiled once for each column type. The constexpr branches keep isfinite away
    // from types it does not accept, and integer columns count as finite.
    w.units.for_each_column([&](const char* name, const auto& column) {
        using T = typename std::decay_t<decltype(column)>::value_type;
        for (size_t i = 0; i < column.size(); i++) {
            bool finite = true;
            if constexpr (std::is_floating_point_v<T>) finite = std::isfinite(column[i]);
            if constexpr (std::is_same_v<T, DVec3>) {
                finite = std::isfinite(column[i].x) && std::isfinite(column[i].y) && std::isfinite(column[i].z);
            }
            // The counter rises for every bad value, but only the first five are reported, so a
            // broken column does not flood the output.
            if (!finite && bad++ < 5) ADD_FAILURE() << name << "[" << i << "] is not finite";
        }
    });
    EXPECT_EQ(bad, 0u);
    const WorldSnapshot s = w.snapshot();
    for (const double h : s.ground_height) ASSERT_TRUE(std::isfinite(h));
    for (const float t : s.timings_ms) ASSERT_TRUE(std::isfinite(t));
}
