#pragma once
// What the world's ground (the globe, then the sky) reads when it is drawn, as bytes: two
// frames with equal bytes, the same shadow layers and the same targets draw the same ground.

#include <cstddef>
#include <vector>

#include "app/app_state.h"

namespace vesk::app {

// The ground's inputs that can change between frames:
// - the globe's uniform block as last written (camera, sun, cap origin, detail window
//   placement and weights, both shadow layers' matrices and strengths), the shader variant
//   it picked and whether the general shader is forced;
// - the globe cap's install count and the caps written to its vertex buffer (a dropped
//   keeper counts from 0 again), and its index and vertex counts;
// - the version of the globe's sampled images (detail window, micro atlas, base colour) and
//   its bind group;
// - the night lamps the lamp block was written from, and their bind group;
// - the sky's uniform block as last written, and its bind group;
// - the shadow layers: which are on, their matrices, the cap offset and the near layer's
//   casters (the near layer is drawn every frame it is on, from the casters last uploaded);
// - the depth target and the sample count and size of the frame.
// Not here, since only the caller knows it: whether the far layer was drawn again this frame.
std::vector<std::byte> ground_inputs(const AppState& s);

}  // namespace vesk::app
