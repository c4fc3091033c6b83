#pragma once
// The hopper: one fixed mesh for every ship, landing legs, grid fins and the crash pit marked
// in anim.x (2, 3, 4) for the hopper shader to fold, hide or lay on the ground.

#include "mesh/mesh.h"

namespace vesk::mesh {

inline constexpr float HOPPER_LEG_MARK = 2.0f;
inline constexpr float HOPPER_FIN_MARK = 3.0f;
inline constexpr float HOPPER_PIT_MARK = 4.0f;

// Ship frame: +y along the axis from the foot plane, +z the nose direction.
Mesh hopper_mesh();

}  // namespace vesk::mesh
