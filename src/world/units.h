#pragma once
// The unit table: 89 parallel columns indexed by unit index. Units are only ever
// appended (by Simulation::spawn_unit) and never removed: a dead unit keeps state 3 and its
// index for the world's lifetime.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "geo/sphere.h"
#include "world/records.h"

namespace vesk {

inline constexpr float F32_MAX = std::numeric_limits<float>::max();  // 3.4028235e38

// Unit states.
inline constexpr uint8_t UNIT_IDLE = 0;
inline constexpr uint8_t UNIT_MOVING = 1;
inline constexpr uint8_t UNIT_FIGHTING = 2;
inline constexpr uint8_t UNIT_DEAD = 3;

// Every column in spawn order: X(type, name, value of a spawned unit where it is a constant).
// Columns whose spawn value depends on the spawn (position, heading, targets, phase, home
// colony) carry a placeholder that Simulation::spawn_unit overwrites.
// clang-format off
#define VESK_UNIT_COLUMNS(X)                                   \
    X(DVec3, normal, DVec3(0.0, 0.0, 1.0))                     \
    X(DVec3, heading, DVec3(1.0, 0.0, 0.0))                    \
    X(uint8_t, faction, 0)                                     \
    X(uint8_t, state, UNIT_MOVING)                             \
    X(float, health, 100.0f)                                   \
    X(uint8_t, selected, 0)                                    \
    X(float, anim_phase, 0.0f)                                 \
    X(float, anim_speed, 0.0f)                                 \
    X(uint8_t, targeted, 0)                                    \
    X(DVec3, move_target, DVec3(0.0, 0.0, 1.0))                \
    X(uint8_t, has_move, 1)                                    \
    X(double, arrive_radius, 0.0)                              \
    X(int32_t, attack_unit, -1)                                \
    X(int32_t, attack_building, -1)                            \
    X(int32_t, shot_target, -1)                                \
    X(float, weapon_cooldown, 0.0f)                            \
    X(float, damage_taken, 0.0f)                               \
    X(int32_t, build_site, -1)                                 \
    X(uint32_t, home_colony, 0)                                \
    X(uint32_t, group, 0)                                      \
    X(DVec3, group_target, DVec3(0.0, 0.0, 1.0))               \
    X(DVec3, prev_normal, DVec3(0.0, 0.0, 1.0))                \
    X(DVec3, separation_push, DVec3(0.0, 0.0, 0.0))            \
    X(uint8_t, guard, 0)                                       \
    X(int32_t, gather_deposit, -1)                             \
    X(uint8_t, gather_manual, 0)                               \
    X(std::vector<DVec3>, flow_path, {})                       \
    X(DVec3, flow_goal, DVec3(0.0, 0.0, 1.0))                  \
    X(float, load, 0.0f)                                       \
    X(uint8_t, load_full, 0)                                   \
    X(int32_t, workshop_shift, -1)                             \
    X(int32_t, fuel_slot, -1)                                  \
    X(uint8_t, load_kind, 0)                                   \
    X(uint8_t, aboard, 0)                                      \
    X(int32_t, tow_hopper, -1)                                 \
    X(uint8_t, job_kind, 0)                                    \
    X(int32_t, job_target, -1)                                 \
    X(int32_t, endpoint, -1)                                   \
    X(uint16_t, approach_rank, 0)                              \
    X(uint16_t, service, 0)                                    \
    X(uint8_t, exiting, 0)                                     \
    X(int32_t, avoid_store, -1)                                \
    X(uint16_t, avoid_store_ticks, 0)                          \
    X(uint16_t, shift_idle_ticks, 0)                           \
    X(uint16_t, stuck_load_ticks, 0)                           \
    X(uint16_t, unstick_cooldown, 0)                           \
    X(uint16_t, shift_cooldown, 0)                             \
    X(DVec3, exit_point, DVec3(0.0, 0.0, 1.0))                 \
    X(int32_t, dock_port, -1)                                  \
    X(int32_t, detour_port, -1)                                \
    X(uint8_t, phase, 0)                                       \
    X(int8_t, detour_side, 1)                                  \
    X(uint16_t, wait_timer, 0)                                 \
    X(uint8_t, wait_status, 0)                                 \
    X(uint8_t, queued, 0)                                      \
    X(uint16_t, queue_slot, 0)                                 \
    X(glm::dvec2, formation_offset, glm::dvec2(0.0, 0.0))      \
    X(std::vector<Circle>, contacts, {})                       \
    X(uint8_t, contacts_built, 0)                              \
    X(double, slope_factor, 1.0)                               \
    X(uint16_t, stall_ticks, 0)                                \
    X(uint8_t, yielding, 0)                                    \
    X(uint8_t, ustatus, 0)                                     \
    X(DVec3, unjam_anchor, DVec3(0.0, 0.0, 1.0))               \
    X(uint32_t, still_ticks, 0)                                \
    X(DVec3, unjam_dir, DVec3(0.0, 0.0, 0.0))                  \
    X(uint64_t, unjam_check_tick, 0)                           \
    X(DVec3, unjam_check_pos, DVec3(0.0, 0.0, 1.0))            \
    X(uint8_t, unjam_attempts, 0)                              \
    X(DVec3, stuck_anchor, DVec3(0.0, 0.0, 1.0))               \
    X(float, travel, 0.0f)                                     \
    X(uint64_t, stuck_since, 0)                                \
    X(float, best_remaining, F32_MAX)                          \
    X(DVec3, stuck_target, DVec3(0.0, 0.0, 1.0))               \
    X(int32_t, isru_from, -1)                                  \
    X(int32_t, isru_to, -1)                                    \
    X(uint8_t, isru_substance, 0)                              \
    X(uint64_t, exit_tick, 0)                                  \
    X(uint64_t, detour_tick, 0)                                \
    X(uint64_t, busy_until, 0)                                 \
    X(float, gap_ahead, F32_MAX)                               \
    X(double, path_progress, 0.0)                              \
    X(double, lane_offset, 0.0)                                \
    X(float, best_goal_dist, F32_MAX)                          \
    X(uint8_t, avatar, 0)                                      \
    X(int8_t, avatar_fwd, 0)                                   \
    X(int8_t, avatar_strafe, 0)                                \
    X(uint8_t, avatar_fire, 0)                                 \
    X(float, avatar_pitch, 0.0f)
// clang-format on

inline constexpr size_t UNIT_COLUMN_COUNT = 89;

// One unit's values, one field per column, defaulted to the spawn values of the table.
struct UnitRecord {
#define VESK_UNIT_RECORD_FIELD(type, name, init) type name = init;
    VESK_UNIT_COLUMNS(VESK_UNIT_RECORD_FIELD)
#undef VESK_UNIT_RECORD_FIELD
    bool operator==(const UnitRecord&) const = default;
};

// The unit table: one list per attribute, all of the same length.
struct UnitColumns {
#define VESK_UNIT_COLUMN_FIELD(type, name, init) std::vector<type> name;
    VESK_UNIT_COLUMNS(VESK_UNIT_COLUMN_FIELD)
#undef VESK_UNIT_COLUMN_FIELD

