#pragma once
// Building ramps as ground: which ramp decks lie near a point and how high they are under a
// direction, so units and the first-person avatar walk up the ramps instead of through them.

#include <optional>
#include <span>
#include <vector>

#include "geo/sphere.h"
#include "world/records.h"
#include "terrain/terrain.h"

namespace vesk::structures {

// The plane a deck lies in: its unit normal on the building's side and the normal's product
// with a point of the deck; ok is false for a degenerate deck.
struct DeckPlane {
    DVec3 n{0.0};
    double d = 0.0;
    bool ok = false;
};

// One ramp deck of one building, in world metres from the planet centre.
struct WalkableSurface {
    DVec3 origin;       // building base point: normal × (R + ground + 0.05)
    DVec3 right;        // unit model x = up_axis × forward
    DVec3 up_axis;      // unit model y (tilted with the ground when tilt is on)
    DVec3 forward;      // unit model z: the heading in the plane normal to up_axis
    double scale_h = 1.0;
    double scale_v = 1.0;
    double ramp_x = 0.0;  // the ramp record, model metres
    double ramp_z = 0.0;
    double half_width = 0.0;
    double deck_height = 0.0;
    DVec3 building_normal;
    // The deck's plane, kept so that height queries do not build it again each time; a surface
    // without one builds it per query.
    std::optional<DeckPlane> plane{};
};

DeckPlane deck_plane(const WalkableSurface& s);

// No ramps are resolved from higher than this (camera distance, m)...
inline constexpr double SURFACE_MAX_ALTITUDE_M = 800.0;
// ...nor for buildings farther than this from the point (ground distance, m).
inline constexpr double SURFACE_RADIUS_M = 600.0;

// The placement ghost of the frame's building list: a record whose state tag is 0.
bool is_placement_ghost(const Building& b);

// One surface per ramp of every building near the point, in list and ramp order; empty above
// 800 m altitude. Ghosts and kinds without ramps contribute nothing.
std::vector<WalkableSurface> walkable_surfaces_near(std::span<const Building> buildings, const DVec3& point,
                                                    double altitude_m, const Terrain& terrain, bool tilt);

// Height above the planet radius of the highest deck under the direction, or none.
std::optional<double> surface_height_at(std::span<const WalkableSurface> surfaces, const DVec3& dir);

}  // namespace vesk::structures
