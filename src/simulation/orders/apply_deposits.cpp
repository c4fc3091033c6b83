// Arms of the gather orders and the deposit list commands.

#include "simulation/orders/apply_arms.h"
#include "simulation/simulation.h"

namespace vesk::simulation {

void apply_arm(Simulation& sim, const cmd::Gather& c) { sim.gather_order(c.faction, c.ids, c.deposit, 1); }

void apply_arm(Simulation& sim, const cmd::GatherAt& c) {
    if (const auto d = sim.ensure_deposit_at(normalize(c.normal), Cell{c.cell.first, c.cell.second})) {
        sim.gather_order(c.faction, c.ids, *d, 1);
    }
}

void apply_arm(Simulation& sim, const cmd::SetDeposits& c) {
    // Deposit centres are directions; one that cannot be normalised is kept as sent.
    std::vector<Deposit> list = c.deposits;
    for (Deposit& d : list) d.normal = try_normalize(d.normal).value_or(d.normal);
    sim.set_deposits(std::move(list));
}

void apply_arm(Simulation& sim, const cmd::RegenDeposits& c) { sim.regen_deposits(c.focus, c.radius_m); }

}  // namespace vesk::simulation