    // Number of units ever spawned (the length of every column).
    size_t size() const { return normal.size(); }
    bool empty() const { return normal.empty(); }

    // Appends one value to every column, in column order.
    void push(const UnitRecord& r);
    // Makes room for n units in every column.
    void reserve(size_t n);
    // The values of unit i, one per column.
    UnitRecord get(size_t i) const;
    // True when every column has the same length.
    bool consistent() const;
    // A unit is live when its state is not 3.
    bool live(size_t i) const { return state[i] != UNIT_DEAD; }

    // Calls f(name, column) for every column in order (for hashing, checks and copies).
    template <class F>
    void for_each_column(F&& f) const {
#define VESK_UNIT_VISIT(type, name, init) f(#name, name);
        VESK_UNIT_COLUMNS(VESK_UNIT_VISIT)
#undef VESK_UNIT_VISIT
    }
    template <class F>
    void for_each_column(F&& f) {
#define VESK_UNIT_VISIT(type, name, init) f(#name, name);
        VESK_UNIT_COLUMNS(VESK_UNIT_VISIT)
#undef VESK_UNIT_VISIT
    }

    bool operator==(const UnitColumns&) const = default;
};

// What a unit is doing, as reported to the AI commanders.
enum class UnitActivity : uint8_t { Free = 0, Moving, Gathering, Carrier, Building, Fighting, Avatar };
std::string_view debug_name(UnitActivity a);

// The activity of unit i; first match wins (avatar, fighting, building, gathering, carrier,
// moving, free).
UnitActivity unit_activity(const UnitColumns& u, size_t i);
// The reduced rule for a side's own units outside its camera view (building, gathering,
// carrier, then moving on has_move, else free).
UnitActivity unit_activity_far(const UnitColumns& u, size_t i);

namespace simulation {

// The point at ground distance `arc` (radians) along the polyline and the unit tangent
// direction of travel there. The path holds at least one point.
std::pair<DVec3, DVec3> point_along_path(const std::vector<DVec3>& path, double arc);

}  // namespace simulation
}  // namespace vesk
