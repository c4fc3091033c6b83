#pragma once
// Queue orders for walking robots: one more or one less, at a unit factory or, when the side
// has no suitable factory, at the side-level queue with its gate and rally.

#include "command/command.h"

namespace vesk {
struct Simulation;
}

namespace vesk::simulation {

void apply_arm(Simulation& sim, const cmd::QueueTessarin& c);
void apply_arm(Simulation& sim, const cmd::UnqueueTessarin& c);

}  // namespace vesk::simulation
