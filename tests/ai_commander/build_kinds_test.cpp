/*
 * Checks the two functions that choose a colony's next building: one looks for the first base kind
 * absent from a list, the other also takes the workforce and a bit mask of kinds to skip. The
 * buildings from list_of are sites at 0.1 progress, so a kind counts as present before it is
 * finished.
 */
#include <gtest/gtest.h>

#include "ai_commander/fixtures.h"

using namespace vesk;
using namespace vesk::ai_test;

namespace {

std::vector<AiVisibleBuilding> list_of(std::initializer_list<BuildingKind> kinds) {
    std::vector<AiVisibleBuilding> out;
    uint64_t i = 0;
    for (BuildingKind k : kinds) out.push_back(building(i++, k, 0, HOME, BuildingState::construction(0.1f)));
    return out;
}

constexpr uint8_t idx(BuildingKind k) { return static_cast<uint8_t>(k); }

}  // namespace

TEST(AiBuildKinds, BaseOrderAndSkips) {
    using K = BuildingKind;
    EXPECT_EQ(missing_base_kind({}), idx(K::MainBase));
    EXPECT_EQ(missing_base_kind(list_of({K::MainBase, K::Reactor})), idx(K::Extractor));
    EXPECT_EQ(missing_base_kind(list_of({K::MainBase, K::Extractor, K::Reactor, K::Fabricator, K::TessFactory,
                                         K::Warehouse})),
              NO_BUILD_KIND);
    EXPECT_EQ(next_build_kind({}, 0, 0), idx(K::MainBase));
    EXPECT_EQ(next_build_kind({}, 0, 1), idx(K::Extractor));  // MainBase skipped
    // A skipped Compressor (bit 0) also skips MainBase.
    EXPECT_EQ(next_build_kind({}, 0, 1u << (idx(K::Compressor) % 8)), idx(K::Extractor));
    // All six base kinds skipped, nothing built.
    const uint8_t all_base = 0b0011'1111;
    EXPECT_EQ(next_build_kind({}, 17, all_base), NO_BUILD_KIND);
    // With the base kinds out of the way, 17 is still too few for a LandingPad and 18 is enough.
    EXPECT_EQ(next_build_kind({}, 18, all_base), idx(K::LandingPad));
}

TEST(AiBuildKinds, SecondStageByWorkforce) {
    using K = BuildingKind;
    auto l = list_of({K::MainBase, K::Extractor, K::Reactor, K::Fabricator, K::Fabricator, K::TessFactory,
                      K::TessFactory, K::Warehouse, K::Warehouse});
    // Fabricator, TessFactory and Warehouse are already doubled, so the second Reactor is what is
    // left of this stage.
    EXPECT_EQ(next_build_kind(l, 18, 0), idx(K::Reactor));
    EXPECT_EQ(next_build_kind(l, 7, 0), NO_BUILD_KIND);
    l.push_back(building(20, K::Reactor, 0, HOME));
    EXPECT_EQ(next_build_kind(l, 18, 0), idx(K::LandingPad));
    EXPECT_EQ(next_build_kind(l, 17, 0), NO_BUILD_KIND);
    EXPECT_EQ(next_build_kind(l, 18, 1u << 6), NO_BUILD_KIND);  // LandingPad skipped
    // FuelPlant needs more than LandingPad: 18 gave nothing with the same mask, 26 is enough.
    EXPECT_EQ(next_build_kind(l, 26, 1u << 6), idx(K::FuelPlant));
}
