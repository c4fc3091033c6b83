#pragma once
// Unit columns that hold building indices, kept right when a building leaves the list.
//
// Buildings live in one vector, so removing one moves every later building down by one
// index. Every unit column naming a building must follow, or an order would silently act on
// whatever building takes the index. All such columns are listed once in
// building_removal.cpp; a new column is one more line there.

#include <cstddef>

namespace vesk {
struct Simulation;

namespace simulation {

// Ends unit u's ISRU route: both route ends -1, substance 0, job (0, -1), and a carried ISRU
// load (load_kind >= 10) is dropped. Other loads stay.
void cancel_isru_route(Simulation& sim, size_t u);

// Follows the removal of building `removed` in every building-index column of every unit:
// an index above it drops by one; an order naming it is cancelled (once per unit and order),
// never retargeted. Negative values (none, the side's own stock) stay.
void renumber_building_indices(Simulation& sim, size_t removed);

// Takes building b out of the list (and its pending damage entry) and renumbers the unit
// columns. Does not refresh derived state; callers do once after their removals.
void remove_building(Simulation& sim, size_t b);

}  // namespace simulation
}  // namespace vesk
