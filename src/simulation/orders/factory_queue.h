#pragma once
// Queue orders for walking robots: one more or one less, at a unit factory or, when the side
// has no suitable factory, at the side-level queue with its gate and rally.

#include <glm/geometric.hpp>

#include "command/command.h"
#include "geo/sphere.h"

namespace vesk {
struct Simulation;
}

namespace vesk::simulation {

// A queue order names a gate when its vector's squared length exceeds 0.5; the zero vector
// leaves the choice of factory open.
inline bool gate_present(const DVec3& gate) { return glm::dot(gate, gate) > 0.5; }

void apply_arm(Simulation& sim, const cmd::QueueTessarin& c);
void apply_arm(Simulation& sim, const cmd::UnqueueTessarin& c);

}  // namespace vesk::simulation
