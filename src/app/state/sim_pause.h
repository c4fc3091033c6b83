#pragma once
// Pausing the world's simulation thread from the interface, without the thread's header
// (its lock, condition and thread).

namespace vesk {

struct WorldState;

// Pauses or resumes the simulation thread; nothing while none runs.
void set_sim_paused(WorldState& world, bool paused);

}  // namespace vesk
