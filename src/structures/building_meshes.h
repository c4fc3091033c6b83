#pragma once
// Procedural meshes of the eleven building kinds, in the building's model frame (metres, origin
// at the footprint centre on the ground, +y up, +z front). Each builder takes no input and
// returns the same mesh on every call, with the kind's ramps (and gates where it has them).

#include "mesh/mesh.h"

namespace vesk::mesh {

Mesh extractor_mesh();
Mesh fabricator_mesh();
Mesh tess_factory_mesh();

Mesh main_base_mesh();
Mesh reactor_mesh();
Mesh warehouse_mesh();
Mesh landing_pad_mesh();

Mesh fuel_plant_mesh();
Mesh compressor_mesh();
Mesh electrolyzer_mesh();
Mesh sabatier_mesh();

}  // namespace vesk::mesh
