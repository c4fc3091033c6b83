/*
 * Checks the lookup helpers and the numbered screenshots on small hand-made inputs, without a
 * running game. The distance tests place their entries with at_ground, measured from the direction
 * (0, 1, 0), and put them on either side of a limit. Searches that find nothing give an empty
 * optional. The screenshot test works in a folder of its own under the temporary directory and
 * removes it at both ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>


#include "app/app_state.h"
#include "app/lookups/frame_helpers.h"
#include "app/gates/shot_series.h"

using namespace vesk;

namespace {

// The direction `metres` of ground away from (0, 1, 0), toward +x.
DVec3 at_ground(double metres) {
    // Arc length over radius gives the angle, so metres are measured along the ground. Sine and
    // cosine of one angle keep the result at unit length.
    const double a = metres / R;
    return {std::sin(a), std::cos(a), 0.0};
}

// The cone count needs no more from an entry than its normal, as this bare type shows.
struct Entry {
    DVec3 normal;
};

}  // namespace

TEST(GeologicUnitName, TerrainWordByThreesAndEraWordByRemainder) {
    struct Case {
        uint16_t code;
        const char* name;
    };
    // Counting starts at 1: for code 14, 13 / 3 = 4 picks the fifth terrain word and 13 % 3 = 1
    // the second era. Seven terrains by three eras end at 21, so 0 and 22 have no data.
    for (const Case& c : {Case{1, "ударный (нойский)"}, Case{2, "ударный (гесперийский)"},
                          Case{5, "вулканический (гесперийский)"}, Case{9, "нагорье (амазонийский)"},
                          Case{10, "низменность (нойский)"}, Case{14, "переходный (гесперийский)"},
                          Case{16, "полярный (нойский)"}, Case{21, "покровный (амазонийский)"},
                          Case{0, "нет данных"}, Case{22, "нет данных"}, Case{65535, "нет данных"}})
        EXPECT_EQ(app::geologic_unit_name(c.code), c.name) << c.code;
}

TEST(PathHelpers, LossyText) {
    EXPECT_EQ(app::path_to_string(std::filesystem::path("works/снимок.png")), "works/снимок.png");
    // The literals are split because a hex escape would swallow the b that follows. A stray 0xff
    // and a lead byte cut off by the end each become one replacement character.
    EXPECT_EQ(app::path_to_string(std::filesystem::path(std::string("a\xff" "b\xd0"))), "a\uFFFDb\uFFFD");
    // An encoded surrogate half is not valid text either.
    EXPECT_EQ(app::path_to_string(std::filesystem::path(std::string("x\xed\xa0\x80"))), "x\uFFFD\uFFFD\uFFFD");
}

TEST(NumberedShot, TwoDigitNameCountsAndReplacesThePendingPath) {
    // Neither folder level exists at first, so the request has to create parents too.
    const auto folder = std::filesystem::temp_directory_path() / "vesk_numbered_shot_test" / "deep";
    std::filesystem::remove_all(folder.parent_path());
    AppState app;
    app.screenshot_paths = {"earlier.png"};
    app::ShotSeries series{folder, 7};
    app::request_numbered_shot(series, app, "base");
    EXPECT_EQ(series.counter, 8u);
    EXPECT_EQ(app.screenshot_paths, (std::vector<std::string>{(folder / "07_base.png").string()}));
    EXPECT_TRUE(app.screenshot_requested);
    EXPECT_TRUE(std::filesystem::is_directory(folder));

    // Two digits are a minimum width: 7 is padded to 07, but 123 stays whole. The name uses the
    // counter before it goes up.
    series.counter = 123;
    app::request_numbered_shot(series, app, "pad");
    EXPECT_EQ(series.counter, 124u);
    EXPECT_EQ(app.screenshot_paths, (std::vector<std::string>{(folder / "123_pad.png").string()}));
    std::filesystem::remove_all(folder.parent_path());
}

TEST(Cone, CountsEntriesWithin12KmOfGround) {
    // One metre inside counts and one metre outside does not; with the centre itself that makes
    // two. The last entry is on the far side of the globe.
    const std::vector<Entry> entries = {{at_ground(11'999.0)}, {at_ground(12'001.0)}, {at_ground(0.0)},
                                        {{0.0, -1.0, 0.0}}};
    EXPECT_EQ(count_in_cone(std::span<const Entry>(entries), DVec3{0.0, 1.0, 0.0}), 2u);
}

TEST(NewestOwnUnit, LargestIdOfSideZeroWithin20Metres) {
    // The id decides, not the distance: 7 at 15 m beats 5 at 1 m. Unit 9 belongs to the other
    // side, and 12 at 20 m is already out of reach.
    const std::vector<AiVisibleUnit> units = {
        {.id = 9, .faction = 1, .normal = at_ground(5.0)},
        {.id = 3, .faction = 0, .normal = at_ground(10.0)},
        {.id = 12, .faction = 0, .normal = at_ground(20.0)},
        {.id = 7, .faction = 0, .normal = at_ground(15.0)},
        {.id = 5, .faction = 0, .normal = at_ground(1.0)},
    };
    const auto found = app::newest_own_unit_near(units, DVec3{0.0, 1.0, 0.0});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->first, 7u);
    EXPECT_NEAR(found->second, 15.0, 1e-6);
    EXPECT_EQ(app::newest_own_unit_near(std::span(units).first(1), DVec3{0.0, 1.0, 0.0}), std::nullopt);
}

TEST(PadNear, FirstOwnPadWithin30MetresByIndexInTheWholeList) {
    // Each of the first three fails one condition: side, kind, then distance at 31 m. The answer
    // is 3, the place in the full list, not among the pads that qualified.
    std::vector<SnapshotBuilding> list(4);
    list[0].kind = BuildingKind::LandingPad;
    list[0].faction = 1;
    list[0].normal = at_ground(1.0);
    list[1].kind = BuildingKind::Reactor;
    list[1].normal = at_ground(1.0);
    list[2].kind = BuildingKind::LandingPad;
    list[2].normal = at_ground(31.0);
    list[3].kind = BuildingKind::LandingPad;
    list[3].normal = at_ground(29.0);
    const auto found = app::find_pad_near(list, DVec3{0.0, 1.0, 0.0});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->first, 3u);
    EXPECT_EQ(found->second, list[3]);
    EXPECT_EQ(app::find_pad_near(std::span(list).first(3), DVec3{0.0, 1.0, 0.0}), std::nullopt);
}

TEST(RangeFilter, OwnUnitsAndOthersNearAReference) {
    const std::vector<uint8_t> factions = {0, 1, 1};
    const std::vector<DVec3> positions = {at_ground(0.0), at_ground(699.0), at_ground(701.0)};
    const std::vector<DVec3> refs = {at_ground(0.0)};
    // The limit is a straight chord on the unit sphere; at 700 m it is so close to the arc that
    // 699 and 701 fall on the expected sides.
    const double chord = 700.0 / R;
    EXPECT_TRUE(app::filter_by_range(0, factions, positions, 0, {}, chord));
    EXPECT_FALSE(app::filter_by_range(1, factions, positions, 0, {}, chord));
    EXPECT_TRUE(app::filter_by_range(1, factions, positions, 0, refs, chord));
    EXPECT_FALSE(app::filter_by_range(2, factions, positions, 0, refs, chord));
    // The unit stands exactly on the reference, yet a limit of zero rejects it: the distance must
    // be strictly smaller.
    EXPECT_FALSE(app::filter_by_range(0, factions, positions, 1, refs, 0.0));
}

