#pragma once
// Port geometry: the points that give a port its shape on the ground. The point
// at (a, b) of a port is normalise(centre + (a/R)·A + (b/R)·S), with A the port's side axis
// (axis for the load side, −axis for the unload side) and S = normalise(centre × A).
// The table itself and the unit operations on it are Simulation members (ports.cpp).

#include <cstddef>
#include <cstdint>

#include "geo/sphere.h"
#include "world/records.h"

namespace vesk::simulation {

// Metres a dock point lies 2.2 m beyond the port end when the building is small.
inline constexpr double DOCK_REACH_M = 2.2;
// Queue grid: 8 places wide, 3.4 m apart, starting 8 m beyond the port end.
inline constexpr double QUEUE_START_M = 8.0;
inline constexpr double QUEUE_PITCH_M = 3.4;
inline constexpr size_t QUEUE_WIDTH = 8;
// Lane spacing of a warehouse colony's four ports per side.
inline constexpr double COLONY_LANE_PITCH_M = 4.2;
// Exit point: 3.7 m beyond the port end, 6 m to the side.
inline constexpr double EXIT_ALONG_M = 3.7;
inline constexpr double EXIT_SIDE_M = 6.0;
// A leaving unit without a wait timer is released after this many ticks.
inline constexpr uint64_t EXIT_GIVE_UP_TICKS = 600;
// A detour that makes no progress is abandoned after this many ticks.
inline constexpr uint64_t DETOUR_GIVE_UP_TICKS = 450;
// Ticks a unit sent off by wait_beside_port waits at its exit point, and the status it shows.
inline constexpr uint16_t WAIT_BESIDE_TICKS = 150;
inline constexpr uint8_t WAIT_BESIDE_STATUS = 2;

// The side axis A (axis for side 0, −axis for side 1).
DVec3 port_side_axis(const Port& p);
// centre × A, not normalised (callers test its length where it may vanish).
DVec3 port_side_normal_raw(const Port& p);
// The point at (a, b) metres along A and S.
DVec3 port_point(const Port& p, double a, double b);
// Where a unit is served: (length + 2.2 − inset, lateral).
DVec3 port_dock_point(const Port& p);
// The mouth of the lane: (length + 2.2, lateral).
DVec3 port_entry_point(const Port& p);

// max(0, r + 2.2 − 2.2) up to 12 m, max(0, r + 2.2 − min(0.45·r, 3.6)) above.
double inset_from_radius(double r);
// The east tangent of the local frame at the point (tangent_basis(c).east).
DVec3 port_fallback_axis(const DVec3& c);
// Ports per side of a colony of this kind byte: 1 for a MainBase colony (0), 4 for a
// Warehouse colony (any non-zero byte).
size_t colony_ports_per_side(uint8_t kind);

// Colony j's block in the port table: its first port (n load ports, then n unload ports) and
// n. `first_port` is the faction's range start; colonies missing from the kind list count as
// MainBase colonies.
struct ColonyBlock {
    size_t start = 0;
    size_t per_side = 1;
};
ColonyBlock colony_block(const FactionState& f, size_t first_port, size_t j);

}  // namespace vesk::simulation
