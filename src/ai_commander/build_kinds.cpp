// Which building a colony needs next by the fixed build order.

#include <array>

#include "ai_commander/ai_commander.h"

namespace vesk {

namespace {

// Picks the next building kind from two fixed lists, using just the colony's buildings, its worker
// count and an 8-bit skip mask. The base list goes first: its earliest kind with no building wins.
// Once each base kind is present or skipped, the second list applies, and its rows allow up to two
// buildings of a kind from a worker threshold on. Only kinds are compared, so an open construction
// site counts like a finished building.
constexpr std::array<BuildingKind, 6> BASE_ORDER = {BuildingKind::MainBase,    BuildingKind::Extractor,
                                                     BuildingKind::Reactor,     BuildingKind::Fabricator,
                                                     BuildingKind::TessFactory, BuildingKind::Warehouse};

struct OrderRow {
    BuildingKind kind;
    uint64_t workforce;
};
// Kinds wanted twice once the base stands, each from its workforce on.
constexpr std::array<OrderRow, 9> SECOND_STAGE = {{{BuildingKind::Reactor, 8},
                                                   {BuildingKind::Fabricator, 10},
                                                   {BuildingKind::Warehouse, 12},
                                                   {BuildingKind::TessFactory, 14},
                                                   {BuildingKind::LandingPad, 18},
                                                   {BuildingKind::FuelPlant, 20},
                                                   {BuildingKind::Compressor, 22},
                                                   {BuildingKind::Electrolyzer, 24},
                                                   {BuildingKind::Sabatier, 26}}};

uint8_t index_of(BuildingKind k) { return static_cast<uint8_t>(k); }

// Kinds 8, 9 and 10 share the skip bits of 0, 1 and 2.
bool skipped(uint8_t mask, BuildingKind k) { return (mask & (1u << (index_of(k) % 8))) != 0; }

size_t count_of(const std::vector<AiVisibleBuilding>& list, BuildingKind k) {
    size_t n = 0;
    for (const AiVisibleBuilding& b : list) n += b.kind == k ? 1 : 0;
    return n;
}

}  // namespace

uint8_t missing_base_kind(const std::vector<AiVisibleBuilding>& colony_buildings) {
    for (BuildingKind k : BASE_ORDER) {
        if (count_of(colony_buildings, k) == 0) return index_of(k);
    }
    return NO_BUILD_KIND;
}

uint8_t next_build_kind(const std::vector<AiVisibleBuilding>& colony_buildings, uint64_t workforce,
                        uint8_t skipped_kinds) {
    const uint8_t base = missing_base_kind(colony_buildings);
    if (base != NO_BUILD_KIND) {
        // The common case ends here; the copy below is made just when the first missing kind is
        // skipped.
        if (!skipped(skipped_kinds, static_cast<BuildingKind>(base))) return base;
        // Skipped base kinds count as present, so the next missing one of the order is built.
        std::vector<AiVisibleBuilding> trial = colony_buildings;
        // With only a MainBase standing and Extractor skipped, the trial list gains an Extractor
        // and the answer becomes Reactor. Missing kinds that are skipped are all added, so the
        // result is not itself a skipped kind.
        for (BuildingKind k : BASE_ORDER) {
            if (skipped(skipped_kinds, k) && count_of(colony_buildings, k) == 0) {
                AiVisibleBuilding stand_in;
                stand_in.kind = k;
                trial.push_back(stand_in);
            }
        }
        const uint8_t next = missing_base_kind(trial);
        if (next != NO_BUILD_KIND) return next;
    }
    // Row order decides, not need: 12 workers, two Reactors and one Fabricator give a second
    // Fabricator even if there is just one Warehouse.
    for (const OrderRow& row : SECOND_STAGE) {
        if (!skipped(skipped_kinds, row.kind) && workforce >= row.workforce && count_of(colony_buildings, row.kind) < 2) {
            return index_of(row.kind);
        }
    }
    return NO_BUILD_KIND;
}

}  // namespace vesk
