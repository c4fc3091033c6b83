#pragma once
// Workshop shifts: staffing the side's Fabricators with workers, evening the shifts out,
// releasing surplus workers and choosing each worker's next job (fetch regolith for the
// workshop, bring its metal to a store, or bring store metal to the factory).

#include <cstddef>

namespace vesk {
struct Simulation;
}

namespace vesk::simulation {

// One tick of the side's workshop shifts (the jobs step calls it for sides with workshops).
void run_workshop_shifts(Simulation& sim, size_t side);

}  // namespace vesk::simulation
