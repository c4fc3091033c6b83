#pragma once
// The walking unit (full and reduced) and the rock: fixed meshes built once by their renderers.
// The unit meshes' triangles wind counter-clockwise seen from outside as the unit shader places
// them (its frame is mirrored, so clockwise in the mesh's own coordinates for the rigid parts).

#include "mesh/mesh.h"

namespace vesk::mesh {

// Full tessarin for near units: rigid hull, four shader-posed legs, two arms and three cargo
// variants (left out when VESK_NOCARGO is set to anything).
Mesh unit_mesh();
// Far units and shadow casters: corner boxes and tubes only. The boxes' triangles come first
// (`UNIT_LOW_CLOSED_INDICES` indices): they are closed; the leg tubes after them are open at
// their ends, so their inside shows.
Mesh unit_mesh_low();
inline constexpr uint32_t UNIT_LOW_CLOSED_INDICES = 8 * 36;
// One lumpy rock dome cut flat at y = 0; the same on every build (no random source).
Mesh rock_mesh();

}  // namespace vesk::mesh
