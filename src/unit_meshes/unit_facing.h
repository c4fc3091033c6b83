#pragma once
// Winding of the unit meshes: every triangle counter-clockwise seen from outside once the unit
// shader has placed it, so the unit pipelines may cull back faces.

#include "mesh/mesh.h"

namespace vesk::mesh {

// Turns every triangle of a unit mesh (vertices marked as the unit shader reads them) so that it
// winds counter-clockwise as drawn. Zero-area triangles are left as they are.
void face_outward_as_drawn(Mesh& m);

}  // namespace vesk::mesh
