#pragma once
// The worlds the gates play: flat (or steep) building sites near a point, and a finished
// nine-building colony written into the simulation before its first tick.

#include <cstdint>
#include <optional>
#include <vector>

#include "geo/sphere.h"
#include "world/records.h"

namespace vesk {

struct Terrain;
struct Simulation;

// A site already handed out during this world start; later searches keep clear of it.
struct ReservedSite {
    DVec3 direction{0.0, 1.0, 0.0};
    double radius_m = 0.0;
};

struct SiteContext {
    double planet_radius_m = 3389500.0;
    const Terrain* terrain = nullptr;
    std::vector<ReservedSite> reserved;
    uint64_t rock_seed = 0;
    // The world the buildings will be placed in: with it, a site must also pass the site rules
    // its PlaceBuilding applies (flatness, rocks, buildings, deposits), so that every site
    // found can be built on.
    const Simulation* world = nullptr;
};

// The first candidate of a spiral around origin + offsets (east, north of the origin's frame)
// that is flat, clear of the reserved sites and rocks, accepted by the world's site rules and,
// with an anchor, within 240 m of it; with `steepest`, the qualifying candidate of greatest
// relief. Reserves the site; aborts when none qualifies. An extractor's site needs no deposit
// under it: the gate world lays its deposit there.
DVec3 find_gate_site(SiteContext& ctx, BuildingKind kind, const DVec3& origin, double offset_a_m, double offset_b_m,
                     std::optional<DVec3> anchor, bool steepest);

// The nine finished buildings of a full colony around the centre (the pad and its plant at
// the pad site when one is given), 39 more units and a stock of metal, regolith and water.
void seed_full_colony(Simulation& world, const DVec3& centre, uint8_t faction, bool crew_near_pad,
                      std::optional<DVec3> pad_site);

struct ColonyRow {
    double first_m;
    double second_m;
    BuildingKind kind;
};
inline constexpr ColonyRow FULL_COLONY_LAYOUT[9] = {
    {0, 0, BuildingKind::MainBase},      {-44, 0, BuildingKind::Warehouse},  {0, 42, BuildingKind::Fabricator},
    {44, 0, BuildingKind::TessFactory},  {-30, -42, BuildingKind::Reactor},  {30, -42, BuildingKind::Reactor},
    {0, 86, BuildingKind::Extractor},    {-56, 56, BuildingKind::LandingPad}, {-112, 56, BuildingKind::FuelPlant},
};
inline constexpr uint32_t COLONY_CREW = 39;
inline constexpr float COLONY_METAL = 2000.0f;
inline constexpr float COLONY_REGOLITH = 2000.0f;
inline constexpr float COLONY_WATER = 500.0f;

}  // namespace vesk

namespace vesk {

// What world start leaves the gates about the gate world it ordered.
struct GateWorldMemory {
    std::optional<DVec3> workshop_site;
    std::optional<DVec3> gate_east;
    std::vector<std::pair<BuildingKind, DVec3>> tour;
};

}  // namespace vesk
