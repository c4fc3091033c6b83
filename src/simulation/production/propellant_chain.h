#pragma once
// The propellant chain's production and the refuelling of parked hoppers, one step of dt
// seconds each. Goods reach and leave the plants only by carriers; this changes the plants'
// own stores, the owners' water, the ISRU totals and the hoppers' fuel.

namespace vesk {
struct Simulation;

namespace simulation {

// Compressors, then Electrolyzers, Sabatier reactors and FuelPlants, each pass over the
// Operational, powered plants in building order.
void run_propellant_plants(Simulation& sim, float dt);

// Every hopper's refuel_kg_s starts at 0; a parked, not full hopper draws from the first
// Operational, powered pad of its side within 30 m, and only from that one.
void refuel_parked_hoppers(Simulation& sim, float dt);

}  // namespace simulation
}  // namespace vesk
