#pragma once
// Fuel and ISRU carriers (step 2 of the jobs step): which units carry propellant from the
// FuelPlants to the pads and the five substances along the propellant chain.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "geo/sphere.h"

namespace vesk {
struct Simulation;

namespace simulation {

// The live units of a side that may be given carrier work now (no fuel slot, no ISRU route,
// free), with their positions, for repeated nearest searches. A tick searches from a few
// source points many times, so the squared chords to each point searched are kept.
struct FreeUnits {
    std::vector<uint32_t> unit;
    std::vector<DVec3> point;
    std::vector<DVec3> searched_from;
    std::vector<std::vector<double>> chord_sq;  // per point searched from, parallel to unit
};

FreeUnits free_units(const Simulation& sim, size_t side);

// The unit nearest to p by ground distance (the lowest index on ties), taken out of the list.
std::optional<size_t> take_nearest(FreeUnits& free, const DVec3& p);

// The side's fuel slots checked, its fuel carriers given their jobs and new ones drafted.
void fuel_carriers(Simulation& sim, size_t side);

// The side's ISRU routes checked, the plants' requests served by new carriers and every
// carrier given its leg (isru_carriers.cpp).
void isru_carriers(Simulation& sim, size_t side);

}  // namespace simulation
}  // namespace vesk
