#pragma once
// The warehouse-ramp stand: what world start remembers of the steep warehouse site for it.

#include <functional>

#include "demo_gates/gate_records.h"
#include "demo_gates/state_probes.h"

namespace vesk::demo_gates {

// Downhill direction at a site from the ground 18 m east, west, north and south of it: the
// negated gradient, or east on level ground.
Vec3 downhill_at(const Vec3& site, const std::function<double(const Vec3&)>& height_at);

// Fills the record's site, frame and the observer's two points 41 m and 15 m downhill of the
// site; the model's point is left as it was.
void remember_gate_stand_site(GateStand& g, const Vec3& site, const Vec3& east,
                              const std::function<double(const Vec3&)>& height_at);

}  // namespace vesk::demo_gates
