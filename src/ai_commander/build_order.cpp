// The kind an established colony needs for its economy: storage when full, power when short,
// extractors on free deposits, fabricators and factories as stores and metal allow.

#include <algorithm>

#include "ai_commander/ai_commander.h"

namespace vesk {

namespace {

// Chooses a building from the colony's present state by a ladder of checks, where the first match
// returns and the order is therefore the priority. Full stores come first, then unpowered
// buildings, extractors, a first fabricator, spare power, and last the growth steps paid from
// surplus. Each step respects the skip mask and a limit on buildings of its kind. Nothing is
// stored between calls, and NO_BUILD_KIND means that no step applied or a site is already open.
constexpr uint8_t build_order_index_of(BuildingKind k) { return static_cast<uint8_t>(k); }

// Kinds 8, 9 and 10 share the skip bits of 0, 1 and 2.
bool build_order_skipped(uint8_t mask, BuildingKind k) { return (mask & (1u << (build_order_index_of(k) % 8))) != 0; }

size_t build_order_count_of(const std::vector<AiVisibleBuilding>& list, BuildingKind k) {
    return static_cast<size_t>(
        std::count_if(list.begin(), list.end(), [k](const AiVisibleBuilding& b) { return b.kind == k; }));
}

}  // namespace

uint8_t economy_build_kind(const AiWorldView& view, const std::vector<AiVisibleBuilding>& colony_buildings,
                           uint64_t workforce, uint8_t skipped_kinds, const DVec3& colony_site) {
    using K = BuildingKind;
    const auto& l = colony_buildings;
    // The floor of 1 keeps the fill thresholds below above zero when capacity is reported as 0.
    const float cap = std::max(view.regolith_capacity, 1.0f);
    const float regolith = view.resources.regolith;
    const float metal = view.resources.metal;
    const auto free_to_build = [&](K k) { return !build_order_skipped(skipped_kinds, k); };

    // One construction site at a time.
    if (std::any_of(l.begin(), l.end(), [](const AiVisibleBuilding& b) { return b.state.is_construction(); })) {
        return NO_BUILD_KIND;
    }

    // Compared in f32: 0.9 promoted to double lies above 0.9f, and a store at 0.9f counts as full.
    bool any_store = false;
    bool all_full = true;
    for (const AiVisibleBuilding& b : l) {
        // A negative store_frac leaves the building out, and any_store keeps a colony without
        // stores from counting as full.
        if (b.store_frac < 0.0f) continue;
        any_store = true;
        all_full = all_full && b.store_frac >= 0.9f;
    }
    // With a capacity of 1000, regolith above 920 asks for a Warehouse even if one store still has
    // room.
    if (((any_store && all_full) || regolith > 0.92f * cap) && free_to_build(K::Warehouse) &&
        build_order_count_of(l, K::Warehouse) < 8) {
        return build_order_index_of(K::Warehouse);
    }

    const bool unpowered = std::any_of(l.begin(), l.end(), [](const AiVisibleBuilding& b) {
        return !b.powered && b.kind != K::Extractor && b.kind != K::LandingPad;
    });
    if (unpowered && free_to_build(K::Reactor) && build_order_count_of(l, K::Reactor) < 5) return build_order_index_of(K::Reactor);

    // The pointers refer into view.deposits and last only for this call.
    std::vector<const AiVisibleDeposit*> rich;
    for (const AiVisibleDeposit& d : view.deposits) {
        if (d.amount > 50.0f && ground_distance_m(d.normal, colony_site) <= AI_COLONY_RADIUS_M) rich.push_back(&d);
    }
    const size_t extractors = build_order_count_of(l, K::Extractor);
    if (!rich.empty() && free_to_build(K::Extractor) && extractors == 0) return build_order_index_of(K::Extractor);
    // A rich deposit is untapped when no Extractor of the list lies within 45 m of it.
    const size_t untapped = static_cast<size_t>(std::count_if(rich.begin(), rich.end(), [&](const AiVisibleDeposit* d) {
        return std::none_of(l.begin(), l.end(), [&](const AiVisibleBuilding& b) {
            return b.kind == K::Extractor && ground_distance_m(b.normal, d->normal) <= 45.0;
        });
    }));
    // The first Extractor needed no workers; the second and third wait for ten workers and an
    // untapped deposit.
    if (free_to_build(K::Extractor) && workforce >= 10 && untapped > 0 && extractors <= 2) {
        return build_order_index_of(K::Extractor);
    }

    const size_t fabricators = build_order_count_of(l, K::Fabricator);
    if (free_to_build(K::Fabricator) && workforce >= 2 && fabricators == 0) return build_order_index_of(K::Fabricator);

    if (free_to_build(K::Reactor) && view.power_balance < 220.0f && build_order_count_of(l, K::Reactor) < 5) {
        return build_order_index_of(K::Reactor);
    }

    // Capacity 600 gives a threshold of 420 regolith, capacity 1000 gives 500. The comparison
    // includes equality, so 12 workers allow a third Fabricator and 18 or more a fourth.
    if (regolith > std::min(0.7f * cap, 500.0f) && free_to_build(K::Fabricator) &&
        fabricators <= std::min<uint64_t>(workforce / 6, 3)) {
        return build_order_index_of(K::Fabricator);
    }

    // Metal is measured against capacity plus 20: at capacity 1000 it must exceed 816. Below eight
    // workers one TessFactory is the limit, from eight on three.
    if (metal > 0.8f * (20.0f + cap) && free_to_build(K::TessFactory)) {
        const size_t factories = build_order_count_of(l, K::TessFactory);
        if (workforce < 8 ? factories == 0 : factories < 3) return build_order_index_of(K::TessFactory);
    }

    if (free_to_build(K::Warehouse) && regolith > 0.6f * cap && metal > 0.6f * (20.0f + cap) &&
        build_order_count_of(l, K::Warehouse) < 3) {
        return build_order_index_of(K::Warehouse);
    }
    return NO_BUILD_KIND;
}

}  // namespace vesk
